/*
 * Checks how playlist text becomes channels: the attributes of an #EXTINF line, the pairing of
 * that line with the address after it, the recognition of movies and series, and the errors for
 * bad text and files. One table of #EXTINF lines is used twice: parseExtInf must agree with it and
 * with a regular expression version written here, and the records built by parse() must equal
 * those made from the parsed attributes. The remaining tests feed in whole playlists and compare
 * ids, addresses and fields. Parsing from a file is awaited and has to give the same results and
 * the same format error as parsing from text.
 */
#include "services/m3u_parser.h"
#include "support/await.h"
#include "utils/user_error.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using test_support::await;

namespace {

using Attrs = QHash<QString, QString>;

// The attribute rules written as regular expressions: the scanner must agree with them.
Attrs extInfWithRegex(const QString &line)
{
    // A name of word characters or hyphens, an equals sign and a quoted value. The value ends at
    // the next quote, as there is no escaping.
    static const QRegularExpression attr(QStringLiteral("([\\w-]+)=\"([^\"]*)\""));
    // Starts at the first comma in the line, even one inside a quoted value, and needs at least
    // one character after it.
    static const QRegularExpression title(QStringLiteral(",(.+)$"));
    Attrs out;
    for (auto it = attr.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        // insert() replaces an earlier value, so the last duplicate wins: a="1" a="2" gives 2.
        out.insert(m.captured(1), m.captured(2));
    }
    const auto t = title.match(line);
    // The title only fills in for a name that is absent or blank. Without a title the attributes
    // stay as they are, and no tvg-name is added.
    if (t.hasMatch() && out.value(QStringLiteral("tvg-name")).trimmed().isEmpty())
        out.insert(QStringLiteral("tvg-name"), t.captured(1).trimmed());
    return out;
}

} // namespace

