// The routing service against a real authenticating HTTP proxy (Debian's tinyproxy).
#include "models/vpn_config.h"
#include "services/vpn_service.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fetch.h"
#include "support/temp_store.h"
#include "support/test_proxies.h"

#include <QNetworkAccessManager>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace test_support;

// Lets the result type serve as a test data column; the macro has to stand at global scope.
Q_DECLARE_METATYPE(VpnCheckResult)

// Readable failures.
char *toString(const VpnCheckResult &r)
{
    // QCOMPARE takes ownership of the returned array. The three strings go in through one arg()
    // call, so a percent sign inside one of them is not taken for a placeholder.
    return QTest::toString(u"{ok=%1 ip=%2 country=%3 error=%4}"_s.arg(r.ok).arg(r.ip, r.country, r.error));
}

namespace {

// The options hold pointers into the store, so the tests declare the TempStore before the
// VpnService and it outlives the service.
VpnService::Options optionsFor(TempStore &store, const QUrl &traceUrl)
{
    VpnService::Options options;
    options.store = &store.db();
    options.secrets = &store.secrets();
    options.panelHost = u"panel.example.com"_s;
    options.traceUrl = traceUrl;
    options.tls = TestTls::clientConfiguration();
    options.dataDir = store.dir();
    options.checkConnectTimeout = 3s;
    options.checkPhaseTimeout = 3s;
    return options;
}

// The fake servers by the names the proxies resolve through LoopbackNames.
QUrl named(const FakeHttpServer &server, const QString &host, const QString &path, Scheme scheme)
{
    QUrl url = server.url(path, scheme);
    url.setHost(host);
    return url;
}

// The check is expected to pick out the ip and loc lines and ignore the others.
const QByteArray kTrace = "fl=123f45\nh=cloudflare.com\nip=203.0.113.7\nts=1700000000.1\nloc=TR\nwarp=off\n";

} // namespace

// Each test row builds its own servers, store and service, so rows do not affect one another. The
// proxy tests compare three witnesses: what the client got, which names LoopbackNames saw and how
// many requests reached the target. Together they show whether traffic took the route, not just
// whether it succeeded.
class TestVpnRouting : public QObject
{
    Q_OBJECT

private slots:
    // Every request of the process follows the route through Qt's application proxy factory,
    // and the proxy's 407 is answered with the route's credentials.
    void ordinaryRequestThroughTheProxy_data()
    {
        // proxyUser is the account the proxy demands, and empty means an open proxy. user and pass
        // are what the route is given.
        QTest::addColumn<QByteArray>("proxyUser");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::newRow("right credentials")
            << QByteArray("alice") << u"alice"_s << u"s3cret"_s << QNetworkReply::NoError;
        QTest::newRow("open proxy, no credentials") << QByteArray() << QString() << QString() << QNetworkReply::NoError;
        QTest::newRow("no credentials: 407")
            << QByteArray("alice") << QString() << QString() << QNetworkReply::ProxyAuthenticationRequiredError;
        // tinyproxy answers rejected credentials with 401 rather than 407.
        QTest::newRow("wrong password") << QByteArray("alice") << u"alice"_s << u"wrong"_s
                                        << QNetworkReply::AuthenticationRequiredError;
    }

    void ordinaryRequestThroughTheProxy()
    {
        QFETCH(QByteArray, proxyUser);
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QNetworkReply::NetworkError, error);
        const bool served = error == QNetworkReply::NoError;
        LoopbackNames names;
        // The password matters only in rows where proxyUser is set.
        TinyProxy proxy({proxyUser, "s3cret", names.port()});
        FakeHttpServer target;
        target.on(u"/hello"_s, FakeResponse::text("hello through the proxy"));
        TempStore store;
        // The trace URL stays empty because this test does not call check().
        VpnService vpn(optionsFor(store, {}));
        vpn.installProxyFactory();
        // Connecting in HTTP mode succeeds in all four rows, even with a wrong password. Bad
        // credentials come to light with the first request.
        QVERIFY(await(vpn.connect(VpnConfig{VpnMode::http, u"127.0.0.1"_s, proxy.port(), user, pass, {}})));
        QCOMPARE(vpn.state(), VpnState::connected);
        QCOMPARE(vpn.mpvProxy(), user.isEmpty() ? u"http://127.0.0.1:%1"_s.arg(proxy.port())
                                                : u"http://alice:%1@127.0.0.1:%2"_s.arg(pass).arg(proxy.port()));

        // No proxy is set on the manager, so it asks the application factory that the service
        // installed.
        QNetworkAccessManager network;
        const QUrl url = named(target, u"target.test"_s, u"/hello"_s, Scheme::Http);
        const Fetched got = fetch(network, url);
        if (served) {
            QCOMPARE(got.error, QNetworkReply::NoError);
            QCOMPARE(got.body, QByteArray("hello through the proxy"));
            QCOMPARE(target.requestCount(u"/hello"_s), 1);
        } else {
            QCOMPARE(got.error, error);
            // A refused request must not reach the target on any path, so this counts them all.
            QCOMPARE(target.requestCount(), 0);
        }
        // It really went by tinyproxy, which alone hands requests to LoopbackNames.
        QCOMPARE(names.seen(), served ? QStringList{u"GET target.test:%1"_s.arg(target.port())} : QStringList());

