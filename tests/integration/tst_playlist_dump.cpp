// The playlist_dump tool, run as users run it: M3U files and links, Xtream stream lists, and the
// parser's own message with a failing exit on input the app would refuse.
#include "models/channel.h"
#include "services/xtream_lists.h"
#include "support/fake_http_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using test_support::FakeHttpServer;
using test_support::FakeResponse;

namespace {

// Longest wait for one run of the tool. When it runs out, dump() returns a Run with its defaults
// still in place.
constexpr int kRunTimeoutMs = 20000;

// The second entry has no tvg-id and the first has no logo, so each test looks only at the
// attributes an entry carries. The "Ç" shows that UTF-8 survives the way through the tool's
// output.
const QByteArray kList = "#EXTM3U\n"
                         "#EXTINF:-1 tvg-id=\"haber.tr\" group-title=\"Haber\",Haber TV\n"
                         "http://s/haber.ts\n"
                         "#EXTINF:-1 tvg-logo=\"http://s/c.png\" group-title=\"Çocuk\",Çocuk TV\n"
                         "http://s/cocuk.ts\n";

// What one run left behind. An exit code of -1 means the tool did not start or did not end in
// time; the tests expect 0, 1 or 2, so such a run fails their first check.
struct Run
{
    int exitCode = -1;
    QList<Channel> records;
    QString errors;
};

} // namespace

class TestPlaylistDump : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void printsM3uFromFileAndLink_data();
    void printsM3uFromFileAndLink();
    void printsXtreamLists_data();
    void printsXtreamLists();
    void refusesWhatTheParserRefuses_data();
    void refusesWhatTheParserRefuses();

private:
    // Writes a file into the test's temporary directory and returns its path. A second call with
    // the same name replaces the contents, as the Xtream rows do with streams.json. It ends in
    // qFatal because QVERIFY cannot be used in a function that returns a value.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Runs the tool with the event loop going (a link's server lives in this process).
    Run dump(const QStringList &arguments)
    {
        QProcess process;
        // The spy is connected before the start, so the end of a very short run is recorded as
        // well.
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(m_tool, arguments);
        Run run;
        // finished.wait() spins the event loop, which lets m_server answer the tool's request. A
        // blocking waitForFinished() would leave the link row stuck until its timeout.
        if (!process.waitForStarted() || !finished.wait(kRunTimeoutMs))
            return run;
        run.exitCode = process.exitCode();
        run.errors = QString::fromUtf8(process.readAllStandardError());
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        // The tool prints one JSON record per line. Two records ending in newlines split into
        // three pieces, and the empty last one must not become a Channel.
        for (const QByteArray &line : lines) {
            if (!line.isEmpty())
                run.records.append(Channel::fromJson(line));
        }
        return run;
    }

    QTemporaryDir m_dir;
    QString m_tool;
    FakeHttpServer m_server;
};

void TestPlaylistDump::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // With the variable unset the path becomes "/bin/playlist_dump"; the check below then ends the
    // whole test run and prints the path it tried.
    m_tool = qEnvironmentVariable("ZENVIO_BUILD_DIR") + QStringLiteral("/bin/playlist_dump");
    QVERIFY2(QFile::exists(m_tool), qPrintable(m_tool));
    // The link serves the same bytes that the file row writes, so both rows can share one set of
    // expectations.
    m_server.on(QStringLiteral("/list.m3u"), FakeResponse::text(kList, "audio/x-mpegurl"));
}

void TestPlaylistDump::printsM3uFromFileAndLink_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("file") << false;
    QTest::newRow("link") << true;
}

