// Downloading M3U lists: the plain-HTTP second chance, what counts as no list, body decoding.
#include "services/m3u_parser.h"
#include "services/net_fetch.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fake_xtream.h"
#include "support/quick_timings.h"

#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using test_support::await;
using test_support::FakeHttpServer;
using test_support::FakeResponse;
using test_support::Scheme;

namespace {

// A list as editors on Windows save it: byte-order mark, CR LF, player options between pairs.
const QByteArray kWindowsList = "\xEF\xBB\xBF#EXTM3U x-tvg-url=\"http://e/g.xml\"\r\n"
                                "#EXTINF:-1 tvg-id=\"show.tr\" group-title=\"Ulusal\",Show TV\r\n"
                                "#EXTVLCOPT:http-user-agent=Zenvio\r\n"
                                "http://s/show.ts\r\n"
                                "\r\n"
                                "#EXTINF:-1,\xC3\x87ocuk TV\r\n"
                                "http://s/cocuk.ts\r\n";

// The text the user sees when no address yields a list. The tests compare against it exactly, so a
// change of wording in the application has to be repeated here.
QString unreachable()
{
    return QStringLiteral("Sunucuya bağlanılamadı");
}

} // namespace

// Each test sets up its own server on the stack, so request counts start at zero and no reply
// leaks from one row to the next.
class TstM3uFetch : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once before the first test. The default TLS configuration is process-wide
    // and has to be in place before any https request is made.
    void initTestCase()
    {
        // The fake server's certificate is trusted for the https rows.
        QSslConfiguration::setDefaultConfiguration(test_support::TestTls::clientConfiguration());
        test_support::useQuickPatientTimings();
    }

    // The server speaks plain HTTP only, so the https attempt fails in the handshake and the list
    // must come from the http address. The result has to name the address that worked, not the one
    // that was asked for.
    void httpsFailureFallsBackToHttp()
    {
        FakeHttpServer server;
        server.setAccept(FakeHttpServer::Accept::PlainOnly);
        server.on(QStringLiteral("/list.m3u"), FakeResponse::text(kWindowsList, "audio/x-mpegurl"));
        const auto result = await(M3uParser::fetch(server.url(QStringLiteral("/list.m3u"), Scheme::Https).toString()));
        QCOMPARE(result.url, server.url(QStringLiteral("/list.m3u"), Scheme::Http).toString());
        // Two entries survive the byte-order mark, the CR LF line ends, the blank line and the
        // player option between the first #EXTINF and its address.
        QCOMPARE(result.channels.size(), 2);
        QCOMPARE(result.channels.at(0).id, QStringLiteral("show.tr"));
        QCOMPARE(result.channels.at(0).streamUrl, QStringLiteral("http://s/show.ts"));
        QCOMPARE(result.channels.at(1).name, QStringLiteral("Çocuk TV"));
        // A lower bound, because more than one failed TLS connection is acceptable here.
        QVERIFY(server.refusedConnections() >= 1);
        // Exactly one: a failed handshake ends before any path is sent, so only the plain request
        // is counted.
        QCOMPARE(server.requestCount(QStringLiteral("/list.m3u")), 1);
    }

    // The counterpart of the fallback test: when https answers, the address must stay as given and
    // the traffic must be encrypted.
    void workingHttpsIsKept()
    {
        FakeHttpServer server;
        server.on(QStringLiteral("/list.m3u"), FakeResponse::text(kWindowsList));
        const QString url = server.url(QStringLiteral("/list.m3u"), Scheme::Https).toString();
        const auto result = await(M3uParser::fetch(url));
        QCOMPARE(result.url, url);
        QCOMPARE(result.channels.size(), 2);
        QVERIFY(server.requests().first().secure);
        // parseFromUrl() hands back only the channels, so it is held against what fetch() found at
        // the same address.
        const QList<Channel> channels = await(M3uParser::parseFromUrl(url));
        QCOMPARE(channels, result.channels);
    }

    // Whatever goes wrong at every address, the user hears the same thing.
    void noUsableListIsUnreachable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // The body opens like a real list in both status rows, so it is the status that has to
        // rule the answer out.
        QTest::newRow("404 on both") << QStringLiteral("/list.m3u") << QByteArray("#EXTM3U\n") << 404;
        QTest::newRow("500 on both") << QStringLiteral("/list.m3u") << QByteArray("#EXTM3U\n") << 500;
        QTest::newRow("not an M3U list") << QStringLiteral("/list.m3u") << QByteArray("<html>login</html>") << 200;
        // 0xC7 opens a two-byte UTF-8 sequence, but the "o" after it is no continuation byte. As
        // the reply names UTF-8, there is no quiet switch to Latin-1 as in latin1WithoutCharset().
        QTest::newRow("declared UTF-8 but is not")
            << QStringLiteral("/bad-charset") << QByteArray("#EXTM3U\n#EXTINF:-1,\xC7ocuk\nhttp://s/1\n") << 200;
    }

    void noUsableListIsUnreachable()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        FakeHttpServer server;
        server.on(path, FakeResponse::text(body, "text/plain; charset=utf-8", status));
        try {
            await(M3uParser::fetch(server.url(path, Scheme::Https).toString()));
            QFAIL("fetched");
        } catch (const UserError &e) {
            QCOMPARE(e.message(), unreachable());
        }
        // Both the https address and its plain twin were asked.
        QCOMPARE(server.requestCount(path), 2);
    }

    void refusedAndForeignSchemesAreUnreachable_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("refused https") << test_support::closedOrigin(Scheme::Https) + QStringLiteral("/list.m3u");
        // The %1 is filled in by the test, which alone knows the path of its temporary file.
        QTest::newRow("local file") << QStringLiteral("file://%1");
        // Unescaped, this is a complete one-channel list, so the scheme is the only ground for
        // turning it down.
        QTest::newRow("data") << QStringLiteral("data:audio/x-mpegurl,%23EXTM3U%0A%23EXTINF:-1,A%0Ahttp://s/a");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/list.m3u");
    }

    void refusedAndForeignSchemesAreUnreachable()
    {
        QFETCH(QString, address);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.m3u"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kWindowsList); // a perfectly good list that must not be read through an address
        // Closing flushes the list to disk, so the file row cannot fail merely because the file is
        // still empty.
        f.close();
        try {
            // arg() is called only where %1 occurs. Escapes in the data row such as %23 look like
            // place markers to QString::arg(), which would write the path into the middle of that
            // address.
            await(M3uParser::fetch(address.contains(QLatin1String("%1")) ? address.arg(path) : address));
            QFAIL("fetched");
        } catch (const UserError &e) {
            QCOMPARE(e.message(), unreachable());
        }
    }

    // Servers rarely name a charset; UTF-8 lists must keep their letters, Latin-1 ones too.
    void bodiesWithoutCharsetAreDecoded_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("UTF-8 as text/html")
            << QByteArray("#EXTM3U\n#EXTINF:-1,\xC3\x87ocuk \xC5\x9F\xC3\xBC\nhttp://s/1\n") << QByteArray("text/html");
        QTest::newRow("UTF-8 without type")
            << QByteArray("#EXTM3U\n#EXTINF:-1,\xC3\x87ocuk \xC5\x9F\xC3\xBC\nhttp://s/1\n") << QByteArray();
        // 0xFE is "ş" in ISO-8859-9 but "þ" in Latin-1, so this row passes only if the named
        // charset is used.
        QTest::newRow("Latin-5 named") << QByteArray("#EXTM3U\n#EXTINF:-1,\xC7ocuk \xFE\xFC\nhttp://s/1\n")
                                       << QByteArray("audio/x-mpegurl; charset=ISO-8859-9");
    }

    void bodiesWithoutCharsetAreDecoded()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        FakeHttpServer server;
        FakeResponse r = FakeResponse::withStatus(200, body);
        // An empty type means the test adds no Content-Type header at all, which differs from
        // sending one with an empty value.
        if (!contentType.isEmpty())
            r.header("Content-Type", contentType);
        server.on(QStringLiteral("/list.m3u"), r);
        const auto channels = await(M3uParser::parseFromUrl(server.url(QStringLiteral("/list.m3u")).toString()));
        QCOMPARE(channels.size(), 1);
        // The same name is expected from every row, whichever bytes carried it.
        QCOMPARE(channels.first().name, QStringLiteral("Çocuk şü"));
    }

    // Without a named charset, bytes that are not valid UTF-8 are read as Latin-1. Here 0xC7
    // followed by "o" breaks UTF-8, and 0xF6 never occurs in it, so they must come out as "Ç" and
    // "ö".
    void latin1WithoutCharset()
    {
        FakeHttpServer server;
        server.on(QStringLiteral("/list.m3u"),
                  FakeResponse::withStatus(200, "#EXTM3U\n#EXTINF:-1,\xC7ocuk G\xF6r\nhttp://s/1\n"));
        const auto channels = await(M3uParser::parseFromUrl(server.url(QStringLiteral("/list.m3u")).toString()));
        QCOMPARE(channels.size(), 1);
        QCOMPARE(channels.first().name, QStringLiteral("Çocuk Gör"));
    }
};

// Runs the tests under a QCoreApplication, which gives the network code an event loop without
// needing a display. The moc include below is needed because the Q_OBJECT class lives in this
// source file.
QTEST_GUILESS_MAIN(TstM3uFetch)
#include "tst_m3u_fetch.moc"
