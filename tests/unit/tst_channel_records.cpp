/*
 * Checks that channel and playlist records come back equal after being written to JSON and read
 * again, that malformed input raises ArgumentError, and that names and ids derived from raw
 * playlist entries have fixed values. Most checks are table driven: a method ending in _data fills
 * the rows, and Qt Test runs the method of the same name once for each row. A shared builder
 * supplies one record with awkward text to the round trip, large list and copy checks. A second,
 * regex-based name cleaner serves as the reference for the real one. The tests share no state, so
 * they can run in any order.
 */
#include "models/channel.h"
#include "models/playlist.h"
#include "utils/user_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

namespace {

using Attrs = QHash<QString, QString>;

// Builds a record whose text is hard on a JSON writer: double quotes, a newline, a tab, Turkish
// letters and an emoji that takes two UTF-16 units. The guide and catch-up fields keep their
// defaults.
Channel movie()
{
    Channel c(QStringLiteral("vod_42"), QStringLiteral("TR: Kış Uykusu (2014)"),
              QStringLiteral("http://h:8080/movie/u/p/42.mkv"), QStringLiteral("http://img/42.jpg"));
    c.groupTitle = QStringLiteral("Dram \"Klasik\"");
    c.streamType = StreamType::Movie;
    // The cast header has a key but empty text, so the map also covers a value that could be
    // mistaken for a missing one.
    c.extraHeaders = ExtraHeaders{{QStringLiteral("plot"), QStringLiteral("Satır 1\nSatır 2\t🎬")},
                                  {QStringLiteral("cast"), QString()},
                                  {QStringLiteral("rating"), QStringLiteral("8.1")}};
    c.isFavorite = true;
    // The 250 milliseconds matter: a date format cut to whole seconds would lose them on the way
    // through JSON.
    c.lastWatched = QDateTime(QDate(2024, 3, 1), QTime(12, 30, 5, 250), Qt::UTC);
    c.lastPosition = 1234;
    c.streamId = 42;
    c.containerExtension = QStringLiteral("mkv");
    return c;
}

// The four patterns as regular expressions: the hand-written cleaner must agree with them.
QString cleanWithRegex(const QString &name)
{
    // Static, so the expressions are compiled on the first call and reused for the later rows. The
    // first two are anchored to the start of the name and the last two to its end, so each can
    // remove one piece at most.
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("^[A-Z]{2,4}\\s*[|\\-:]\\s*"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^\\[[A-Z]{2,4}\\]\\s*"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\s*\\|\\s*(HD|FHD|4K|SD|UHD)\\s*$"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\s*\\((HD|FHD|4K|SD|UHD)\\)\\s*$"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    QString s = name;
    // Each pattern runs once, in this order, and the trim after it prepares the text for the next
    // one. "[DE] Das Erste (FHD)" becomes "Das Erste (FHD)" at the second pattern and "Das Erste"
    // at the fourth. A leading space stops the first pattern, and trimming it afterwards does not
    // bring that pattern back.
    for (const auto &re : patterns)
        s = QString(s).remove(re).trimmed();
    // A name made up of removable parts alone is returned as it was given, untrimmed: "UK: "
    // strips to nothing, so the result is "UK: " with its space.
    return s.isEmpty() ? name : s;
}

} // namespace

class TestChannelRecords : public QObject
{
    Q_OBJECT

private slots:
    void channelRoundTrip_data()
    {
        // QFETCH looks the column up by this name and type, so both must match the variable in
        // channelRoundTrip.
        QTest::addColumn<Channel>("channel");
        Channel bare(QStringLiteral("id"), QStringLiteral("Name"), QStringLiteral("http://x/1.ts"), std::nullopt);
        QTest::newRow("defaults") << bare;
        // These optional fields hold empty text or an empty map, while the row above leaves them
        // unset. The two states must stay distinct: empty text is written as a string and an unset
        // field as null.
        Channel empties{QString(), QString(), QString(), QString()};
        empties.groupTitle = QString();
        empties.epgChannelId = QString();
        empties.extraHeaders = ExtraHeaders{};
        QTest::newRow("empty texts are not nulls") << empties;
        QTest::newRow("movie with metadata") << movie();
        Channel kept(QStringLiteral("1"), QStringLiteral("TR | Show TV HD"), QStringLiteral("u"), std::nullopt);
        // The constructor derives "Show TV HD" from this name. Storing a different text shows that
        // reading takes the saved display name instead of deriving it again.
        kept.displayName = QStringLiteral("Elle verilmiş ad");
        QTest::newRow("stored display name") << kept;
    }

