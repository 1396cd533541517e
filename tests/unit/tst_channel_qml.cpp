/*
 * Checks the conversion between Channel records and the QVariantMaps that QML reads and hands
 * back. Three sample channels (all fields set, only the required ones, and empty but present
 * texts) go through toMap and are compared with maps written out by hand, then go back through
 * fromMap and playableFromMap. A last table feeds in maps shaped as QML makes them and states, for
 * both readers, which Channel comes out or that the read throws. Map comparisons go through
 * differenceOf, which is strict about value types as well as values.
 */
#include "models/channel_qml.h"
#include "utils/user_error.h"

#include <QUrl>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using namespace Qt::StringLiterals;

// A valid variant holding nullptr, which QML sees as null. It is not the same as QVariant(), which
// is invalid and reaches QML as undefined; the tests use both.
QVariant null()
{
    return QVariant::fromValue(nullptr);
}

// Fixes the stored type to qlonglong. A bare 1 would be stored as an int, and differenceOf would
// report that as a difference even though the numbers are equal.
QVariant big(qint64 n)
{
    return QVariant::fromValue<qlonglong>(n);
}

// Every field set; the metadata not in key order, as a catalogue delivers it.
Channel full()
{
    Channel c(u"vod_42"_s, u"TR: Kış Uykusu (2014)"_s, u"http://h:8080/movie/u/p/42.mkv"_s, u"http://img/42.jpg"_s);
    // Replaces the display name that the constructor sets from the name, so a conversion that
    // derived it afresh instead of carrying the field over would be noticed.
    c.displayName = u"Kış Uykusu"_s;
    c.groupTitle = u"Dram \"Klasik\""_s;
    c.epgChannelId = u"kis.uykusu"_s;
    c.catchupSource = u"http://h/arc/{utc}"_s;
    c.hasCatchup = true;
    c.streamType = StreamType::Movie;
    // The "cast" entry holds a null QString on purpose: inside the metadata it has to come out as
    // an empty text, not as a null variant.
    c.extraHeaders =
        ExtraHeaders{{u"plot"_s, u"Satır 1\nSatır 2\t🎬"_s}, {u"cast"_s, QString()}, {u"rating"_s, u"8.1"_s}};
    c.isFavorite = true;
    c.lastWatched = QDateTime(QDate(2024, 3, 1), QTime(12, 30, 5, 250), Qt::UTC);
    c.lastPosition = 1234;
    c.streamId = 9007199254740993; // above 2^53: must not pass through a double
    c.containerExtension = u"mkv"_s;
    return c;
}

// Only what every channel has.
Channel bare()
{
    Channel c(u"ch1"_s, u"Kanal 1"_s, u"http://h/live/u/p/1.ts"_s, std::nullopt);
    return c;
}

// A live channel with an archive; optional texts present but empty.
Channel live()
{
    // QString() fills the optional logo with an empty text, unlike the std::nullopt in bare(). The
    // map must keep the two apart: "" here, null there.
    Channel c(u"trt1.tr"_s, u"TR: TRT 1 HD"_s, u"http://h/live/u/p/7.ts"_s, QString());
    c.groupTitle = QString();
    c.epgChannelId = u"trt1.tr"_s;
    c.hasCatchup = true;
    c.extraHeaders = ExtraHeaders{{u"catchup"_s, u"default"_s}, {u"catchupDays"_s, u"7"_s}};
    // Zero is a stored position, not a missing one, so it must appear in the map as 0 and not as
    // null.
    c.lastPosition = 0;
    return c;
}

// The same channel with its metadata in key order, as a map (sorted by key) gives it back.
Channel keyOrdered(Channel c)
{
    // A channel without metadata is returned unchanged. Otherwise the entries are copied, sorted
    // as pairs and inserted one by one into a fresh ExtraHeaders, so "plot, cast, rating" becomes
    // "cast, plot, rating".
    if (c.extraHeaders) {
        auto entries = c.extraHeaders->entries();
        std::sort(entries.begin(), entries.end());
        ExtraHeaders sorted;
        for (const auto &[k, v] : entries)
            sorted.insert(k, v);
        c.extraHeaders = sorted;
    }
    return c;
}

