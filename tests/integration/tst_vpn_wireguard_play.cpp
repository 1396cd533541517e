// The player over the WireGuard route, end to end: the demo provider listens on a tunnel address
// inside a WireGuard server's network namespace (wireguard-go, see support/wireguard_lab.h),
// which the host cannot reach but through the tunnel. The catalogue comes through Qt's proxy
// factory, the live stream through mpv's http-proxy, both into our tunnel engine.
#include "models/vpn_config.h"
#include "player/player_service.h"
#include "player/process_setup.h"
#include "services/xtream_service.h"
#include "support/await.h"
#include "support/fetch.h"
#include "support/player_harness.h"
#include "support/wireguard_lab.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace test_support;

namespace {

QString bin(const QString &name)
{
    return qEnvironmentVariable("ZENVIO_BUILD_DIR") + u"/bin/"_s + name;
}

// The demo provider inside the lab's namespace, on the server's tunnel address. Its request log
// (one line per request, with the client's address) is kept.
class ProviderBehindTheLab
{
public:
    ProviderBehindTheLab(const WireGuardLab &lab, const QString &cache)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, &m_process, [this] { m_log += m_process.readAll(); });
        m_process.start(u"ip"_s, lab.inNamespace({bin(u"fake_provider"_s), u"--listen"_s, lab.serverTunnel(),
                                                  u"--ports-from"_s, u"0"_s, u"--lazy-media"_s, u"--cache"_s, cache}));
        QElapsedTimer clock;
        clock.start();
        static const QRegularExpression ready(u"^READY panel=\\d+ server1=(\\d+)"_s,
                                              QRegularExpression::MultilineOption);
        while (clock.elapsed() < 60000 && m_process.state() != QProcess::NotRunning) {
            if (const auto m = ready.match(QString::fromUtf8(m_log)); m.hasMatch()) {
                m_server = u"http://%1:%2"_s.arg(lab.serverTunnel(), m.captured(1));
                return;
            }
            QTest::qWait(50);
        }
    }
    ~ProviderBehindTheLab()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // "http://<tunnel address>:<port>" of its first Xtream server; empty when it did not start.
    [[nodiscard]] QString server() const { return m_server; }
    [[nodiscard]] QString log() const { return QString::fromUtf8(m_log); }

private:
    QProcess m_process;
    QByteArray m_log;
    QString m_server;
};

Playlist demoPlaylist(const QString &host)
{
    Playlist p;
    p.id = u"1700000000000"_s;
    p.name = u"Demo"_s;
    p.type = PlaylistType::xtream;
    p.xtreamHost = host;
    p.xtreamUsername = u"demo"_s;
    p.xtreamPassword = u"demo"_s;
    return p;
}

} // namespace

class TestVpnWireGuardPlay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { process_setup::useMpvNumericLocale(); }

    void liveChannelThroughTheTunnel()
    {
        if (const QString why = WireGuardLab::missing(); !why.isEmpty())
            QSKIP(qPrintable(u"WireGuard lab skipped: "_s + why));
        WireGuardLab lab;
        QVERIFY2(lab.error().isEmpty(), qPrintable(lab.error()));
        QTemporaryDir cache;
        ProviderBehindTheLab provider(lab, cache.path());
        QVERIFY2(!provider.server().isEmpty(), qPrintable(provider.log()));

        // Without the route the provider is out of reach: whatever reaches it below came through
        // the tunnel.
        QNetworkAccessManager direct;
        direct.setProxy(QNetworkProxy::NoProxy);
        const Fetched unreachable = await(
            finish(startGet(direct, QUrl(provider.server() + u"/player_api.php?username=demo&password=demo"_s))), 20s);
        QVERIFY(unreachable.error != QNetworkReply::NoError);
        QVERIFY(!provider.log().contains(u"player_api.php"_s));

        PlayerHarness h(bin(u"zenvio_tunnel"_s));
        h.vpn().installProxyFactory();
        QVERIFY(await(h.vpn().connect(VpnConfig{VpnMode::wireguard, {}, 0, {}, {}, lab.clientConfig()}), 20s));
        const qint64 before = lab.transfer().sent;

        // The catalogue through Qt's proxy factory.
        QNetworkAccessManager network;
        XtreamService xtream(demoPlaylist(provider.server()), &h.panel(), &network);
        const QList<Channel> live = await(xtream.getLiveStreams(), 30s);
        QVERIFY(!live.isEmpty());
        QVERIFY(live.first().streamUrl.startsWith(provider.server() + u"/live/"_s));

        // The stream through the player's engine and its http-proxy.
        PlayerService &player = h.make();
        QCOMPARE(player.mainPlayer()->mpvProperty(u"http-proxy"_s).value_or(QString()), h.vpn().mpvProxy());
        await(player.playChannel(live.first()));
        MpvEngine *engine = player.mainPlayer();
        QTRY_VERIFY_WITH_TIMEOUT(engine->videoWidth() > 0, 40000);
        QTRY_VERIFY_WITH_TIMEOUT(!engine->buffering(), 30000);
        const auto start = engine->position();
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > start + 3s, 30000);

        // The provider saw the list and the stream asked for by the client's tunnel address, and
        // no request from anywhere else.
        const QString log = provider.log();
        const QString from = u" from "_s + lab.clientTunnel();
        const QRegularExpression list(u"^server1: GET /player_api\\.php\\?\\S*action=get_live_streams\\S*"_s +
                                          QRegularExpression::escape(from) + u'$',
                                      QRegularExpression::MultilineOption);
        QVERIFY2(list.match(log).hasMatch(), qPrintable(log));
        // The log hides every path segment that equals the password (here the user name too).
        QStringList segments = QUrl(live.first().streamUrl).path().split(u'/');
        for (QString &segment : segments) {
            if (segment == u"demo"_s)
                segment = u"***"_s;
        }
        const QString streamPath = segments.join(u'/');
        QVERIFY2(log.contains(u"GET "_s + streamPath + from), qPrintable(log));
        static const QRegularExpression request(u"^server[12]: .* from (\\S+)$"_s, QRegularExpression::MultilineOption);
        for (auto it = request.globalMatch(log); it.hasNext();)
            QCOMPARE(it.next().captured(1), lab.clientTunnel());
        // Seconds of a live picture crossed the tunnel, as the server counts it: well beyond the
        // channel list's few kilobytes (the demo's live picture brings tens of kilobytes a second).
        QVERIFY2(lab.transfer().sent - before > 100'000,
                 qPrintable(u"%1 bytes sent through the tunnel"_s.arg(lab.transfer().sent - before)));
        await(player.stop());
    }
};

QTEST_GUILESS_MAIN(TestVpnWireGuardPlay)
#include "tst_vpn_wireguard_play.moc"
