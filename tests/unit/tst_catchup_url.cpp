// Catch-up addresses for every kind of archive, at a fixed clock and in fixed time zones.
#include "services/catchup_url.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The programme: 2026-12-15 18:00 to 19:30 UTC, watched at 20:00 UTC.
const qint64 kStart = QDateTime(QDate(2026, 12, 15), QTime(18, 0), Qt::UTC).toMSecsSinceEpoch();
// Start to stop is 90 minutes or 5400 s, and start to now is 120 minutes or 7200 s. These are the
// figures that durations and offsets come out as below.
const qint64 kStop = kStart + 90 * 60 * 1000;
const qint64 kNow = kStart + 120 * 60 * 1000;
// The functions take milliseconds while the addresses carry whole seconds, hence the division.
const QString kStartS = QString::number(kStart / 1000); // 1797357600
const QString kStopS = QString::number(kStop / 1000);
const QString kNowS = QString::number(kNow / 1000);

// Builds a channel that has an archive but states no kind for it, so a test either passes the mode
// itself or has it inferred from the stream and source. No source is nullopt, not an empty text.
Channel channel(const QString &stream, std::optional<QString> source = std::nullopt)
{
    Channel c(u"c"_s, u"Kanal"_s, stream, std::nullopt);
    c.hasCatchup = true;
    c.catchupSource = std::move(source);
    return c;
}

} // namespace

// Follows an archive address from its parts to the whole: filling in placeholders, building the
// address for a given mode, finding the mode when it is stated or left open, the Xtream account
// variants, and whether a programme can still be watched. The clock and the time zone are
// arguments throughout, so the results do not depend on the machine or the day.
class TestCatchupUrl : public QObject
{
    Q_OBJECT

private slots:
    void placeholders_data()
    {
        QTest::addColumn<QString>("tmpl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utc") << u"{utc}"_s << kStartS;
        QTest::newRow("start") << u"{start}"_s << kStartS;
        QTest::newRow("dollar start") << u"${start}"_s << kStartS;
        // Three spellings of the end in one template show that several placeholders are replaced
        // in one pass and the text between them is kept.
        QTest::newRow("end") << u"{end}/{utcend}/${end}"_s << (kStopS + u'/' + kStopS + u'/' + kStopS);
        QTest::newRow("now") << u"{lutc}/${timestamp}/${now}"_s << (kNowS + u'/' + kNowS + u'/' + kNowS);
        QTest::newRow("duration seconds") << u"{duration}"_s << u"5400"_s;
        // The number after the colon is a divisor: 5400 / 60 = 90.
        QTest::newRow("duration minutes") << u"${duration:60}"_s << u"90"_s;
        // The offset is the distance from the start of the programme to now, not to its end.
        QTest::newRow("offset seconds") << u"{offset}"_s << u"7200"_s;
        QTest::newRow("offset minutes") << u"${offset:60}"_s << u"120"_s;
        // The fixed zone is UTC+3: the start is 21:00 there.
        QTest::newRow("parts in the zone") << u"{Y}/{m}/{d}/{H}-{M}-{S}"_s << u"2026/12/15/21-00-00"_s;
        // Only the first colon separates the name from the format, so the colons in H:M:S are
        // kept. Case matters: m is the month and M the minute.
        QTest::newRow("formatted start") << u"{utc:Y-m-d H:M:S}"_s << u"2026-12-15 21:00:00"_s;
        // The end is 19:30 UTC, which is 22:30 in the zone at UTC+3.
        QTest::newRow("formatted end") << u"${end:YmdHM}"_s << u"202612152230"_s;
        // An unknown name stays as written, and so does a divisor of 0, which could not be
        // computed.
        QTest::newRow("unknown stays") << u"{foo}&{duration:0}"_s << u"{foo}&{duration:0}"_s;
        QTest::newRow("no placeholders") << u"plain"_s << u"plain"_s;
    }
    void placeholders()
    {
        QFETCH(QString, tmpl);
        QFETCH(QString, expected);
        // A zone built from an offset in seconds has no daylight saving and needs no entry in the
        // system's zone database.
        QCOMPARE(catchup::expand(tmpl, kStart, kStop, kNow, QTimeZone(3 * 3600)), expected);
    }