// Where two values differ, type included ("" when they are the same); maps key by key.
QString differenceOf(const QVariant &a, const QVariant &b, const QString &path = u"map"_s)
{
    // Types are compared before values because QVariant's own comparison promotes numbers: an int
    // 1 equals a qlonglong 1. Without this check, a changed number type in the map would pass
    // unnoticed.
    if (a.metaType() != b.metaType())
        return u"%1: %2 vs %3"_s.arg(path, QString::fromLatin1(a.metaType().name()),
                                     QString::fromLatin1(b.metaType().name()));
    if (a.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        // QVariantMap returns its keys sorted, so comparing the lists compares the sets of keys.
        // Past this point both maps hold the same keys, and looking up each key of x in y cannot
        // miss.
        if (x.keys() != y.keys())
            return u"%1: keys %2 vs %3"_s.arg(path, x.keys().join(u','), y.keys().join(u','));
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            // Recurses with the key added to the path, so a mismatch inside the metadata is
            // reported as "map.extraHeaders.plot". The walk stops at the first difference in key
            // order.
            const QString d = differenceOf(it.value(), y.value(it.key()), path + u'.' + it.key());
            if (!d.isEmpty())
                return d;
        }
        return {};
    }
    // The types are already known to match here, so two nulls are equal and there is no value left
    // to compare.
    if (a.metaType().id() == QMetaType::Nullptr)
        return {};
    if (a != b)
        return u"%1: %2 vs %3"_s.arg(path, a.toString(), b.toString());
    return {};
}

// A macro rather than a function, because QVERIFY2 returns from the function it stands in when it
// fails; inside a helper it would leave only the helper and the test would go on. The do/while
// makes it one statement that takes a semicolon.
#define COMPARE_MAPS(actual, expected)                                                                                 \
    do {                                                                                                               \
        const QString difference = differenceOf(QVariant(actual), QVariant(expected));                                 \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                                        \
    } while (false)

// Turns a refused map into an empty optional, so success and failure can be compared with the same
// QCOMPARE. Only ArgumentError is caught; another exception type escapes and is not mistaken for
// an expected refusal.
std::optional<Channel> attempt(Channel (*read)(const QVariantMap &), const QVariantMap &map)
{
    try {
        return read(map);
    } catch (const ArgumentError &) {
        return std::nullopt;
    }
}

// The keys the QML that shows or plays a channel reads from its map.
const QStringList kKeysQmlReads = {u"id"_s,         u"name"_s,       u"displayName"_s,  u"streamUrl"_s,
                                   u"logoUrl"_s,    u"groupTitle"_s, u"epgChannelId"_s, u"hasCatchup"_s,
                                   u"streamType"_s, u"isFavorite"_s};

// Listed in ascending order because it is compared directly with QVariantMap::keys(), which is
// sorted. A new field has to be entered at its sorted place, not at the end.
const QStringList kAllKeys = {u"catchupSource"_s, u"containerExtension"_s, u"displayName"_s, u"epgChannelId"_s,
                              u"extraHeaders"_s,  u"groupTitle"_s,         u"hasCatchup"_s,  u"id"_s,
                              u"isFavorite"_s,    u"lastPosition"_s,       u"lastWatched"_s, u"logoUrl"_s,
                              u"name"_s,          u"streamId"_s,           u"streamType"_s,  u"streamUrl"_s};

} // namespace

