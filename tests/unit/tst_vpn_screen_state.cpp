#include "models/vpn_config.h"
#include "screens/vpn/vpn_screen_state.h"
#include "services/vpn_service.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/temp_store.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using test_support::await;
using test_support::TempStore;

Q_DECLARE_METATYPE(VpnConfig)

namespace {

VpnService::Options optionsFor(TempStore &store, const QUrl &trace = {})
{
    VpnService::Options options;
    options.store = &store.db();
    options.secrets = &store.secrets();
    options.dataDir = store.dir();
    options.traceUrl = trace;
    options.enginePath = store.dir() + u"/absent"_s;
    return options;
}

} // namespace

class TestVpnScreenState : public QObject
{
    Q_OBJECT

private slots:
    void pastingAProxyUrl_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("fields"); // host, port, user, password
        const QStringList before{u"old.host"_s, u"1"_s, u"olduser"_s, u"oldpass"_s};
        QTest::newRow("socks5 with credentials")
            << u"socks5://alice:p%40ss@10.0.0.5:1080"_s << int(VpnScreenState::Socks5)
            << QStringList{u"10.0.0.5"_s, u"1080"_s, u"alice"_s, u"p@ss"_s};
        QTest::newRow("socks5h, any case, blanks")
            << u"  SOCKS5H://proxy.example.net:9050  "_s << int(VpnScreenState::Socks5)
            << QStringList{u"proxy.example.net"_s, u"9050"_s, u"olduser"_s, u"oldpass"_s};
        QTest::newRow("http with trailing slash")
            << u"http://proxy.example.net:8080/"_s << int(VpnScreenState::Http)
            << QStringList{u"proxy.example.net"_s, u"8080"_s, u"olduser"_s, u"oldpass"_s};
        QTest::newRow("https, empty password") << u"https://bob:@p.example:443"_s << int(VpnScreenState::Http)
                                               << QStringList{u"p.example"_s, u"443"_s, u"bob"_s, QString()};
        QTest::newRow("path after the port stays typed")
            << u"http://proxy.example.net:8080/pac"_s << int(VpnScreenState::WireGuard)
            << QStringList{u"http://proxy.example.net:8080/pac"_s, u"1"_s, u"olduser"_s, u"oldpass"_s};
        QTest::newRow("no port stays typed") << u"socks5://10.0.0.5"_s << int(VpnScreenState::WireGuard)
                                             << QStringList{u"socks5://10.0.0.5"_s, u"1"_s, u"olduser"_s, u"oldpass"_s};
        QTest::newRow("plain host stays typed") << u"10.0.0.5"_s << int(VpnScreenState::WireGuard)
                                                << QStringList{u"10.0.0.5"_s, u"1"_s, u"olduser"_s, u"oldpass"_s};
    }

    void pastingAProxyUrl()
    {
        QFETCH(QString, pasted);
        QFETCH(int, mode);
        QFETCH(QStringList, fields);
        TempStore store;
        VpnService vpn(optionsFor(store));
        VpnScreenState state;
        state.setService(&vpn);
        state.chooseMode(VpnScreenState::WireGuard);
        state.setHost(u"old.host"_s);
        state.setPort(u"1"_s);
        state.setUser(u"olduser"_s);
        state.setPassword(u"oldpass"_s);

        state.hostEdited(pasted);
        QCOMPARE(state.mode(), mode);
        QCOMPARE((QStringList{state.host(), state.port(), state.user(), state.password()}), fields);
    }

    // Typed one character at a time, a proxy URL fills the form only once the field is left.
    void typingAProxyUrlByHand()
    {
        TempStore store;
        VpnService vpn(optionsFor(store));
        VpnScreenState state;
        state.setService(&vpn);
        state.chooseMode(VpnScreenState::Http);
        state.setHost(QString());
        const QString url = u"socks5://10.0.0.5:1080"_s;
        for (qsizetype n = 1; n <= url.size(); ++n) {
            state.hostEdited(url.left(n));
            QCOMPARE(state.host(), url.left(n));
        }
        QCOMPARE(state.mode(), int(VpnScreenState::Http));
        state.hostFinished(url);
        QCOMPARE(state.mode(), int(VpnScreenState::Socks5));
        QCOMPARE((QStringList{state.host(), state.port()}), (QStringList{u"10.0.0.5"_s, u"1080"_s}));
    }

    // An error shown for the old form goes as soon as the form is corrected.
    void correctingTheFormClearsItsError()
    {
        TempStore store;
        VpnService vpn(optionsFor(store));
        VpnScreenState state;
        state.setService(&vpn);
        state.chooseMode(VpnScreenState::Http);
        state.setHost(QString());
        state.setPort(QString());
        QVERIFY(!state.build());
        QVERIFY(!state.formError().isEmpty());
        state.setHost(u"proxy.example.net"_s);
        QVERIFY(state.formError().isEmpty());
    }

    void formCheck_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("wg");
        QTest::addColumn<QString>("error");
        QTest::addColumn<VpnConfig>("expected");
        const QString noServer = u"Sunucu adresi ve port gerekli"_s;
        const QString badWg = u"Geçerli bir WireGuard yapılandırması girin"_s;
        const QString wg = u"[Interface]\nAddress = 10.0.0.2/32\n[Peer]\nEndpoint = 1.2.3.4:51820"_s;
        QTest::newRow("http") << int(VpnScreenState::Http) << u" proxy.example.net "_s << u" 8080 "_s << QString()
                              << QString()
                              << VpnConfig{VpnMode::http, u"proxy.example.net"_s, 8080, u"bob"_s, u" pw "_s, {}};
        QTest::newRow("port 0") << int(VpnScreenState::Http) << u"h"_s << u"0"_s << QString() << noServer
                                << VpnConfig{};
        QTest::newRow("port 70000") << int(VpnScreenState::Socks5) << u"h"_s << u"70000"_s << QString() << noServer
                                    << VpnConfig{};
        QTest::newRow("port 65535") << int(VpnScreenState::Socks5) << u"h"_s << u"65535"_s << QString() << QString()
                                    << VpnConfig{VpnMode::socks5, u"h"_s, 65535, u"bob"_s, u" pw "_s, {}};
        QTest::newRow("port not a number")
            << int(VpnScreenState::Socks5) << u"h"_s << u"80a"_s << QString() << noServer << VpnConfig{};
        QTest::newRow("blank host") << int(VpnScreenState::Http) << u"   "_s << u"80"_s << QString() << noServer
                                    << VpnConfig{};
        QTest::newRow("wireguard") << int(VpnScreenState::WireGuard) << u"h"_s << u"12x"_s << u"\n"_s + wg + u"\n\n"_s
                                   << QString() << VpnConfig{VpnMode::wireguard, u"h"_s, 0, u"bob"_s, u" pw "_s, wg};
        QTest::newRow("peer without interface") << int(VpnScreenState::WireGuard) << QString() << QString()
                                                << u"[Peer]\nEndpoint = 1.2.3.4:51820"_s << badWg << VpnConfig{};
        QTest::newRow("interface without peer") << int(VpnScreenState::WireGuard) << QString() << QString()
                                                << u"[Interface]\nAddress = 10.0.0.2/32"_s << badWg << VpnConfig{};
        QTest::newRow("off keeps the fields") << int(VpnScreenState::Off) << u"h"_s << u"3128"_s << u"x"_s << QString()
                                              << VpnConfig{VpnMode::off, u"h"_s, 3128, u"bob"_s, u" pw "_s, u"x"_s};
    }

    void formCheck()
    {
        QFETCH(int, mode);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, wg);
        QFETCH(QString, error);
        QFETCH(VpnConfig, expected);
        TempStore store;
        VpnService vpn(optionsFor(store));
        VpnScreenState state;
        state.setService(&vpn);
        state.chooseMode(mode);
        state.setHost(host);
        state.setPort(port);
        state.setUser(u" bob "_s);
        state.setPassword(u" pw "_s);
        state.setWg(wg);

        const std::optional<VpnConfig> built = state.build();
        QCOMPARE(state.formError(), error);
        QCOMPARE(built.has_value(), error.isEmpty());
        if (built)
            QCOMPARE(*built, expected);
        // A rejected form saves nothing.
        await(state.runSave());
        QCOMPARE(vpn.config(), error.isEmpty() ? expected : VpnConfig{});
        // Choosing a mode clears the message.
        state.chooseMode(mode);
        QCOMPARE(state.formError(), QString());
    }

    void opensWithTheStoredRoute()
    {
        TempStore store;
        VpnService vpn(optionsFor(store));
        await(vpn.save(VpnConfig{VpnMode::socks5, u"10.0.0.5"_s, 0, u"u"_s, u"p"_s, u"wg text"_s}));
        VpnScreenState state;
        state.setService(&vpn);
        QCOMPARE(state.mode(), int(VpnScreenState::Socks5));
        QCOMPARE((QStringList{state.host(), state.port(), state.user(), state.password(), state.wg()}),
                 (QStringList{u"10.0.0.5"_s, QString(), u"u"_s, u"p"_s, u"wg text"_s}));
    }

    // The form never shows a saved private or preshared key; saving the form as it is, or with
    // other lines edited, keeps them, and a key typed over the mask replaces its own.
    void savedKeysAreNotShown_data()
    {
        QTest::addColumn<QString>("edit"); // "from=>to" on the shown text; empty: as shown
        QTest::addColumn<QString>("saved");
        const QString stored = u"[Interface]\nPrivateKey = PRIVATEkey111=\nAddress = 10.0.0.2/32\n\n[Peer]\n"
                               "PublicKey = PUBLICkey222=\npresharedkey=SHAREDone333=\nEndpoint = 1.2.3.4:51820\n\n"
                               "[Peer]\nPublicKey = PUBLICkey444=\nPresharedKey = SHAREDtwo555=\n"
                               "Endpoint = 5.6.7.8:51820"_s;
        QTest::newRow("as shown") << QString() << stored;
        QTest::newRow("endpoint edited") << u"1.2.3.4=>9.9.9.9"_s
                                         << QString(stored).replace(u"1.2.3.4"_s, u"9.9.9.9"_s);
        QTest::newRow("first peer removed")
            << u"[Peer]\nPublicKey = PUBLICkey222=\npresharedkey=••••••••\nEndpoint = 1.2.3.4:51820\n\n=>"_s
            << QString(stored).remove(
                   u"[Peer]\nPublicKey = PUBLICkey222=\npresharedkey=SHAREDone333=\nEndpoint = 1.2.3.4:51820\n\n"_s);
        // Another server: its preshared key is not the old one's, and the mask left is refused later.
        QTest::newRow("peer key changed") << u"PUBLICkey444==>OTHERkey777="_s
                                          << QString(stored)
                                                 .replace(u"PUBLICkey444="_s, u"OTHERkey777="_s)
                                                 .replace(u"SHAREDtwo555="_s, u"••••••••"_s);
        QTest::newRow("new private key") << u"PrivateKey = ••••••••=>PrivateKey = NEWkey666="_s
                                         << QString(stored).replace(u"PRIVATEkey111="_s, u"NEWkey666="_s);
    }

    void savedKeysAreNotShown()
    {
        QFETCH(QString, edit);
        QFETCH(QString, saved);
        const QString stored = u"[Interface]\nPrivateKey = PRIVATEkey111=\nAddress = 10.0.0.2/32\n\n[Peer]\n"
                               "PublicKey = PUBLICkey222=\npresharedkey=SHAREDone333=\nEndpoint = 1.2.3.4:51820\n\n"
                               "[Peer]\nPublicKey = PUBLICkey444=\nPresharedKey = SHAREDtwo555=\n"
                               "Endpoint = 5.6.7.8:51820"_s;
        TempStore store;
        VpnService vpn(optionsFor(store));
        await(vpn.save(VpnConfig{VpnMode::wireguard, {}, 0, {}, {}, stored}));
        VpnScreenState state;
        state.setService(&vpn);
        const QString shown = state.wg();
        for (const QString &secret : {u"PRIVATEkey111"_s, u"SHAREDone333"_s, u"SHAREDtwo555"_s})
            QVERIFY2(!shown.contains(secret), qPrintable(shown));
        QCOMPARE(shown.count(u"••••••••"_s), 3);
        // Everything else is as saved.
        QVERIFY(shown.contains(u"PublicKey = PUBLICkey222=\npresharedkey=••••••••\nEndpoint = 1.2.3.4:51820"_s));
        if (!edit.isEmpty()) {
            const QString from = edit.section(u"=>"_s, 0, 0);
            QVERIFY2(shown.contains(from), qPrintable(shown));
            state.setWg(QString(shown).replace(from, edit.section(u"=>"_s, 1)));
        }
        const auto config = state.build();
        QVERIFY(config);
        QCOMPARE(config->wg, saved);
    }

    void savingOffDisconnectsWithoutATest()
    {
        test_support::FakeHttpServer trace;
        trace.on(u"/cdn-cgi/trace"_s, test_support::FakeResponse::text("ip=203.0.113.7\nloc=DE\n"));
        TempStore store;
        VpnService vpn(optionsFor(store, trace.url(u"/cdn-cgi/trace"_s)));
        VpnScreenState state;
        state.setService(&vpn);
        state.chooseMode(VpnScreenState::Http);
        state.setHost(u"127.0.0.1"_s);
        state.setPort(u"3128"_s);
        await(state.runSave());
        QCOMPARE(vpn.state(), VpnState::connected);
        QCOMPARE(state.serviceState(), int(VpnScreenState::StateConnected));
        QVERIFY(state.active());
        // The route test ran right after connecting (the trace endpoint is on 127.0.0.1 and
        // therefore reached directly).
        QCOMPARE(trace.requestCount(), 1);
        QVERIFY(state.resultOk());
        QCOMPARE(state.resultCountry(), u"DE"_s);

        QSignalSpy redraw(&state, &VpnScreenState::serviceChanged);
        state.chooseMode(VpnScreenState::Off);
        await(state.runSave());
        QCOMPARE(vpn.state(), VpnState::off);
        QCOMPARE(state.serviceState(), int(VpnScreenState::StateOff));
        QVERIFY(!state.active());
        QVERIFY(!state.hasResult());
        QVERIFY(redraw.count() >= 1);
        QCOMPARE(trace.requestCount(), 1);
        QCOMPARE(vpn.config(), (VpnConfig{VpnMode::off, u"127.0.0.1"_s, 3128, {}, {}, {}}));
        QVERIFY(!state.busy());
    }

    void failedConnectShowsTheServiceError()
    {
        TempStore store;
        VpnService vpn(optionsFor(store));
        VpnScreenState state;
        state.setService(&vpn);
        state.chooseMode(VpnScreenState::Socks5);
        state.setHost(u"127.0.0.1"_s);
        state.setPort(u"1080"_s);
        await(state.runSave());
        QCOMPARE(state.serviceState(), int(VpnScreenState::StateFailed));
        QCOMPARE(state.serviceError(), u"VPN bileşeni bulunamadı"_s);
        QVERIFY(!state.hasResult());
    }

    void loadingAFile()
    {
        TempStore store;
        VpnService vpn(optionsFor(store));
        VpnScreenState state;
        state.setService(&vpn);
        state.setWg(u"kept"_s);
        state.loadFile(QUrl::fromLocalFile(store.dir() + u"/missing.conf"_s));
        QCOMPARE(state.wg(), u"kept"_s);
        QFile file(store.dir() + u"/peer.conf"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\n  [Interface]\nAddress = 10.0.0.2/32\n[Peer]\n\n");
        file.close();
        state.loadFile(QUrl::fromLocalFile(file.fileName()));
        QCOMPARE(state.wg(), u"[Interface]\nAddress = 10.0.0.2/32\n[Peer]"_s);
    }
};

QTEST_GUILESS_MAIN(TestVpnScreenState)
#include "tst_vpn_screen_state.moc"