    void channelRoundTrip()
    {
        QFETCH(Channel, channel);
        const QByteArray json = channel.toJson();
        QCOMPARE(Channel::fromJson(json), channel);
        // The second element differs from the first in its favourite flag, so a list read back in
        // the wrong order would not compare equal.
        const QList<Channel> list{channel, channel.copyWith(!channel.isFavorite)};
        QCOMPARE(Channel::listFromJson(Channel::listToJson(list)), list);
    }

    // Large lists are parsed in two halves on two threads; the halves must join seamlessly.
    void largeListRoundTrip()
    {
        QList<Channel> list;
        for (int i = 0; i < 30000; ++i) {
            Channel c = movie();
            // Unique ids make a record that is lost, doubled or moved where the halves join show
            // up in the comparison.
            c.id = QStringLiteral("vod_%1").arg(i);
            c.name = QStringLiteral("Film %1 },\n{\"id\":").arg(i); // separator-like text inside a string
            list.append(c);
        }
        QByteArray json = Channel::listToJson(list);
        // Makes sure the input really is large. Over 30000 records, 4 MiB means about 140 bytes
        // each; if records became much shorter, this line would fail instead of letting the test
        // pass on a small list.
        QVERIFY(json.size() > 4 * 1024 * 1024);
        // Adds spare capacity behind the text; its size and content stay the same.
        json.reserve(json.size() + 64);
        QCOMPARE(Channel::listFromJson(json), list);

        // A damaged element in the second half still fails the whole read.
        QByteArray damaged = Channel::listToJson(list);
        // The last occurrence belongs to the final record, well inside the second half. Both keys
        // are 11 bytes long with their quotes, so the length stays the same and the text is still
        // valid JSON; the record merely lacks its required streamUrl.
        const qsizetype at = damaged.lastIndexOf("\"streamUrl\"");
        damaged.replace(at, 11, "\"streamUrX\"");
        damaged.reserve(damaged.size() + 64);
        QVERIFY_THROWS_EXCEPTION(ArgumentError, Channel::listFromJson(damaged));
    }

    // A file written by another tool may break lines inside a record; the only "},\n{" near the
    // middle is then inside a nested array, and the list must still read whole.
    void largeListWithLineBreaksInsideARecord()
    {
        QList<Channel> list;
        QByteArrayList records;
        for (int i = 0; i < 30000; ++i) {
            Channel c = movie();
            c.id = QStringLiteral("vod_%1").arg(i);
            list.append(c);
            // Each record is kept as its own JSON text so that one of them can be edited before
            // they are joined.
            records.append(c.toJson());
        }
        // The records differ in the digits of their ids alone, so number 15000 of 30000 also lies
        // near the middle of the bytes. Chopping the closing brace lets a further key be added,
        // and the added text ends with a new brace. Its nested array holds the bytes that
        // otherwise separate two records.
        QByteArray &middle = records[15000];
        middle.chop(1);
        middle += ",\"extra\":[{\"a\":1},\n{\"b\":2}]}";
        // Joined by a bare comma, so no line break stands between records.
        QByteArray json = "[" + records.join(',') + "]";
        QVERIFY(json.size() > 4 * 1024 * 1024);
        // Proves the setup: the planted sequence is the only one. The newline in the plot text
        // does not count, because JSON writes it as an escape.
        QCOMPARE(json.count("},\n{"), 1);
        json.reserve(json.size() + 64);
        // The added key is unknown to the reader and gets ignored, so the result must equal the
        // list built from unedited records.
        QCOMPARE(Channel::listFromJson(json), list);
    }

    void channelJsonKeyOrderAndNulls()
    {
        Channel c(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("u"), std::nullopt);
        // The comparison is on bytes, since comparing parsed objects would hide a changed key
        // order. Unset fields appear as null instead of being left out, and displayName is "A"
        // because the constructor derived it from the name.
        const QByteArray expected(R"({"id":"a","name":"A","displayName":"A","streamUrl":"u","logoUrl":null,)"
                                  R"("groupTitle":null,"epgChannelId":null,"catchupSource":null,"hasCatchup":false,)"
                                  R"("streamType":0,"extraHeaders":null,"isFavorite":false,"lastWatched":null,)"
                                  R"("lastPosition":null,"streamId":null,"containerExtension":null})");
        QCOMPARE(c.toJson(), expected);
    }