class TestChannelQml : public QObject
{
    Q_OBJECT

private slots:
    void toMapGivesEveryField_data()
    {
        QTest::addColumn<Channel>("channel");
        QTest::addColumn<QVariantMap>("expected");
        // The expected types matter as much as the values: the enum and the integers are
        // qlonglong, the flags are bool, the date is an ISO text in UTC with milliseconds, and the
        // metadata is a nested map.
        QTest::newRow("every field") << full()
                                     << QVariantMap{
                                            {u"id"_s, u"vod_42"_s},
                                            {u"name"_s, u"TR: Kış Uykusu (2014)"_s},
                                            {u"displayName"_s, u"Kış Uykusu"_s},
                                            {u"streamUrl"_s, u"http://h:8080/movie/u/p/42.mkv"_s},
                                            {u"logoUrl"_s, u"http://img/42.jpg"_s},
                                            {u"groupTitle"_s, u"Dram \"Klasik\""_s},
                                            {u"epgChannelId"_s, u"kis.uykusu"_s},
                                            {u"catchupSource"_s, u"http://h/arc/{utc}"_s},
                                            {u"hasCatchup"_s, true},
                                            {u"streamType"_s, big(1)},
                                            {u"extraHeaders"_s, QVariantMap{{u"plot"_s, u"Satır 1\nSatır 2\t🎬"_s},
                                                                            {u"cast"_s, u""_s},
                                                                            {u"rating"_s, u"8.1"_s}}},
                                            {u"isFavorite"_s, true},
                                            {u"lastWatched"_s, u"2024-03-01T12:30:05.250Z"_s},
                                            {u"lastPosition"_s, big(1234)},
                                            {u"streamId"_s, big(9007199254740993)},
                                            {u"containerExtension"_s, u"mkv"_s},
                                        };
        // Absent optionals still get their key, with null as the value. The flags and the stream
        // type are not optional and show their defaults, false and 0.
        QTest::newRow("absent values are null") << bare()
                                                << QVariantMap{
                                                       {u"id"_s, u"ch1"_s},
                                                       {u"name"_s, u"Kanal 1"_s},
                                                       {u"displayName"_s, u"Kanal 1"_s},
                                                       {u"streamUrl"_s, u"http://h/live/u/p/1.ts"_s},
                                                       {u"logoUrl"_s, null()},
                                                       {u"groupTitle"_s, null()},
                                                       {u"epgChannelId"_s, null()},
                                                       {u"catchupSource"_s, null()},
                                                       {u"hasCatchup"_s, false},
                                                       {u"streamType"_s, big(0)},
                                                       {u"extraHeaders"_s, null()},
                                                       {u"isFavorite"_s, false},
                                                       {u"lastWatched"_s, null()},
                                                       {u"lastPosition"_s, null()},
                                                       {u"streamId"_s, null()},
                                                       {u"containerExtension"_s, null()},
                                                   };
        // Shows the display name taken from the name: "TR: TRT 1 HD" becomes "TRT 1 HD", since
        // live() does not set it.
        QTest::newRow("empty texts and a zero stay")
            << live()
            << QVariantMap{
                   {u"id"_s, u"trt1.tr"_s},
                   {u"name"_s, u"TR: TRT 1 HD"_s},
                   {u"displayName"_s, u"TRT 1 HD"_s},
                   {u"streamUrl"_s, u"http://h/live/u/p/7.ts"_s},
                   {u"logoUrl"_s, u""_s},
                   {u"groupTitle"_s, u""_s},
                   {u"epgChannelId"_s, u"trt1.tr"_s},
                   {u"catchupSource"_s, null()},
                   {u"hasCatchup"_s, true},
                   {u"streamType"_s, big(0)},
                   {u"extraHeaders"_s, QVariantMap{{u"catchup"_s, u"default"_s}, {u"catchupDays"_s, u"7"_s}}},
                   {u"isFavorite"_s, false},
                   {u"lastWatched"_s, null()},
                   {u"lastPosition"_s, big(0)},
                   {u"streamId"_s, null()},
                   {u"containerExtension"_s, null()},
               };
    }

    void toMapGivesEveryField()
    {
        QFETCH(Channel, channel);
        QFETCH(QVariantMap, expected);
        COMPARE_MAPS(channel_qml::toMap(channel), expected);
        // Compares the whole key list, so a key added to toMap but not to kAllKeys fails the test
        // too. The loop below passes for null values, because a variant holding nullptr is valid,
        // while a missing key yields an invalid one.
        QCOMPARE(channel_qml::toMap(channel).keys(), kAllKeys);
        // QML tells a missing key (undefined) from an absent value (null): every key it reads is there.
        for (const QString &key : kKeysQmlReads)
            QVERIFY2(channel_qml::toMap(channel).value(key).isValid(), qPrintable(key));
    }