    void m3u_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected"); // "" = no address
        // In this mode the source is the whole address and the stream address is not used.
        QTest::newRow("default") << u"default"_s << u"http://h/live/1.ts"_s
                                 << u"http://arc.h/1/{utc}-{duration}.ts?o=${offset}"_s
                                 << (u"http://arc.h/1/"_s + kStartS + u"-5400.ts?o=7200"_s);
        // Without a source there is nothing to expand, and the stream address is not offered in
        // its place.
        QTest::newRow("default without source") << u"default"_s << u"http://h/live/1.ts"_s << QString() << QString();
        // The template comes from a playlist, so the expanded address is checked as well: a local
        // file yields no address.
        QTest::newRow("default to a file") << u"default"_s << u"http://h/1.ts"_s << u"file:///etc/{utc}"_s << QString();
        QTest::newRow("append") << u"append"_s << u"http://h/live/1.m3u8"_s << u"?utc={utc}&lutc={lutc}"_s
                                << (u"http://h/live/1.m3u8?utc="_s + kStartS + u"&lutc="_s + kNowS);
        // Shift needs no source; it adds the start and the current time to the stream address
        // itself.
        QTest::newRow("shift") << u"shift"_s << u"http://h/live/1.m3u8"_s << QString()
                               << (u"http://h/live/1.m3u8?utc="_s + kStartS + u"&lutc="_s + kNowS);
        // The stream already has a query, so the parameters are joined with & and the token is
        // kept.
        QTest::newRow("shift with a query") << u"shift"_s << u"http://h/1.m3u8?token=a"_s << QString()
                                            << (u"http://h/1.m3u8?token=a&utc="_s + kStartS + u"&lutc="_s + kNowS);
        // The last segment, mpegts, is replaced by a file name that carries the start but no
        // duration.
        QTest::newRow("flussonic ts") << u"flussonic"_s << u"http://h:8080/ch1/mpegts"_s << QString()
                                      << (u"http://h:8080/ch1/timeshift_abs-"_s + kStartS + u".ts"_s);
        // For HLS the start and the duration in seconds are put between the name and its
        // extension. The name itself, index here and video in the next row, and the query are
        // kept.
        QTest::newRow("flussonic hls") << u"flussonic"_s << u"http://h/ch1/index.m3u8?token=t"_s << QString()
                                       << (u"http://h/ch1/index-"_s + kStartS + u"-5400.m3u8?token=t"_s);
        QTest::newRow("flussonic video") << u"flussonic"_s << u"http://h/ch1/video.m3u8"_s << QString()
                                         << (u"http://h/ch1/video-"_s + kStartS + u"-5400.m3u8"_s);
        // The live segment becomes timeshift, and the duration in minutes and the start in the
        // given zone go between the password and the stream number.
        QTest::newRow("xc live") << u"xc"_s << u"http://h:80/live/u1/p1/42.ts"_s << QString()
                                 << u"http://h:80/timeshift/u1/p1/90/2026-12-15:21-00/42.ts"_s;
        // The short form has neither a live segment nor an extension; ts is filled in.
        QTest::newRow("xc short") << u"xc"_s << u"http://h/u1/p1/42"_s << QString()
                                  << u"http://h/timeshift/u1/p1/90/2026-12-15:21-00/42.ts"_s;
        // Two segments cannot hold a name, a password and a number, so no address is made.
        QTest::newRow("xc not xtream-shaped") << u"xc"_s << u"http://h/a/b.ts"_s << QString() << QString();
    }
    void m3u()
    {
        QFETCH(QString, mode);
        QFETCH(QString, stream);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        // The result is optional, and QVERIFY leaves the function when it fails, so *m below is
        // never read while empty.
        const auto m = catchup::modeFromName(mode);
        QVERIFY(m);
        // An empty source in a row means none and is passed as nullopt.
        const auto url = catchup::m3uUrl(channel(stream, source.isEmpty() ? std::nullopt : std::optional(source)), *m,
                                         kStart, kStop, kNow, QTimeZone(3 * 3600));
        QCOMPARE(url ? url->toString() : QString(), expected);
    }

    void inferredMode_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("mode");
        // A source decides first: a full address makes it Default, and a piece that starts with &
        // has to be attached to the stream, hence Append. Without a source the shape of the stream
        // address decides, with Shift for what fits nothing else.
        QTest::newRow("whole template") << u"http://h/1.ts"_s << u"http://a/{utc}"_s << int(catchup::Mode::Default);
        QTest::newRow("appended template") << u"http://h/1.ts"_s << u"&utc={utc}"_s << int(catchup::Mode::Append);
        QTest::newRow("xtream live") << u"http://h/live/u/p/42.ts"_s << QString() << int(catchup::Mode::Xc);
        QTest::newRow("flussonic") << u"http://h/ch/mpegts"_s << QString() << int(catchup::Mode::Flussonic);
        QTest::newRow("anything else") << u"http://h/ch.m3u8"_s << QString() << int(catchup::Mode::Shift);
    }
    void inferredMode()
    {
        QFETCH(QString, stream);
        QFETCH(QString, source);
        QFETCH(int, mode);
        QCOMPARE(int(catchup::inferMode(channel(stream, source.isEmpty() ? std::nullopt : std::optional(source)))),
                 mode);
    }

    // What an M3U entry states about its archive, read back the way the guide reads it.
    void statedModeAndReach_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("attributes"); // name=value;…
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("days");
        QTest::newRow("flussonic stated")
            << u"http://h/ch1.m3u8"_s << u"catchup=flussonic;catchup-days=3"_s << int(catchup::Mode::Flussonic) << 3;
        // A stated kind wins over the shape of the address, which alone would give Xc.
        QTest::newRow("shift over an xtream shape")
            << u"http://h/live/u/p/42.ts"_s << u"catchup=shift"_s << int(catchup::Mode::Shift) << 0;
        QTest::newRow("xc stated") << u"http://h/ch.m3u8"_s << u"catchup=xc;catchup-days=7"_s << int(catchup::Mode::Xc)
                                   << 7;
        // The entry states default, but a template starting with ? is no address of its own, so it
        // is appended to the stream.
        QTest::newRow("default with a query template")
            << u"http://h/ch.ts"_s << u"catchup=default;catchup-source=?utc={utc}"_s << int(catchup::Mode::Append) << 0;
        // With no template there is nothing to append, and the mode becomes Shift.
        QTest::newRow("append without a template")
            << u"http://h/ch.m3u8"_s << u"catchup=append"_s << int(catchup::Mode::Shift) << 0;
        // An empty kind counts as none, so the shape of the address decides while the stated days
        // still apply.
        QTest::newRow("empty kind") << u"http://h/live/u/p/42.ts"_s << u"catchup=;catchup-days=2"_s
                                    << int(catchup::Mode::Xc) << 2;
        // An unknown kind is inferred too, and days that are not a number become 0. The entry
        // still counts as having an archive.
        QTest::newRow("unknown kind, bad days")
            << u"http://h/ch.m3u8"_s << u"catchup=vod;catchup-days=x"_s << int(catchup::Mode::Shift) << 0;
        QTest::newRow("zero days") << u"http://h/ch.m3u8"_s << u"catchup=shift;catchup-days=0"_s
                                   << int(catchup::Mode::Shift) << 0;
    }
    void statedModeAndReach()
    {
        QFETCH(QString, stream);
        QFETCH(QString, attributes);
        QHash<QString, QString> attrs;
        // The first = ends the name and the rest is the value, so catchup-source=?utc={utc} keeps
        // its second =. A value in these rows cannot contain a semicolon.
        for (const QString &pair : attributes.split(u';'))
            attrs.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        const Channel c = Channel::fromM3uEntry(attrs, stream);
        QVERIFY(c.hasCatchup);
        // QTEST compares with the column of that name, which is why mode and days are not fetched
        // above.
        QTEST(int(catchup::modeOf(c)), "mode");
        QTEST(catchup::archiveDaysOf(c), "days");
        // The cache keeps both.
        const Channel back = Channel::fromJson(c.toJson());
        QTEST(int(catchup::modeOf(back)), "mode");
        QTEST(catchup::archiveDaysOf(back), "days");
    }

    void xtream_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("php");
        // Istanbul is at UTC+3, so 18:00 UTC becomes 21-00.
        QTest::newRow("Istanbul") << QByteArray("Europe/Istanbul")
                                  << u"/timeshift/us%20er/p%2Fw/90/2026-12-15:21-00/42.ts"_s
                                  << u"start=2026-12-15:21-00"_s;
        // New York is at UTC-5 in December, so the same start becomes 13-00.
        QTest::newRow("New York") << QByteArray("America/New_York")
                                  << u"/timeshift/us%20er/p%2Fw/90/2026-12-15:13-00/42.ts"_s
                                  << u"start=2026-12-15:13-00"_s;
        QTest::newRow("UTC") << QByteArray("UTC") << u"/timeshift/us%20er/p%2Fw/90/2026-12-15:18-00/42.ts"_s
                             << u"start=2026-12-15:18-00"_s;
    }
    void xtream()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, path);
        QFETCH(QString, php);
        // The account is awkward on purpose. The closing slash of the server must not double the
        // one before timeshift, the space becomes %20, and the slash in the password becomes %2F,
        // as a bare one would add a path segment.
        const xtream::Account account{u"http://srv:8080/"_s, u"us er"_s, u"p/w"_s};
        const QTimeZone tz(zone);
        // A zone missing from the system's database stops the test here instead of showing up as a
        // wrong time.
        QVERIFY(tz.isValid());
        const QUrl url = catchup::xtreamTimeshift(account, 42, kStart, kStop, tz);
        QCOMPARE(url.host(), u"srv"_s);
        // The encoded form is needed, as the decoded path would show %2F as an ordinary slash.
        QCOMPARE(url.path(QUrl::FullyEncoded), path);
        const QUrl old = catchup::xtreamTimeshiftPhp(account, 42, kStart, kStop, tz);
        QCOMPARE(old.path(), u"/streaming/timeshift.php"_s);
        const QString query = old.query(QUrl::FullyEncoded);
        QVERIFY2(query.contains(php), qPrintable(query));
        // The parameters are looked for one by one, so their order in the query is free.
        QVERIFY2(query.contains(u"duration=90"_s) && query.contains(u"stream=42"_s), qPrintable(query));
        QVERIFY2(query.contains(u"password=p%252Fw"_s) || query.contains(u"password=p%2Fw"_s), qPrintable(query));
    }

    void availability_data()
    {
        QTest::addColumn<bool>("hasCatchup");
        QTest::addColumn<qint64>("agoMinutes"); // start before now
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("expected");
        QTest::newRow("two hours ago") << true << qint64(120) << 3 << true;
        QTest::newRow("no archive") << false << qint64(120) << 3 << false;
        // A negative distance puts the start ten minutes after now; a programme that has not begun
        // has no archive.
        QTest::newRow("not started") << true << qint64(-10) << 3 << false;
        // Four days back with a reach of three.
        QTest::newRow("beyond the archive") << true << qint64(4 * 24 * 60) << 3 << false;
        // A reach of 0 means unknown, not none, so six days back is still offered.
        QTest::newRow("unknown reach is a week") << true << qint64(6 * 24 * 60) << 0 << true;
    }
    void availability()
    {
        QFETCH(bool, hasCatchup);
        QFETCH(qint64, agoMinutes);
        QFETCH(int, days);
        QFETCH(bool, expected);
        Channel c = channel(u"http://h/1.ts"_s);
        c.hasCatchup = hasCatchup;
        // Minutes become milliseconds and are taken off the fixed clock, so a larger value means
        // an earlier start.
        QCOMPARE(catchup::available(c, kNow - agoMinutes * 60000, kNow, days), expected);
    }
};

QTEST_GUILESS_MAIN(TestCatchupUrl)
#include "tst_catchup_url.moc"