    void channelFromJsonValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("streamType");
        QTest::addColumn<qint64>("streamId");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<bool>("hasCatchup");
        // Numbers may arrive with a fraction: 1.0 reads as 1, and 7.9 is cut to 7, not rounded to
        // 8.
        QTest::newRow("fraction truncated")
            << QByteArray(R"({"id":"1","name":"N","streamUrl":"u","streamType":1.0,"streamId":7.9})") << 1 << qint64(7)
            << QStringLiteral("N") << false;
        // The raw string needs its own delimiter j, because "(HD)" followed by a quote would end a
        // plain one. A null displayName counts as absent, so the name is cleaned: the "UK: "
        // prefix and the "(HD)" suffix go, leaving "BBC One".
        QTest::newRow("nulls give defaults")
            << QByteArray(
                   R"j({"id":"1","name":"UK: BBC One (HD)","displayName":null,"streamUrl":"u","streamType":null,"hasCatchup":null,"streamId":12})j")
            << 0 << qint64(12) << QStringLiteral("BBC One") << false;
        // The unknown value is nested and comes first, so the reader has to skip it whole before
        // it reaches the known keys. A negative streamId is kept as it is.
        QTest::newRow("unknown keys ignored")
            << QByteArray(R"({"x":[1,{"y":2}],"id":"1","name":"N","streamUrl":"u","hasCatchup":true,"streamId":-3})")
            << 0 << qint64(-3) << QStringLiteral("N") << true;
    }

    void channelFromJsonValues()
    {
        QFETCH(QByteArray, json);
        const Channel c = Channel::fromJson(json);
        QTEST(c.streamType, "streamType");
        // No row expects -1000, so a missing streamId fails the comparison and an empty optional
        // is never dereferenced.
        QTEST(c.streamId.value_or(-1000), "streamId");
        QTEST(c.displayName, "displayName");
        QTEST(c.hasCatchup, "hasCatchup");
    }