    void recordsSurviveTheWayBack_data()
    {
        QTest::addColumn<Channel>("channel");
        QTest::newRow("every field") << full();
        QTest::newRow("absent values") << bare();
        QTest::newRow("empty texts") << live();
    }

    void recordsSurviveTheWayBack()
    {
        QFETCH(Channel, channel);
        const QVariantMap map = channel_qml::toMap(channel);
        // Reads the map only through fromMap here; the same map then goes through playableFromMap,
        // which has to agree with it because all three sample channels have an id that is not
        // empty.
        const Channel back = channel_qml::fromMap(map);
        // A map keeps its keys in order: the metadata comes back in key order, nothing else moves.
        QCOMPARE(back, keyOrdered(channel));
        COMPARE_MAPS(channel_qml::toMap(back), map);
        QCOMPARE(channel_qml::playableFromMap(map), back);
        COMPARE_MAPS(channel_qml::toMap(channel_qml::playableFromMap(map)), map);
        // What the player hands its pages (a list) comes back the same way.
        const QVariantList list = channel_qml::toList({channel, bare()});
        // Must come before the at() calls: QCOMPARE leaves the test on a mismatch, so a list that
        // is too short is never indexed out of range.
        QCOMPARE(list.size(), 2);
        COMPARE_MAPS(list.at(0).toMap(), map);
        COMPARE_MAPS(list.at(1).toMap(), channel_qml::toMap(bare()));
        // The page record reads back as the record it shows.
        const QVariantMap record = channel_qml::pageRecord(channel);
        // Compares records and not channels, because a page record loses a distinction: an absent
        // logo is shown as "", and reading that back gives an empty logo instead of none. Making a
        // page record a second time must change nothing more.
        COMPARE_MAPS(channel_qml::pageRecord(channel_qml::fromMap(record)), record);
    }

    void pageRecordShowsAbsentCardTextsAsEmpty()
    {
        const QVariantMap record = channel_qml::pageRecord(bare());
        // Starts from the toMap result and overrides only what a page record may change, so a
        // difference in another key is still caught.
        QVariantMap expected = channel_qml::toMap(bare());
        expected.insert(u"logoUrl"_s, u""_s);
        expected.insert(u"groupTitle"_s, u""_s);
        expected.insert(u"epgChannelId"_s, u""_s);
        // The page record carries the stream type as a plain int where toMap gives a qlonglong.
        // The strict type check makes this line necessary although the number is the same.
        expected.insert(u"streamType"_s, 0);
        COMPARE_MAPS(record, expected);
        // Everything else as toMap, present values included.
        QVariantMap fullExpected = channel_qml::toMap(full());
        fullExpected.insert(u"streamType"_s, 1);
        COMPARE_MAPS(channel_qml::pageRecord(full()), fullExpected);
    }

    // Maps as QML hands them over: JS numbers as doubles, null and undefined, dates, addresses.
    void mapsFromQml_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<std::optional<Channel>>("read");     // fromMap; none: throws
        QTest::addColumn<std::optional<Channel>>("playable"); // playableFromMap; none: throws

        // Holds just the three keys that both readers require; the rows further down that remove
        // or null one of them expect a throw.
        const QVariantMap base{{u"id"_s, u"x"_s}, {u"name"_s, u"TR: Kanal 1"_s}, {u"streamUrl"_s, u"http://h/1.ts"_s}};
        // Works on a copy of base, so rows do not affect each other. insert() replaces a key that
        // already exists, which lets a row override "id" or "name" as well as add a field.
        const auto with = [&base](std::initializer_list<std::pair<QString, QVariant>> values) {
            QVariantMap map = base;
            for (const auto &[k, v] : values)
                map.insert(k, v);
            return map;
        };
        const Channel plain(u"x"_s, u"TR: Kanal 1"_s, u"http://h/1.ts"_s, std::nullopt);
        // Builds the expected channel as plain plus one change, so a row states only what its map
        // should alter and the other fields are checked to have stayed as they were.
        const auto changed = [&plain](auto change) {
            Channel c = plain;
            change(c);
            return std::optional<Channel>(c);
        };
        // An empty optional, the value attempt() returns when a reader throws. In the two result
        // columns it means that the map is refused.
        const std::optional<Channel> fails;