class TestM3uParser : public QObject
{
    Q_OBJECT

private slots:
    void extInf_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Attrs>("expected");
        QTest::newRow("title only") << QStringLiteral("#EXTINF:-1,Show TV")
                                    << Attrs{{QStringLiteral("tvg-name"), QStringLiteral("Show TV")}};
        QTest::newRow("attributes win over title")
            << QStringLiteral("#EXTINF:-1 tvg-id=\"show.tr\" tvg-name=\"Show\" tvg-logo=\"http://l/s.png\" "
                              "group-title=\"Ulusal\",Show TV HD")
            << Attrs{{QStringLiteral("tvg-id"), QStringLiteral("show.tr")},
                     {QStringLiteral("tvg-name"), QStringLiteral("Show")},
                     {QStringLiteral("tvg-logo"), QStringLiteral("http://l/s.png")},
                     {QStringLiteral("group-title"), QStringLiteral("Ulusal")}};
        // An empty name names nothing: the title takes its place.
        QTest::newRow("empty tvg-name gives way to the title")
            << QStringLiteral("#EXTINF:-1 tvg-name=\"\",Title")
            << Attrs{{QStringLiteral("tvg-name"), QStringLiteral("Title")}};
        // The two rules work independently: the attribute keeps its whole value "Film, Dizi",
        // while the title begins after the comma inside it and so takes along the quote and the
        // rest of the line.
        QTest::newRow("comma inside a value starts the title")
            << QStringLiteral("#EXTINF:-1 group-title=\"Film, Dizi\",Kanal")
            << Attrs{{QStringLiteral("group-title"), QStringLiteral("Film, Dizi")},
                     {QStringLiteral("tvg-name"), QStringLiteral("Dizi\",Kanal")}};
        // TVG-ID is kept under its own spelling and does not count as tvg-id.
        QTest::newRow("names are case-sensitive") << QStringLiteral("#EXTINF:-1 TVG-ID=\"x\",T")
                                                  << Attrs{{QStringLiteral("TVG-ID"), QStringLiteral("x")},
                                                           {QStringLiteral("tvg-name"), QStringLiteral("T")}};
        QTest::newRow("later duplicate wins")
            << QStringLiteral("#EXTINF:-1 a=\"1\" a=\"2\"") << Attrs{{QStringLiteral("a"), QStringLiteral("2")}};
        // The value runs on to the next quote, the one that was meant to open b, so it becomes "1
        // b=" and b itself is lost.
        QTest::newRow("unterminated value")
            << QStringLiteral("#EXTINF:-1 a=\"1 b=\"2\"") << Attrs{{QStringLiteral("a"), QStringLiteral("1 b=")}};
        // Nothing follows the comma, so tvg-name is absent rather than empty. The empty catchup,
        // in contrast, is kept as a key.
        QTest::newRow("trailing comma has no title")
            << QStringLiteral("#EXTINF:-1 catchup=\"\",") << Attrs{{QStringLiteral("catchup"), QString()}};
        // Spaces around the title are cut off; those inside it stay.
        QTest::newRow("non-ascii value and title")
            << QStringLiteral("#EXTINF:-1 group-title=\"Çocuk\",  Minika Çocuk  ")
            << Attrs{{QStringLiteral("group-title"), QStringLiteral("Çocuk")},
                     {QStringLiteral("tvg-name"), QStringLiteral("Minika Çocuk")}};
        QTest::newRow("no attributes no title") << QStringLiteral("#EXTINF:-1") << Attrs{};
    }

    void extInf()
    {
        QFETCH(QString, line);
        QFETCH(Attrs, expected);
        QCOMPARE(M3uParser::parseExtInf(line), expected);
        // Besides the parser this also checks the table, since both must match the same rules.
        QCOMPARE(M3uParser::parseExtInf(line), extInfWithRegex(line));
    }

    // The parser builds records straight from the line; they must equal the map-based form.
    void entryMatchesFromM3uEntry_data() { extInf_data(); }

    void entryMatchesFromM3uEntry()
    {
        QFETCH(QString, line);
        const QString url = QStringLiteral("http://h/live/1.ts");
        // The smallest playlist that holds the line: header, line, address. It must give one
        // channel for each row of the table, also for "#EXTINF:-1" with nothing to name it.
        const QList<Channel> parsed = M3uParser::parse(QStringLiteral("#EXTM3U\n") + line + QLatin1Char('\n') + url);
        QCOMPARE(parsed.size(), 1);
        QCOMPARE(parsed.first(), Channel::fromM3uEntry(M3uParser::parseExtInf(line), url));
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids"); // channel ids in order
        QTest::addColumn<QStringList>("urls");
        // The header carries an attribute here, so the format check must accept more than the bare
        // word.
        const QString head = QStringLiteral("#EXTM3U x-tvg-url=\"http://e/g.xml\"\n");
        QTest::newRow("title becomes id")
            << head + QStringLiteral("#EXTINF:-1,Show TV\nhttp://h/1.ts\n") << QStringList{QStringLiteral("Show TV")}
            << QStringList{QStringLiteral("http://h/1.ts")};
        // A waits for an address when B arrives and replaces it, so A yields no channel.
        QTest::newRow("second extinf describes the address")
            << head + QStringLiteral("#EXTINF:-1,A\n#EXTINF:-1,B\nhttp://h/b\n") << QStringList{QStringLiteral("B")}
            << QStringList{QStringLiteral("http://h/b")};
        // Other lines starting with # may stand between the pair without breaking it or being
        // taken for the address.
        QTest::newRow("vlcopt between pair lines")
            << head +
                   QStringLiteral("#EXTINF:-1 tvg-id=\"a.tr\",A\n#EXTVLCOPT:http-user-agent=X\n#EXTGRP:G\nhttp://h/a\n")
            << QStringList{QStringLiteral("a.tr")} << QStringList{QStringLiteral("http://h/a")};
        // The mark before the header, the carriage returns, the blank line and the spaces around
        // the second address must all disappear; a leftover would show up in the ids or addresses.
        QTest::newRow("crlf and bom")
            << QStringLiteral("\uFEFF#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://h/a\r\n\r\n#EXTINF:-1,B\r\n  http://h/b  \r\n")
            << QStringList{QStringLiteral("A"), QStringLiteral("B")}
            << QStringList{QStringLiteral("http://h/a"), QStringLiteral("http://h/b")};
        // Nothing describes the first address, so it is dropped. The last address ends without a
        // newline and must still be read.
        QTest::newRow("address without extinf skipped")
            << head + QStringLiteral("http://h/orphan\n#EXTINF:-1,A\nhttp://h/a") << QStringList{QStringLiteral("A")}
            << QStringList{QStringLiteral("http://h/a")};
        // Empty naming attributes count as absent: the title, then the address names the entry.
        QTest::newRow("empty tvg-id for all")
            << head + QStringLiteral("#EXTINF:-1 tvg-id=\"\",A\nu1\n#EXTINF:-1 tvg-id=\" \",B\nu2\n")
            << QStringList{QStringLiteral("A"), QStringLiteral("B")}
            << QStringList{QStringLiteral("u1"), QStringLiteral("u2")};
        QTest::newRow("empty tvg-id and tvg-name take the title")
            << head + QStringLiteral("#EXTINF:-1 tvg-id=\"\" tvg-name=\"\",Show TV\nu1\n")
            << QStringList{QStringLiteral("Show TV")} << QStringList{QStringLiteral("u1")};
        // With neither id, name nor title the id is derived from the address, so two nameless
        // entries with different addresses stay apart.
        QTest::newRow("nothing names it: the address does")
            << head + QStringLiteral(
                          "#EXTINF:-1 tvg-id=\"\" tvg-name=\"\"\nhttp://h/1\n#EXTINF:-1 tvg-id=\"\"\nhttp://h/2\n")
            << QStringList{Channel::stableId(QStringLiteral("http://h/1")),
                           Channel::stableId(QStringLiteral("http://h/2"))}
            << QStringList{QStringLiteral("http://h/1"), QStringLiteral("http://h/2")};
        // The header alone is a valid, empty playlist, unlike the empty text in invalidFormat,
        // which throws.
        QTest::newRow("no entries") << QStringLiteral("#EXTM3U") << QStringList{} << QStringList{};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, urls);
        const QList<Channel> channels = M3uParser::parse(text);
        QStringList gotIds;
        QStringList gotUrls;
        // Collected in order, so the comparison also catches channels that come out swapped,
        // missing or doubled.
        for (const Channel &c : channels) {
            gotIds << c.id;
            gotUrls << c.streamUrl;
        }
        QCOMPARE(gotIds, ids);
        QCOMPARE(gotUrls, urls);
    }

    void entryFields()
    {
        const auto channels = M3uParser::parse(
            QStringLiteral("#EXTM3U\n#EXTINF:-1 tvg-id=\"show.tr\" tvg-name=\"Show\" tvg-logo=\"http://l/s.png\" "
                           "group-title=\"Ulusal\" "
                           "catchup=\"default\" catchup-source=\"?utc={utc}\",Show TV HD\nhttp://h/show.ts\n"));
        QCOMPARE(channels.size(), 1);
        const Channel &c = channels.first();
        // The attribute wins over the title "Show TV HD" after the comma.
        QCOMPARE(c.name, QStringLiteral("Show"));
        QCOMPARE(c.logoUrl, QStringLiteral("http://l/s.png"));
        QCOMPARE(c.groupTitle, QStringLiteral("Ulusal"));
        // tvg-id also links the channel to its programme guide.
        QCOMPARE(c.epgChannelId, QStringLiteral("show.tr"));
        QVERIFY(c.hasCatchup);
        QCOMPARE(c.catchupSource, QStringLiteral("?utc={utc}"));
    }

    // Provider movie and series addresses become movies and series; everything else stays live.
    void vodAddresses_data()
    {
        QTest::addColumn<QString>("url");
        // 0 is live, 1 a movie and 2 a series.
        QTest::addColumn<int>("type");
        // -1 stands for a channel without a stream id, as the test reads the optional with
        // value_or(-1).
        QTest::addColumn<qint64>("streamId");
        QTest::addColumn<QString>("extension");
        QTest::newRow("movie") << QStringLiteral("http://h:8080/movie/user/pass/123.mkv") << 1 << qint64(123)
                               << QStringLiteral("mkv");
        // The query is not part of the file name: "77.mp4?token=1" gives the id 77 and the
        // extension mp4.
        QTest::newRow("series episode") << QStringLiteral("https://h/series/u/p/77.mp4?token=1") << 2 << qint64(77)
                                        << QStringLiteral("mp4");
        // The movie part need not come first in the path.
        QTest::newRow("behind a path prefix")
            << QStringLiteral("http://h/x/movie/u/p/9.ts") << 1 << qint64(9) << QStringLiteral("ts");
        // The address alone makes it a movie. An id that is not a number is left out, but the
        // extension is kept.
        QTest::newRow("non-numeric id") << QStringLiteral("http://h/movie/u/p/abc.mp4") << 1 << qint64(-1)
                                        << QStringLiteral("mp4");
        QTest::newRow("live path") << QStringLiteral("http://h/live/u/p/1.ts") << 0 << qint64(-1) << QString();
        QTest::newRow("plain xtream live") << QStringLiteral("http://h/u/p/1") << 0 << qint64(-1) << QString();
        // The file name has to end the path; with a further part behind it the channel stays live.
        QTest::newRow("movie word elsewhere")
            << QStringLiteral("http://h/movie/u/p/1.mp4/extra") << 0 << qint64(-1) << QString();
        // Without an extension the address does not count as a movie, though the rest of it fits.
        QTest::newRow("no extension") << QStringLiteral("http://h/movie/u/p/1") << 0 << qint64(-1) << QString();
        // Only the path is looked at, not the query.
        QTest::newRow("in the query only")
            << QStringLiteral("http://h/play?x=/movie/u/p/1.mp4") << 0 << qint64(-1) << QString();
        QTest::newRow("capital letters") << QStringLiteral("http://h/Movie/u/p/1.mp4") << 0 << qint64(-1) << QString();
    }

    void vodAddresses()
    {
        QFETCH(QString, url);
        QFETCH(qint64, streamId);
        QFETCH(QString, extension);
        const QList<Channel> channels = M3uParser::parse(
            QStringLiteral("#EXTM3U\n#EXTINF:-1 tvg-id=\"x\" group-title=\"Filmler\",Heat (1995)\n") + url);
        QCOMPARE(channels.size(), 1);
        const Channel &c = channels.first();
        // QTEST fetches the "type" column itself, which is why there is no QFETCH for it above.
        QTEST(c.streamType, "type");
        QCOMPARE(c.id, QStringLiteral("x"));
        QCOMPARE(c.streamUrl, url);
        QCOMPARE(c.streamId.value_or(-1), streamId);
        QCOMPARE(c.containerExtension.value_or(QString()), extension);
    }

    void invalidFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // The header has to be at the very start; not even an empty line may come before it.
        QTest::newRow("leading empty line") << QStringLiteral("\n#EXTM3U\n");
        QTest::newRow("html") << QStringLiteral("<html>#EXTM3U</html>");
        QTest::newRow("lower case") << QStringLiteral("#extm3u\n");
    }

    void invalidFormat()
    {
        QFETCH(QString, text);
        try {
            M3uParser::parse(text);
            // Reached only when no exception came; it ends the row as a failure. Exceptions other
            // than UserError are not caught here and fail the row as well.
            QFAIL("parsed");
        } catch (const UserError &e) {
            QCOMPARE(e.message(), QStringLiteral("Geçersiz M3U formatı"));
        }
    }

    void parseFromFile()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.m3u"));
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // \xC3\x87 are the two UTF-8 bytes of Ç, so the name comes out right only if the file is
        // decoded as UTF-8.
        f.write("#EXTM3U\r\n#EXTINF:-1,\xC3\x87ocuk\r\nhttp://h/1\r\n");
        // Closing writes out the buffered bytes before the parser opens the file by its path.
        f.close();
        const auto channels = await(M3uParser::parseFromFile(good));
        QCOMPARE(channels.size(), 1);
        QCOMPARE(channels.first().name, QStringLiteral("Çocuk"));

        const QString latin1 = dir.filePath(QStringLiteral("latin1.m3u"));
        QFile g(latin1);
        QVERIFY(g.open(QIODevice::WriteOnly));
        // A single \xC7 is Ç in Latin-1 but not valid UTF-8 before an "o". The file must be
        // refused instead of giving garbled names.
        g.write("#EXTM3U\n#EXTINF:-1,\xC7ocuk\nhttp://h/1\n");
        g.close();
        QVERIFY_THROWS_EXCEPTION(UserError, await(M3uParser::parseFromFile(latin1)));
        QVERIFY_THROWS_EXCEPTION(UserError,
                                 await(M3uParser::parseFromFile(dir.filePath(QStringLiteral("missing.m3u")))));

        const QString blank = dir.filePath(QStringLiteral("blank.m3u"));
        QFile h(blank);
        QVERIFY(h.open(QIODevice::WriteOnly));
        // The rule about a leading empty line must hold for files as well, with the same message
        // as for text.
        h.write("\n#EXTM3U\n");
        h.close();
        try {
            await(M3uParser::parseFromFile(blank));
            QFAIL("parsed");
        } catch (const UserError &e) {
            QCOMPARE(e.message(), QStringLiteral("Geçersiz M3U formatı"));
        }
    }
};

QTEST_GUILESS_MAIN(TestM3uParser)
#include "tst_m3u_parser.moc"