    void channelFromJsonRejects_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("id missing") << QByteArray(R"({"name":"N","streamUrl":"u"})");
        QTest::newRow("id a number") << QByteArray(R"({"id":5,"name":"N","streamUrl":"u"})");
        QTest::newRow("streamUrl null") << QByteArray(R"({"id":"5","name":"N","streamUrl":null})");
        QTest::newRow("header not text") << QByteArray(
            R"({"id":"5","name":"N","streamUrl":"u","extraHeaders":{"plot":1}})");
        // Text is not converted to a number, even when it holds digits, although the number 1.0 is
        // accepted.
        QTest::newRow("streamType text") << QByteArray(R"({"id":"5","name":"N","streamUrl":"u","streamType":"1"})");
        QTest::newRow("bad date") << QByteArray(R"({"id":"5","name":"N","streamUrl":"u","lastWatched":"yesterday"})");
        QTest::newRow("truncated") << QByteArray(R"({"id":"5","name":"N")");
    }

    void channelFromJsonRejects()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(ArgumentError, Channel::fromJson(json));
        // The same text as the only element of a list must fail too: a bad element makes the whole
        // read fail and is not skipped.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, Channel::listFromJson("[" + json + "]"));
    }

    void copyWithKeepsEverythingElse()
    {
        Channel fav = movie();
        // The cleaned name would be "Kış Uykusu (2014)", so "Kept" survives only if the copy
        // carries displayName over instead of deriving it.
        fav.displayName = QStringLiteral("Kept");
        const Channel plain = fav.copyWith(false);
        QCOMPARE(plain.isFavorite, false);
        QCOMPARE(plain.displayName, QStringLiteral("Kept"));
        // Setting the flag back must give a record equal to the source, which shows that no other
        // compared field changed.
        Channel back = plain;
        back.isFavorite = true;
        QCOMPARE(back, fav);
    }

    void cleanName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // A quality word goes only after a bar or inside parentheses, so this plain "HD" stays.
        QTest::newRow("code and HD word") << QStringLiteral("TR | Show TV HD") << QStringLiteral("Show TV HD");
        QTest::newRow("bracket and paren") << QStringLiteral("[DE] Das Erste (FHD)") << QStringLiteral("Das Erste");
        QTest::newRow("only a code") << QStringLiteral("UK: ") << QStringLiteral("UK: ");
        QTest::newRow("five letters kept") << QStringLiteral("ABCDE: Name") << QStringLiteral("ABCDE: Name");
        // Any two to four letters before a separator count as a code, even a real word such as
        // "Film".
        QTest::newRow("word prefix") << QStringLiteral("Film: Heat") << QStringLiteral("Heat");
        QTest::newRow("runs once") << QStringLiteral("TR | DE | Name") << QStringLiteral("DE | Name");
        QTest::newRow("trailing bar quality") << QStringLiteral("Kanal D | fhd") << QStringLiteral("Kanal D");
        QTest::newRow("dash separator") << QStringLiteral("DE - ZDF") << QStringLiteral("ZDF");
        QTest::newRow("uhd in parens") << QStringLiteral("Nature (UHD)  ") << QStringLiteral("Nature");
        QTest::newRow("4k after bar") << QStringLiteral("Planet |4K") << QStringLiteral("Planet");
        // The third pattern would remove everything here, so the full name comes back.
        QTest::newRow("quality alone") << QStringLiteral("| HD") << QStringLiteral("| HD");
        QTest::newRow("leading space blocks code") << QStringLiteral(" TR | X") << QStringLiteral("TR | X");
        QTest::newRow("not a quality") << QStringLiteral("Spor Kanalı | HDR") << QStringLiteral("Spor Kanalı | HDR");
        // "Spor" has four letters and stands directly before the bar, so it is removed as a code.
        // In the row above, "Kanalı" stands between them and nothing matches.
        QTest::newRow("short word is a code") << QStringLiteral("Spor | HDR") << QStringLiteral("HDR");
        QTest::newRow("turkish letters are not codes") << QStringLiteral("ÇÖ: Kanal") << QStringLiteral("ÇÖ: Kanal");
        // The Kelvin sign is a separate character that case-insensitive matching treats as k, so a
        // cleaner that compares only ASCII letters would miss it.
        QTest::newRow("kelvin sign folds to k") << QStringLiteral("Film (4\u212A)") << QStringLiteral("Film");
        QTest::newRow("empty") << QString() << QString();
    }

    void cleanName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(Channel::cleanName(name), expected);
        // Checks the reference as well as the cleaner: a change to either that alters the result
        // of a row fails here or in the line above.
        QCOMPARE(Channel::cleanName(name), cleanWithRegex(name));
        QCOMPARE(Channel(QStringLiteral("i"), name, QStringLiteral("u"), std::nullopt).displayName, expected);
    }

    void fromM3uEntry_data()
    {
        QTest::addColumn<Attrs>("attrs");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("epg");
        QTest::addColumn<bool>("catchup");
        const QString tvgId = QStringLiteral("tvg-id");
        const QString tvgName = QStringLiteral("tvg-name");
        // A usable tvg-id serves twice, as the channel's id and as its guide id.
        QTest::newRow("tvg-id wins") << Attrs{{tvgId, QStringLiteral("trt1.tr")}, {tvgName, QStringLiteral("TRT 1")}}
                                     << QStringLiteral("trt1.tr") << QStringLiteral("TRT 1")
                                     << std::optional<QString>(QStringLiteral("trt1.tr")) << false;
        // Present but empty names nothing: the address names the entry and there is no guide id.
        QTest::newRow("empty tvg-id is absent") << Attrs{{tvgId, QString()}, {QStringLiteral("catchup"), QString()}}
                                                << Channel::stableId(QStringLiteral("http://h/1.ts"))
                                                << QStringLiteral("Unknown") << std::optional<QString>() << true;
        // An id made of a single space counts as empty. The row above also shows that the catchup
        // key works by its presence: its value is empty, yet hasCatchup is true.
        QTest::newRow("empty tvg-id and name fall to the address")
            << Attrs{{tvgId, QStringLiteral(" ")}, {tvgName, QString()}}
            << Channel::stableId(QStringLiteral("http://h/1.ts")) << QStringLiteral("Unknown")
            << std::optional<QString>() << false;
        // The id is looked for in tvg-id, then tvg-name, then the address. A name used as the id
        // does not become a guide id.
        QTest::newRow("name when no id") << Attrs{{tvgName, QStringLiteral("Show")}} << QStringLiteral("Show")
                                         << QStringLiteral("Show") << std::optional<QString>() << false;
    }

    void fromM3uEntry()
    {
        QFETCH(Attrs, attrs);
        const Channel c = Channel::fromM3uEntry(attrs, QStringLiteral("http://h/1.ts"));
        QTEST(c.id, "id");
        QTEST(c.name, "name");
        QTEST(c.epgChannelId, "epg");
        QTEST(c.hasCatchup, "catchup");
        QCOMPARE(c.streamType, StreamType::Live);
        QVERIFY(!c.extraHeaders);
    }

    void fallbackIdIsStableDecimal()
    {
        const QString url = QStringLiteral("http://example.test/live/ğüş/1.ts");
        const Channel a = Channel::fromM3uEntry({}, url);
        QCOMPARE(a.id, Channel::fromM3uEntry({}, url).id);
        // One more character in the address must give another id.
        QVERIFY(a.id != Channel::fromM3uEntry({}, url + QLatin1Char('x')).id);
        bool ok = false;
        a.id.toULongLong(&ok);
        // The id has to parse as an unsigned 64-bit number. The signed type would not do: the
        // value expected below is larger than its maximum.
        QVERIFY(ok);
        // Fixed value: ids are stored in favourites and history, so they must never change.
        QCOMPARE(Channel::stableId(u"a"), QStringLiteral("12638187200555641996"));
    }

    void playlistRoundTrip_data()
    {
        QTest::addColumn<Playlist>("playlist");
        Playlist m3u;
        m3u.id = QStringLiteral("1700000000000");
        m3u.name = QStringLiteral("Ev");
        m3u.type = PlaylistType::m3u;
        m3u.m3uUrl = QStringLiteral("http://h/get.php");
        m3u.createdAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
        QTest::newRow("m3u") << m3u;
        Playlist xt = m3u;
        xt.type = PlaylistType::xtream;
        xt.m3uUrl.reset();
        xt.xtreamHost = QStringLiteral("http://h:8080");
        xt.xtreamUsername = QStringLiteral("u");
        // Assigning QString() makes the optional present with empty text, which must not be read
        // back as an absent password.
        xt.xtreamPassword = QString();
        xt.lastSynced = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
        xt.isActive = false;
        QTest::newRow("xtream with empty password") << xt;
    }

    void playlistRoundTrip()
    {
        QFETCH(Playlist, playlist);
        const QJsonObject obj = QJsonDocument::fromJson(playlist.toJson()).object();
        QCOMPARE(Playlist::fromJson(obj), playlist);
        // Both rows fill different optional fields yet must give 12 keys, so unset fields are
        // written too.
        QCOMPARE(obj.size(), 12);
        const QByteArray json = playlist.toJson();
        // Key order is checked on the bytes, because QJsonObject does not keep the order of the
        // text it was parsed from.
        QVERIFY(json.startsWith("{\"id\":\""));
        QVERIFY(json.endsWith(playlist.isActive ? "\"isActive\":true}" : "\"isActive\":false}"));
    }

    void playlistDefaultsAndErrors()
    {
        // The smallest object that reads without error. The type is given in its short form, while
        // playlistTypeName returns the longer "PlaylistType.m3u".
        QJsonObject obj{{QStringLiteral("id"), QStringLiteral("1")},
                        {QStringLiteral("name"), QStringLiteral("N")},
                        {QStringLiteral("type"), QStringLiteral("m3u")},
                        {QStringLiteral("createdAt"), QStringLiteral("2024-01-02T03:04:05.000")}};
        const Playlist p = Playlist::fromJson(obj);
        QVERIFY(p.isActive);
        QVERIFY(!p.lastSynced);
        QCOMPARE(playlistTypeName(p.type), QStringLiteral("PlaylistType.m3u"));

        // Works on a copy, so obj stays valid for the next call. If nothing is thrown the lambda
        // returns empty text, which then fails the comparison with the expected message.
        const auto messageFor = [&obj](const QJsonValue &type) {
            QJsonObject o = obj;
            o.insert(QStringLiteral("type"), type);
            try {
                Playlist::fromJson(o);
            } catch (const ArgumentError &e) {
                return e.message();
            }
            return QString();
        };
        QCOMPARE(messageFor(QJsonValue::Null),
                 QStringLiteral("A value must be provided. Supported values: m3u, xtream"));
        QCOMPARE(messageFor(QStringLiteral("mac")),
                 QStringLiteral("`mac` is not one of the supported values: m3u, xtream"));
        // Unlike isActive and lastSynced, which the object above leaves out, createdAt has no
        // default.
        obj.remove(QStringLiteral("createdAt"));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, Playlist::fromJson(obj));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc output has to be included here, after the
// class definition.
QTEST_GUILESS_MAIN(TestChannelRecords)
#include "tst_channel_records.moc"