void TestPlaylistDump::printsM3uFromFileAndLink()
{
    QFETCH(bool, link);
    const QString input =
        link ? m_server.url(QStringLiteral("/list.m3u")).toString() : write(QStringLiteral("list.m3u"), kList);
    const Run run = dump({input});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(run.records.size(), 2);
    QCOMPARE(run.records[0].id, QStringLiteral("haber.tr"));
    QCOMPARE(run.records[0].name, QStringLiteral("Haber TV"));
    // Comparing with a filled optional also requires that the group is present, which comparing
    // the bare text would not state.
    QCOMPARE(run.records[0].groupTitle, std::optional<QString>(QStringLiteral("Haber")));
    QCOMPARE(run.records[1].name, QStringLiteral("Çocuk TV"));
    QCOMPARE(run.records[1].streamUrl, QStringLiteral("http://s/cocuk.ts"));
    QCOMPARE(run.records[1].logoUrl, std::optional<QString>(QStringLiteral("http://s/c.png")));
}

void TestPlaylistDump::printsXtreamLists_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("url");
    // Expected address: base, "live", user name, password, then the stream id with ".ts", here
    // 7.ts.
    QTest::newRow("live") << QStringLiteral("--xtream-live")
                          << QByteArray(R"([{"stream_id":7,"name":"Spor","category_id":"3"}])")
                          << QStringLiteral("http://x.test/live/u/p/7.ts");
    // A movie takes its ending from container_extension: id 9 with "mkv" gives 9.mkv under
    // "movie".
    QTest::newRow("movies") << QStringLiteral("--xtream-vod")
                            << QByteArray(R"([{"stream_id":9,"name":"Film","category_id":"3",)"
                                          R"("container_extension":"mkv"}])")
                            << QStringLiteral("http://x.test/movie/u/p/9.mkv");
}

void TestPlaylistDump::printsXtreamLists()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, body);
    QFETCH(QString, url);
    // Both rows carry category_id "3", so this single category must appear as the group title by
    // name and not as "3".
    const QString categories =
        write(QStringLiteral("categories.json"), R"([{"category_id":"3","category_name":"Spor ve Film"}])");
    const Run run =
        dump({option, write(QStringLiteral("streams.json"), body), QStringLiteral("--categories"), categories,
              QStringLiteral("--base"), QStringLiteral("http://x.test"), QStringLiteral("--username"),
              QStringLiteral("u"), QStringLiteral("--password"), QStringLiteral("p")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(run.records.size(), 1);
    QCOMPARE(run.records[0].streamUrl, url);
    QCOMPARE(run.records[0].groupTitle, std::optional<QString>(QStringLiteral("Spor ve Film")));
}

void TestPlaylistDump::refusesWhatTheParserRefuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");
    // Data functions run after initTestCase(), so the temporary directory has been checked by the
    // time the rows write their files into it.
    QTest::newRow("not an M3U") << QStringList{write(QStringLiteral("bad.m3u"), "<html>login</html>\n")}
                                << QStringLiteral("Geçersiz M3U formatı") << 1;
    // This file is deliberately never written; the message has to name it.
    QTest::newRow("missing file") << QStringList{QDir(m_dir.path()).filePath(QStringLiteral("none.m3u"))}
                                  << QStringLiteral("none.m3u") << 1;
    QTest::newRow("not JSON") << QStringList{QStringLiteral("--xtream-live"),
                                             write(QStringLiteral("bad.json"), "{ not json")}
                              << xtream::invalidJsonMessage() << 1;
    // A wrong command line exits with 2, whereas refused input exits with 1. Neither file exists,
    // yet the code is 2, so the argument count is judged before the inputs are opened.
    QTest::newRow("two inputs") << QStringList{QStringLiteral("a.m3u"), QStringLiteral("b.m3u")}
                                << QStringLiteral("playlist_dump") << 2;
}

void TestPlaylistDump::refusesWhatTheParserRefuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    const Run run = dump(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Refused input must leave standard output without records, so that a caller reading it never
    // takes a partial list for a result.
    QVERIFY(run.records.isEmpty());
    QVERIFY(!run.errors.trimmed().isEmpty());
    // Only containment is checked, since the tool may put other text around the parser's message.
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
}

QTEST_GUILESS_MAIN(TestPlaylistDump)
#include "tst_playlist_dump.moc"