        QTest::newRow("only the required keys") << base << std::optional(plain) << std::optional(plain);
        {
            QVariantMap row{{u"channelId"_s, u"x"_s},       {u"name"_s, u"TR: Kanal 1"_s},
                            {u"displayName"_s, u"Kanal"_s}, {u"streamUrl"_s, u"http://h/1.ts"_s},
                            {u"logoUrl"_s, u""_s},          {u"groupTitle"_s, u""_s},
                            {u"streamType"_s, 1},           {u"isFavorite"_s, false},
                            {u"epgChannelId"_s, u""_s},     {u"hasCatchup"_s, true}};
            // A model row names its id "channelId" and has no "id". fromMap refuses it, while
            // playableFromMap accepts it; the empty texts become present but empty fields, not
            // absent ones.
            QTest::newRow("a channel list model row") << row << fails << changed([](Channel &c) {
                c.displayName = u"Kanal"_s;
                c.logoUrl = QString();
                c.groupTitle = QString();
                c.epgChannelId = QString();
                c.streamType = StreamType::Movie;
                c.hasCatchup = true;
            });
        }
        // With both keys present the result keeps "x" from "id", for either reader; "other" is not
        // used.
        QTest::newRow("an id besides the row id wins")
            << with({{u"channelId"_s, u"other"_s}}) << std::optional(plain) << std::optional(plain);
        {
            const auto c = changed([](Channel &c) {
                c.streamType = StreamType::Series;
                c.lastPosition = 12;
                c.streamId = 5;
            });
            // Whole doubles are accepted for integer fields, so 2.0 becomes StreamType::Series,
            // and a fraction is cut off: 12.7 is read as 12.
            QTest::newRow("numbers as JS gives them")
                << with({{u"streamType"_s, 2.0}, {u"lastPosition"_s, 12.7}, {u"streamId"_s, big(5)}}) << c << c;
        }
        {
            const auto c = changed([](Channel &c) { c.lastPosition = -3; });
            // Separates truncation from rounding down: -3.9 must give -3, where a floor would give
            // -4.
            QTest::newRow("a negative fraction truncates towards zero") << with({{u"lastPosition"_s, -3.9}}) << c << c;
        }
        // Null and undefined count as if the key were not there, for texts, flags, numbers,
        // metadata and dates alike. With a null display name the channel keeps the one its
        // constructor made.
        QTest::newRow("null and undefined read as absent") << with({{u"displayName"_s, null()},
                                                                    {u"logoUrl"_s, null()},
                                                                    {u"groupTitle"_s, QVariant()},
                                                                    {u"hasCatchup"_s, null()},
                                                                    {u"streamType"_s, QVariant()},
                                                                    {u"extraHeaders"_s, null()},
                                                                    {u"lastWatched"_s, null()},
                                                                    {u"streamId"_s, QVariant()}})
                                                           << std::optional(plain) << std::optional(plain);
        // NaN and infinity do not throw; they leave the field at its default, unlike the finite
        // but oversized 1e19 further down.
        QTest::newRow("numbers without a value read as absent")
            << with({{u"lastPosition"_s, std::nan("")}, {u"streamType"_s, std::numeric_limits<double>::infinity()}})
            << std::optional(plain) << std::optional(plain);
        {
            const auto c = changed([](Channel &c) { c.displayName = QString(); });
            // The counterpart to the null display name above: an empty text is a value in its own
            // right and must not be replaced by the name taken from "name".
            QTest::newRow("an empty display name stays empty") << with({{u"displayName"_s, u""_s}}) << c << c;
        }
        {
            const auto c = changed([](Channel &c) {
                c.logoUrl = u"http://h/%C3%A4%20b.png"_s;
                c.lastWatched = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
            });
            // A QUrl is stored in its percent-encoded form, so "ä" turns into %C3%A4 and the space
            // into %20. The date arrives as a QDateTime here and as ISO text in the next row.
            QTest::newRow("an address and a date")
                << with({{u"logoUrl"_s, QUrl(u"http://h/ä b.png"_s)},
                         {u"lastWatched"_s, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)}})
                << c << c;
        }
        {
            const auto c =
                changed([](Channel &c) { c.lastWatched = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 600), Qt::UTC); });
            QTest::newRow("a date as text") << with({{u"lastWatched"_s, u"2024-01-02T03:04:05.600Z"_s}}) << c << c;
        }
        {
            const auto c = changed([](Channel &c) {
                c.extraHeaders = ExtraHeaders{{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}};
            });
            // A QVariantHash has no order of its own, so the entries have to be sorted on reading
            // for the result to be predictable: a before b, however the hash yields them.
            QTest::newRow("metadata as a hash, in key order")
                << with({{u"extraHeaders"_s, QVariantHash{{u"b"_s, u"2"_s}, {u"a"_s, u"1"_s}}}}) << c << c;
        }
        QTest::newRow("keys that are no field are ignored")
            << with({{u"progress"_s, 0.5}, {u"index"_s, 3}, {u"modelData"_s, QVariantList{1}}}) << std::optional(plain)
            << std::optional(plain);
        {
            const auto c = changed([](Channel &c) { c.id = QString(); });
            // The two readers differ here: an empty id is a valid text for fromMap, but
            // playableFromMap needs one that is not empty.
            QTest::newRow("an empty id is a record but nothing to play") << with({{u"id"_s, u""_s}}) << c << fails;
        }
        // From here on a present value of the wrong type is an error, not an absent field. Nothing
        // is converted, so the text "1" is no number, 1 is no flag and true is no number.
        QTest::newRow("a text as a number") << with({{u"streamType"_s, u"1"_s}}) << fails << fails;
        QTest::newRow("a number as a flag") << with({{u"hasCatchup"_s, 1}}) << fails << fails;
        QTest::newRow("a flag as a number") << with({{u"streamId"_s, true}}) << fails << fails;
        QTest::newRow("a number as a text") << with({{u"logoUrl"_s, 5}}) << fails << fails;
        QTest::newRow("a number as the id") << with({{u"id"_s, 5}}) << fails << fails;
        // The check reaches into the metadata map: one value that is not a text makes the whole
        // read throw, rather than dropping that entry.
        QTest::newRow("metadata that is no text")
            << with({{u"extraHeaders"_s, QVariantMap{{u"plot"_s, 5}}}}) << fails << fails;
        QTest::newRow("metadata as a list") << with({{u"extraHeaders"_s, QVariantList{u"plot"_s}}}) << fails << fails;
        QTest::newRow("metadata as a text") << with({{u"extraHeaders"_s, u"plot"_s}}) << fails << fails;
        QTest::newRow("a date that is none") << with({{u"lastWatched"_s, u"dün"_s}}) << fails << fails;
        // 1e19 is finite but above the largest qint64, about 9.22e18, so it cannot be converted
        // and the read has to throw.
        QTest::newRow("a position out of range") << with({{u"lastPosition"_s, 1e19}}) << fails << fails;
        {
            QVariantMap noName = base;
            noName.remove(u"name"_s);
            QTest::newRow("no name") << noName << fails << fails;
            QVariantMap noUrl = base;
            noUrl.remove(u"streamUrl"_s);
            QTest::newRow("no address") << noUrl << fails << fails;
            // Null means absent, and a required field may not be absent, so this fails where a
            // null logo or group is accepted.
            QTest::newRow("a null name") << with({{u"name"_s, null()}}) << fails << fails;
        }
    }

    void mapsFromQml()
    {
        QFETCH(QVariantMap, map);
        QFETCH(std::optional<Channel>, read);
        QFETCH(std::optional<Channel>, playable);
        // Both readers get the same map, each against its own column, so a row shows where they
        // agree and where they part. A failure in the first comparison ends the row before the
        // second is tried.
        QCOMPARE(attempt(channel_qml::fromMap, map), read);
        QCOMPARE(attempt(channel_qml::playableFromMap, map), playable);
    }
};

QTEST_GUILESS_MAIN(TestChannelQml)
#include "tst_channel_qml.moc"