        // Back to direct: the same request now fails to resolve "target.test" itself.
        QVERIFY(await(vpn.connect(VpnConfig{})));
        // The failure also proves that the earlier success depended on the proxy to resolve the
        // name.
        QCOMPARE(fetch(network, url).error, QNetworkReply::HostNotFoundError);
    }

    void checkThroughTheProxy_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<int>("traceStatus");
        QTest::addColumn<QByteArray>("traceBody");
        QTest::addColumn<VpnCheckResult>("expected");
        QTest::newRow("address and country")
            << u"alice"_s << u"s3cret"_s << 200 << kTrace << VpnCheckResult{true, u"203.0.113.7"_s, u"TR"_s, {}};
        // The spaces around the address must be trimmed, and a missing loc line leaves the country
        // empty without failing the check.
        QTest::newRow("no country line") << u"alice"_s << u"s3cret"_s << 200 << QByteArray("ip= 2001:db8::7 \nts=1\n")
                                         << VpnCheckResult{true, u"2001:db8::7"_s, QString(), {}};
        // The tunnel itself works in this row; the 503 arrives inside it, from the trace server.
        QTest::newRow("trace endpoint fails")
            << u"alice"_s << u"s3cret"_s << 503 << QByteArray("busy") << VpnCheckResult{false, {}, {}, u"HTTP 503"_s};
        QTest::newRow("proxy demands credentials: 407")
            << QString() << QString() << 200 << kTrace
            << VpnCheckResult{false, {}, {}, u"Kullanıcı adı veya şifre hatalı"_s};
        // tinyproxy refuses the tunnel with 401, which Qt reports without its status.
        QTest::newRow("proxy refuses the tunnel")
            << u"alice"_s << u"wrong"_s << 200 << kTrace
            << VpnCheckResult{false, {}, {}, u"Error communicating with HTTP proxy"_s};
    }

    void checkThroughTheProxy()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(int, traceStatus);
        QFETCH(QByteArray, traceBody);
        QFETCH(VpnCheckResult, expected);
        LoopbackNames names;
        // The proxy demands the same account in every row, and the rows vary what the route sends.
        TinyProxy proxy({"alice", "s3cret", names.port()});
        FakeHttpServer trace;
        // The server takes TLS only, so a check that fell back to plain HTTP could not pass.
        trace.setAccept(FakeHttpServer::Accept::TlsOnly);
        trace.on(u"/cdn-cgi/trace"_s, FakeResponse::text(traceBody, "text/plain", traceStatus));
        TempStore store;
        VpnService vpn(optionsFor(store, named(trace, u"trace.test"_s, u"/cdn-cgi/trace"_s, Scheme::Https)));
        vpn.installProxyFactory();
        QVERIFY(await(vpn.connect(VpnConfig{VpnMode::http, u"127.0.0.1"_s, proxy.port(), user, pass, {}})));

        QCOMPARE(await(vpn.check()), expected);
        // The password alone decides whether the tunnel opens, so the 503 row counts as tunnelled
        // and its request must still reach the server.
        const bool tunnelled = pass == u"s3cret"_s;
        // An HTTPS check reaches the proxy as a CONNECT to host and port, not as a GET.
        QCOMPARE(names.seen(), tunnelled ? QStringList{u"CONNECT trace.test:%1"_s.arg(trace.port())} : QStringList());
        QCOMPARE(trace.requestCount(u"/cdn-cgi/trace"_s), tunnelled ? 1 : 0);
        if (tunnelled)
            QVERIFY(trace.requests().first().secure);
    }

    // Without a route the test goes direct; its failures carry their own messages.
    void checkFailures_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing listens") << u"refused"_s << u"Sunucuya ulaşılamadı"_s;
        QTest::newRow("no answer") << u"stalled"_s << u"Bağlantı zaman aşımına uğradı"_s;
        QTest::newRow("proxy gone") << u"proxy gone"_s << u"Sunucuya ulaşılamadı"_s;
        QTest::newRow("proxy gone, plain http") << u"proxy gone http"_s << u"Sunucuya ulaşılamadı"_s;
    }

    void checkFailures()
    {
        QFETCH(QString, route);
        QFETCH(QString, error);
        FakeHttpServer trace;
        // The server accepts the request and then withholds its answer, which the "no answer" row
        // runs into.
        trace.on(u"/cdn-cgi/trace"_s, FakeResponse::stalled());
        // This address stands for "proxy gone", where the dead proxy is met before the name would
        // matter. The other routes change one part of it.
        QUrl url = named(trace, u"trace.test"_s, u"/cdn-cgi/trace"_s, Scheme::Https);
        // A port without a listener refuses at once, while the loopback address in the next branch
        // reaches the stalled server. The plain http branch makes the client send the proxy an
        // ordinary request instead of a CONNECT.
        if (route == u"refused"_s)
            url = QUrl(u"https://127.0.0.1:%1/cdn-cgi/trace"_s.arg(freeLocalPort()));
        else if (route == u"stalled"_s)
            url.setHost(u"127.0.0.1"_s);
        else if (route == u"proxy gone http"_s)
            url.setScheme(u"http"_s);
        TempStore store;
        auto options = optionsFor(store, url);
        // Short limits let the stalled row end quickly.
        options.checkConnectTimeout = 400ms;
        options.checkPhaseTimeout = 400ms;
        VpnService vpn(options);
        vpn.installProxyFactory();
        // Matches both "proxy gone" rows. Connecting succeeds although nobody listens on the port,
        // so the failure has to come from check(). The other two rows stay without a route.
        if (route.startsWith(u"proxy gone"_s))
            QVERIFY(await(vpn.connect(VpnConfig{VpnMode::http, u"127.0.0.1"_s, freeLocalPort(), {}, {}, {}})));

        const VpnCheckResult result = await(vpn.check());
        // The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        QCOMPARE(result, (VpnCheckResult{false, {}, {}, error}));
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestVpnRouting)
#include "tst_vpn_routing.moc"
