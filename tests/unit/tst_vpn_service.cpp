#include "models/vpn_config.h"
#include "services/secret_box.h"
#include "services/store_keys.h"
#include "services/vpn_service.h"
#include "support/await.h"
#include "support/temp_store.h"
#include "utils/user_error.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using test_support::await;
using test_support::TempStore;

Q_DECLARE_METATYPE(VpnConfig)

namespace {

VpnService::Options optionsFor(TempStore &store)
{
    VpnService::Options options;
    options.store = &store.db();
    options.secrets = &store.secrets();
    options.panelHost = u"Panel.Example.com"_s;
    options.traceUrl = QUrl(u"https://trace.test/cdn-cgi/trace"_s);
    options.dataDir = store.dir();
    options.enginePath = store.dir() + u"/no_such_engine"_s;
    options.resolveTimeout = std::chrono::milliseconds(1500);
    return options;
}

VpnConfig httpRoute(const QString &user, const QString &pass)
{
    return VpnConfig{VpnMode::http, u"proxy.example.net"_s, 3128, user, pass, {}};
}

} // namespace

class TestVpnService : public QObject
{
    Q_OBJECT

private slots:
    void findProxy_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        const QString bare = u"PROXY proxy.example.net:3128"_s;
        QTest::newRow("plain credentials") << u"alice"_s << u"s3cret"_s << u"http://cdn.example.org/a.ts"_s
                                           << u"PROXY alice:s3cret@proxy.example.net:3128"_s;
        QTest::newRow("https target") << u"alice"_s << u"s3cret"_s << u"https://cdn.example.org/"_s
                                      << u"PROXY alice:s3cret@proxy.example.net:3128"_s;
        QTest::newRow("no user") << QString() << QString() << u"http://cdn.example.org/"_s << bare;
        QTest::newRow("colon in the user") << u"dom:alice"_s << u"pw"_s << u"http://cdn.example.org/"_s << bare;
        QTest::newRow("at in the user") << u"alice@corp"_s << u"pw"_s << u"http://cdn.example.org/"_s << bare;
        QTest::newRow("at in the password") << u"alice"_s << u"p@ss"_s << u"http://cdn.example.org/"_s << bare;
        QTest::newRow("localhost direct") << u"alice"_s << u"pw"_s << u"http://localhost:8080/x"_s << u"DIRECT"_s;
        QTest::newRow("loopback direct") << u"alice"_s << u"pw"_s << u"http://127.0.0.1:9/x"_s << u"DIRECT"_s;
        QTest::newRow("panel direct, any case")
            << u"alice"_s << u"pw"_s << u"https://PANEL.example.com/zenviopanel/"_s << u"DIRECT"_s;
        QTest::newRow("panel's neighbour proxied")
            << QString() << QString() << u"https://cdn.panel.example.com/"_s << bare;
    }

    void findProxy()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        TempStore store;
        VpnService vpn(optionsFor(store));
        QCOMPARE(vpn.findProxy(QUrl(url)), u"DIRECT"_s); // no route yet
        QVERIFY(await(vpn.connect(httpRoute(user, pass))));
        QCOMPARE(vpn.findProxy(QUrl(url)), expected);

        // Qt's proxy object carries the same decision, with the credentials for the proxy's 407.
        const QNetworkProxy proxy = vpn.proxyFor(QUrl(url));
        if (expected == u"DIRECT"_s) {
            QCOMPARE(proxy.type(), QNetworkProxy::NoProxy);
        } else {
            QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
            QCOMPARE(proxy.hostName(), u"proxy.example.net"_s);
            QCOMPARE(proxy.port(), quint16(3128));
            QCOMPARE(proxy.user(), user);
            QCOMPARE(proxy.password(), pass);
        }
    }

    void applicationFactoryAsksTheService()
    {
        TempStore store;
        VpnService vpn(optionsFor(store));
        vpn.installProxyFactory();
        QVERIFY(await(vpn.connect(httpRoute(u"alice"_s, u"pw"_s))));
        const auto routed = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(u"http://cdn.example.org/"_s)));
        QCOMPARE(routed.value(0).type(), QNetworkProxy::HttpProxy);
        QCOMPARE(routed.value(0).port(), quint16(3128));
        const auto panel =
            QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(u"https://panel.example.com/"_s)));
        QCOMPARE(panel.value(0).type(), QNetworkProxy::NoProxy);
        // Plain sockets of the process are not HTTP requests and stay direct.
        const auto socket = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(u"cdn.example.org"_s, 443));
        QCOMPARE(socket.value(0).type(), QNetworkProxy::NoProxy);

        vpn.disconnect();
        const auto direct = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(u"http://cdn.example.org/"_s)));
        QCOMPARE(direct.value(0).type(), QNetworkProxy::NoProxy);
    }

    void mpvProxy_data()
    {
        QTest::addColumn<bool>("route");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no route") << false << QString() << QString() << QString();
        QTest::newRow("no credentials") << true << QString() << QString() << u"http://proxy.example.net:3128"_s;
        QTest::newRow("plain") << true << u"alice"_s << u"pw"_s << u"http://alice:pw@proxy.example.net:3128"_s;
        QTest::newRow("reserved characters") << true << u"alice@corp"_s << u"p@ss:w/rd %"_s
                                             << u"http://alice%40corp:p%40ss%3Aw%2Frd%20%25@proxy.example.net:3128"_s;
        QTest::newRow("non-ASCII") << true << u"çağrı"_s << u"ş"_s
                                   << u"http://%C3%A7a%C4%9Fr%C4%B1:%C5%9F@proxy.example.net:3128"_s;
    }

    void mpvProxy()
    {
        QFETCH(bool, route);
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, expected);
        TempStore store;
        VpnService vpn(optionsFor(store));
        if (route)
            QVERIFY(await(vpn.connect(httpRoute(user, pass))));
        QCOMPARE(vpn.mpvProxy(), expected);
        if (!user.isEmpty()) {
            // What mpv decodes is what the user typed.
            const QUrl parsed(vpn.mpvProxy());
            QCOMPARE(parsed.userName(), user);
            QCOMPARE(parsed.password(), pass);
        }
    }

    void storedConfigReading_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<VpnConfig>("expected");
        QTest::newRow("missing") << QString() << VpnConfig{};
        QTest::newRow("complete")
            << uR"({"mode":"socks5","host":"10.0.0.5","port":1080,"user":"u","pass":"p","wg":""})"_s
            << VpnConfig{VpnMode::socks5, u"10.0.0.5"_s, 1080, u"u"_s, u"p"_s, {}};
        QTest::newRow("unknown mode reads as off, fields kept")
            << uR"({"mode":"openvpn","host":"h","port":8080})"_s << VpnConfig{VpnMode::off, u"h"_s, 8080, {}, {}, {}};
        QTest::newRow("fractional port") << uR"({"mode":"http","host":"h","port":3128.9})"_s
                                         << VpnConfig{VpnMode::http, u"h"_s, 3128, {}, {}, {}};
        QTest::newRow("texts from other values") << uR"({"mode":"http","host":12,"user":true,"port":null})"_s
                                                 << VpnConfig{VpnMode::http, u"12"_s, 0, u"true"_s, {}, {}};
        QTest::newRow("corrupt JSON") << u"{\"mode\":\"http\",\"host\":"_s << VpnConfig{};
        QTest::newRow("not an object") << u"[1,2]"_s << VpnConfig{};
        QTest::newRow("port as text") << uR"({"mode":"http","host":"h","port":"80"})"_s << VpnConfig{};
        QTest::newRow("damaged secret") << uR"({"mode":"http","host":"h","port":80,"pass":"zsb1:AAAA"})"_s
                                        << VpnConfig{};
    }

    void storedConfigReading()
    {
        QFETCH(QString, stored);
        QFETCH(VpnConfig, expected);
        TempStore store;
        if (!stored.isNull())
            await(store.db().setString(StoreKeys::vpnConfig, stored));
        VpnService vpn(optionsFor(store));
        QCOMPARE(vpn.config(), expected);
    }

    void secretsAreSealedAtRest()
    {
        TempStore store;
        const QString wg = u"[Interface]\nPrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\n[Peer]\n"_s;
        const VpnConfig config{VpnMode::wireguard, u"h"_s, 51820, u"alice"_s, u"hunter2"_s, wg};
        {
            VpnService vpn(optionsFor(store));
            await(vpn.save(config));
        }
        const QString raw = store.db().getString(StoreKeys::vpnConfig).value_or(QString());
        const QString head =
            u"{\"mode\":\"wireguard\",\"host\":\"h\",\"port\":51820,\"user\":\"alice\",\"pass\":\"zsb1:"_s;
        QVERIFY(raw.startsWith(head));
        QVERIFY(!raw.contains(u"hunter2"_s));
        QVERIFY(!raw.contains(u"PrivateKey"_s));

        store.reopen();
        VpnService reopened(optionsFor(store));
        QCOMPARE(reopened.config(), config);
    }

    void clearSecretsStoredEarlierStillRead()
    {
        TempStore store;
        await(
            store.db().setString(StoreKeys::vpnConfig,
                                 uR"({"mode":"http","host":"h","port":8080,"user":"u","pass":"old-clear","wg":""})"_s));
        VpnService vpn(optionsFor(store));
        QCOMPARE(vpn.config().pass, u"old-clear"_s);
    }

    void resolveEndpoint_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name to IPv4") << u"[Peer]\nEndpoint = localhost:51820\nAllowedIPs = 0.0.0.0/0"_s
                                      << u"[Peer]\nEndpoint = 127.0.0.1:51820\nAllowedIPs = 0.0.0.0/0"_s;
        QTest::newRow("any case, trailing blanks dropped")
            << u"  endpoint=LOCALHOST:1 \t\nx"_s << u"  endpoint=127.0.0.1:1\nx"_s;
        QTest::newRow("IPv4 kept") << u"Endpoint = 203.0.113.9:51820"_s << u"Endpoint = 203.0.113.9:51820"_s;
        QTest::newRow("bracketed IPv6 kept")
            << u"Endpoint = [2001:db8::1]:51820\n"_s << u"Endpoint = [2001:db8::1]:51820\n"_s;
        QTest::newRow("other lines untouched") << u"# Endpoint = localhost:1\nEndpointX = localhost:2\n"_s
                                               << u"# Endpoint = localhost:1\nEndpointX = localhost:2\n"_s;
    }

    void resolveEndpoint()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        TempStore store;
        VpnService vpn(optionsFor(store));
        QCOMPARE(await(vpn.resolveEndpoint(input)), expected);
    }

    void unresolvableEndpointFails()
    {
        TempStore store;
        VpnService vpn(optionsFor(store));
        try {
            await(vpn.resolveEndpoint(u"[Peer]\nEndpoint = nowhere.invalid:51820\n"_s));
            QFAIL("an unresolvable endpoint was accepted");
        } catch (const UserError &e) {
            QCOMPARE(e.message(), u"nowhere.invalid adresi çözülemedi"_s);
        }
    }

    void resolveKeepsLiterals()
    {
        TempStore store;
        VpnService vpn(optionsFor(store));
        QCOMPARE(await(vpn.resolve(u"10.0.0.5"_s)), u"10.0.0.5"_s);
        QCOMPARE(await(vpn.resolve(u"::1"_s)), u"::1"_s);
        QCOMPARE(await(vpn.resolve(u"localhost"_s)), u"127.0.0.1"_s);
    }

    void engineErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("private key") << u"invalid PrivateKey: expected 32 bytes"_s << u"WireGuard anahtarı geçersiz"_s;
        QTest::newRow("public key") << u"invalid PublicKey"_s << u"WireGuard anahtarı geçersiz"_s;
        QTest::newRow("preshared key") << u"invalid PresharedKey"_s << u"WireGuard anahtarı geçersiz"_s;
        QTest::newRow("keys win over the rest")
            << u"PublicKey missing; needs Address and a [Peer]"_s << u"WireGuard anahtarı geçersiz"_s;
        QTest::newRow("incomplete") << u"needs an [Interface] with Address and a [Peer] with Endpoint"_s
                                    << u"WireGuard yapılandırması eksik"_s;
        QTest::newRow("unresolved") << u"endpoint vpn.example could not be resolved"_s
                                    << u"VPN sunucu adresi çözülemedi"_s;
        QTest::newRow("anything else as is") << u"SOCKS5 server refused the user name or password"_s
                                             << u"SOCKS5 server refused the user name or password"_s;
    }

    void engineErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(VpnService::engineError(text), message);
    }

    // Failures that end before any engine runs.
    void connectFailures_data()
    {
        QTest::addColumn<VpnConfig>("config");
        QTest::addColumn<QString>("error");
        QTest::newRow("http without host")
            << VpnConfig{VpnMode::http, {}, 8080, {}, {}, {}} << u"Sunucu adresi ve port gerekli"_s;
        QTest::newRow("http without port")
            << VpnConfig{VpnMode::http, u"h"_s, 0, {}, {}, {}} << u"Sunucu adresi ve port gerekli"_s;
        QTest::newRow("socks5 without port")
            << VpnConfig{VpnMode::socks5, u"h"_s, 0, {}, {}, {}} << u"Sunucu adresi ve port gerekli"_s;
        QTest::newRow("socks5 unresolvable") << VpnConfig{VpnMode::socks5, u"nowhere.invalid"_s, 1080, {}, {}, {}}
                                             << u"nowhere.invalid adresi çözülemedi"_s;
        QTest::newRow("socks5 without engine")
            << VpnConfig{VpnMode::socks5, u"127.0.0.1"_s, 1080, {}, {}, {}} << u"VPN bileşeni bulunamadı"_s;
        QTest::newRow("wireguard without peer")
            << VpnConfig{VpnMode::wireguard, {}, 0, {}, {}, u"[Interface]\nAddress = 10.0.0.2/32\n"_s}
            << u"Geçerli bir WireGuard yapılandırması girin"_s;
    }

    void connectFailures()
    {
        QFETCH(VpnConfig, config);
        QFETCH(QString, error);
        TempStore store;
        VpnService vpn(optionsFor(store));
        QVERIFY(await(vpn.connect(httpRoute({}, {}))));
        QSignalSpy changed(&vpn, &VpnService::changed);
        QList<VpnState> seen;
        QObject::connect(&vpn, &VpnService::changed, &vpn, [&] { seen.append(vpn.state()); });

        QCOMPARE(await(vpn.connect(config)), false);
        QCOMPARE(vpn.state(), VpnState::failed);
        QCOMPARE(vpn.error(), error);
        QVERIFY(!vpn.active());
        QCOMPARE(vpn.mpvProxy(), QString());
        QCOMPARE(vpn.findProxy(QUrl(u"http://cdn.example.org/"_s)), u"DIRECT"_s);
        QCOMPARE(seen, (QList<VpnState>{VpnState::connecting, VpnState::failed}));
        // Nothing was written for a WireGuard text that was refused.
        QCOMPARE(QDir(store.dir()).entryList({u"wg_*.conf"_s}, QDir::Files), QStringList());
    }

    void connectOffStopsTheRoute()
    {
        TempStore store;
        VpnService vpn(optionsFor(store));
        QVERIFY(await(vpn.connect(httpRoute({}, {}))));
        QCOMPARE(vpn.state(), VpnState::connected);
        QSignalSpy changed(&vpn, &VpnService::changed);
        QVERIFY(await(vpn.connect(VpnConfig{})));
        QCOMPARE(vpn.state(), VpnState::off);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!vpn.active());
    }

    void connectWithoutArgumentUsesTheStoredRoute()
    {
        TempStore store;
        VpnService vpn(optionsFor(store));
        await(vpn.save(httpRoute(u"u"_s, u"p"_s)));
        QVERIFY(await(vpn.connect()));
        QCOMPARE(vpn.proxy(), u"proxy.example.net:3128"_s);
    }
};

QTEST_GUILESS_MAIN(TestVpnService)
#include "tst_vpn_service.moc"
