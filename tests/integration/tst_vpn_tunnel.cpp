// The routing service with its tunnel engine: the real zenvio_tunnel against Debian's
// microsocks, and small scripted engines for the protocol's corners.
#include "models/vpn_config.h"
#include "services/store_keys.h"
#include "services/vpn_service.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fetch.h"
#include "support/temp_store.h"
#include "support/test_proxies.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace test_support;

namespace {

QString realEngine()
{
    return qEnvironmentVariable("ZENVIO_BUILD_DIR") + u"/bin/zenvio_tunnel"_s;
}

VpnService::Options optionsFor(TempStore &store, const QString &engine)
{
    VpnService::Options options;
    options.store = &store.db();
    options.secrets = &store.secrets();
    options.panelHost = u"panel.example.com"_s;
    options.dataDir = store.dir();
    options.enginePath = engine;
    options.engineTimeout = 10s;
    return options;
}

// An executable shell script standing in for the engine.
QString scriptEngine(const QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body + "\n") < 0)
        qFatal("could not write a script engine");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QStringList wgFiles(const QString &dir)
{
    return QDir(dir).entryList({u"wg_*.conf"_s}, QDir::Files);
}

// A UDP port on the loopback that nobody listens on (bound, noted, released).
quint16 unusedUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

const QString kPrivate = u"yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk="_s;
const QString kPublic = u"xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg="_s;

QString wgText(const QString &interfaceExtra, const QString &peer)
{
    return u"[Interface]\nPrivateKey = %1\n%2\n[Peer]\n%3\n"_s.arg(kPrivate, interfaceExtra, peer);
}

// A WireGuard server of Debian's own (wireguard-go, configured with wg) in a network namespace
// of this test, joined to the host by a veth pair on private addresses that exist only here.
// Inside it, a small Python server answers HTTP and DNS on the server's tunnel address. Every
// piece is removed when the lab goes, whatever the test's outcome.
class WireGuardLab
{
public:
    static constexpr auto kHostSide = "10.231.0.1";
    static constexpr auto kServerSide = "10.231.0.2";
    static constexpr auto kServerTunnel = "10.232.0.1";
    static constexpr auto kClientTunnel = "10.232.0.2";

    // Why the lab cannot run here, or empty.
    static QString missing()
    {
        if (::geteuid() != 0)
            return u"needs root for network namespaces"_s;
        if (!QFile::exists(u"/dev/net/tun"_s))
            return u"/dev/net/tun is not available"_s;
        for (const char *tool : {"ip", "wireguard-go", "wg", "python3"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return u"%1 is not installed"_s.arg(QString::fromLatin1(tool));
        }
        if (run({u"ip"_s, u"netns"_s, u"list"_s}) != 0)
            return u"ip netns is not available"_s;
        return {};
    }

    WireGuardLab()
        : m_ns(u"zwgtest%1"_s.arg(QCoreApplication::applicationPid()))
        , m_veth(u"zwt%1"_s.arg(QCoreApplication::applicationPid() % 100000))
    {
        removeStaleLabs();
        serverKey = genKey();
        clientKey = genKey();
        const QString keyFile = m_dir.filePath(u"server.key"_s);
        writePrivate(keyFile, serverKey.toLatin1());
        const QString host = m_veth + u"h"_s;
        const QString peer = m_veth + u"n"_s;
        const QList<QStringList> steps = {
            {u"ip"_s, u"netns"_s, u"add"_s, m_ns},
            {u"ip"_s, u"link"_s, u"add"_s, host, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, peer},
            {u"ip"_s, u"link"_s, u"set"_s, peer, u"netns"_s, m_ns},
            {u"ip"_s, u"addr"_s, u"add"_s, QString::fromLatin1(kHostSide) + u"/30"_s, u"dev"_s, host},
            {u"ip"_s, u"link"_s, u"set"_s, host, u"up"_s},
            {u"ip"_s, u"-n"_s, m_ns, u"addr"_s, u"add"_s, QString::fromLatin1(kServerSide) + u"/30"_s, u"dev"_s, peer},
            {u"ip"_s, u"-n"_s, m_ns, u"link"_s, u"set"_s, peer, u"up"_s},
            {u"ip"_s, u"-n"_s, m_ns, u"link"_s, u"set"_s, u"lo"_s, u"up"_s},
        };
        for (const QStringList &step : steps) {
            if (run(step) != 0) {
                m_error = u"could not run: "_s + step.join(u' ');
                return;
            }
        }
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(u"WG_I_PREFER_BUGGY_USERSPACE_TO_POLISHED_KMOD"_s, u"1"_s);
        m_wireguard.setProcessEnvironment(env);
        m_wireguard.setProcessChannelMode(QProcess::MergedChannels);
        m_wireguard.start(u"ip"_s, {u"netns"_s, u"exec"_s, m_ns, u"wireguard-go"_s, u"-f"_s, u"zwg0"_s});
        if (!m_wireguard.waitForStarted(5000)) {
            m_error = u"wireguard-go did not start"_s;
            return;
        }
        // The interface appears once wireguard-go has opened the tun device.
        QElapsedTimer clock;
        clock.start();
        while (run({u"ip"_s, u"-n"_s, m_ns, u"link"_s, u"show"_s, u"zwg0"_s}) != 0 && clock.elapsed() < 5000)
            QTest::qWait(50);
        const QList<QStringList> wgSteps = {
            {u"ip"_s, u"netns"_s, u"exec"_s, m_ns, u"wg"_s, u"set"_s, u"zwg0"_s, u"private-key"_s, keyFile,
             u"listen-port"_s, u"51820"_s, u"peer"_s, pubKey(clientKey), u"allowed-ips"_s,
             QString::fromLatin1(kClientTunnel) + u"/32"_s},
            {u"ip"_s, u"-n"_s, m_ns, u"addr"_s, u"add"_s, QString::fromLatin1(kServerTunnel) + u"/24"_s, u"dev"_s,
             u"zwg0"_s},
            {u"ip"_s, u"-n"_s, m_ns, u"link"_s, u"set"_s, u"zwg0"_s, u"up"_s},
        };
        for (const QStringList &step : wgSteps) {
            if (run(step) != 0) {
                m_error = u"could not run: "_s + step.join(u' ');
                return;
            }
        }
        const QString script = m_dir.filePath(u"server.py"_s);
        writePrivate(script, kServerScript.toByteArray());
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(u"ip"_s,
                       {u"netns"_s, u"exec"_s, m_ns, u"python3"_s, script, QString::fromLatin1(kServerTunnel)});
        if (!m_server.waitForReadyRead(10000) || !m_server.readLine().startsWith("ready")) {
            m_error = u"the HTTP/DNS server in the namespace did not start: "_s + QString::fromUtf8(m_server.readAll());
            return;
        }
    }

    ~WireGuardLab()
    {
        for (QProcess *process : {&m_server, &m_wireguard}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        teardown();
    }

    [[nodiscard]] QString error() const { return m_error; }

    QString clientConfig(const QString &peerKey = {}) const
    {
        return u"[Interface]\nPrivateKey = %1\nAddress = %2/32\nDNS = %3\nMTU = 1420\n\n[Peer]\nPublicKey = %4\n"
               "Endpoint = %5:51820\nAllowedIPs = 10.232.0.0/24\n"_s.arg(
                   clientKey, QString::fromLatin1(kClientTunnel), QString::fromLatin1(kServerTunnel),
                   peerKey.isEmpty() ? pubKey(serverKey) : peerKey, QString::fromLatin1(kServerSide));
    }

    // Seconds since the epoch of the server's latest handshake with us (0: none).
    qint64 latestHandshake() const
    {
        QProcess wg;
        wg.start(u"ip"_s, {u"netns"_s, u"exec"_s, m_ns, u"wg"_s, u"show"_s, u"zwg0"_s, u"latest-handshakes"_s});
        wg.waitForFinished(5000);
        return QString::fromUtf8(wg.readAllStandardOutput()).simplified().section(u' ', 1, 1).toLongLong();
    }

    static QString genKey()
    {
        QProcess wg;
        wg.start(u"wg"_s, {u"genkey"_s});
        wg.waitForFinished(5000);
        return QString::fromLatin1(wg.readAllStandardOutput()).trimmed();
    }

    static QString pubKey(const QString &privateKey)
    {
        QProcess wg;
        wg.start(u"wg"_s, {u"pubkey"_s});
        wg.write(privateKey.toLatin1() + '\n');
        wg.closeWriteChannel();
        wg.waitForFinished(5000);
        return QString::fromLatin1(wg.readAllStandardOutput()).trimmed();
    }

    QString serverKey;
    QString clientKey;

private:
    static int run(const QStringList &command)
    {
        QProcess process;
        process.start(command.first(), command.mid(1));
        if (!process.waitForFinished(10000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    static void writePrivate(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write a lab file");
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(content);
    }

    void teardown()
    {
        // Deleting the namespace takes its end of the veth pair, and with it the host's end.
        run({u"ip"_s, u"netns"_s, u"del"_s, m_ns});
        run({u"ip"_s, u"link"_s, u"del"_s, m_veth + u"h"_s});
    }

    // A lab of a killed run (same prefixes, same addresses) would take our traffic.
    static void removeStaleLabs()
    {
        QProcess list;
        list.start(u"ip"_s, {u"-o"_s, u"link"_s, u"show"_s});
        list.waitForFinished(5000);
        for (const QString &line : QString::fromUtf8(list.readAllStandardOutput()).split(u'\n')) {
            const QString name = line.section(u':', 1, 1).trimmed().section(u'@', 0, 0);
            if (name.startsWith(u"zwt"_s) && name.endsWith(u'h'))
                run({u"ip"_s, u"link"_s, u"del"_s, name});
        }
        QProcess namespaces;
        namespaces.start(u"ip"_s, {u"netns"_s, u"list"_s});
        namespaces.waitForFinished(5000);
        for (const QString &line : QString::fromUtf8(namespaces.readAllStandardOutput()).split(u'\n')) {
            const QString name = line.section(u' ', 0, 0);
            if (name.startsWith(u"zwgtest"_s))
                run({u"ip"_s, u"netns"_s, u"del"_s, name});
        }
    }

    // HTTP on :8080 (/hello names the client's address, /bytes?n=N sends N pattern bytes,
    // /slow?n=N&ms=M sends them in 64 KiB steps M ms apart) and DNS on :53 for the one name
    // media.zenvio.test, both on the tunnel address given as argument.
    static constexpr QByteArrayView kServerScript = R"PY(
import socket, sys, threading, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlparse, parse_qs
ADDR = sys.argv[1]
PATTERN = bytes(i % 251 for i in range(251 * 263))  # any 64 KiB step from any phase
class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def do_GET(self):
        url = urlparse(self.path)
        q = parse_qs(url.query)
        if url.path == "/hello":
            body = ("hello " + self.client_address[0]).encode()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        n = int(q.get("n", ["0"])[0])
        pause = int(q.get("ms", ["0"])[0]) / 1000.0
        self.send_response(200)
        self.send_header("Content-Length", str(n))
        self.end_headers()
        sent = 0
        while sent < n:
            step = min(65536, n - sent)
            start = sent % 251
            self.wfile.write(PATTERN[start:start + step])
            sent += step
            if pause:
                time.sleep(pause)
def dns():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((ADDR, 53))
    while True:
        q, peer = s.recvfrom(512)
        i, labels = 12, []
        while q[i]:
            labels.append(q[i + 1:i + 1 + q[i]].decode())
            i += 1 + q[i]
        qtype = q[i + 1:i + 3]
        question = q[12:i + 5]
        known = ".".join(labels).lower() == "media.zenvio.test"
        answer = b""
        if known and qtype == b"\x00\x01":
            answer = b"\xc0\x0c\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04" + socket.inet_aton(ADDR)
        flags = b"\x81\x80" if known else b"\x81\x83"
        s.sendto(q[:2] + flags + b"\x00\x01" + (b"\x00\x01" if answer else b"\x00\x00") + b"\x00\x00\x00\x00" + question + answer, peer)
threading.Thread(target=dns, daemon=True).start()
server = ThreadingHTTPServer((ADDR, 8080), Handler)
print("ready", flush=True)
server.serve_forever()
)PY";

    QString m_ns;
    QString m_veth;
    QTemporaryDir m_dir;
    QProcess m_wireguard;
    QProcess m_server;
    QString m_error;
};

QByteArray pattern(qint64 offset, qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((offset + i) % 251);
    return out;
}

#define WIREGUARD_LAB(lab)                                                                                             \
    if (const QString why = WireGuardLab::missing(); !why.isEmpty())                                                   \
        QSKIP(qPrintable(u"WireGuard lab skipped: "_s + why));                                                         \
    WireGuardLab lab;                                                                                                  \
    QVERIFY2(lab.error().isEmpty(), qPrintable(lab.error()))

} // namespace

class TestVpnTunnel : public QObject
{
    Q_OBJECT

private slots:
    // Plain requests and HTTPS tunnels through the engine and a real SOCKS5 server, several at
    // once, one of them held by its server without holding up the others.
    void socksTraffic_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("pass");
        QTest::newRow("open server") << QByteArray() << QByteArray();
        QTest::newRow("user and password") << QByteArray("bob") << QByteArray("p@ss:wörd");
    }

    void socksTraffic()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, pass);
        Microsocks socks({user, pass});
        FakeHttpServer target;
        target.on(u"/hello"_s, [](const FakeRequest &r) {
            return FakeResponse::text(r.secure ? "hello over TLS" : "hello in the clear");
        });
        target.on(u"/hang"_s, FakeResponse::stalled());
        TempStore store;
        VpnService vpn(optionsFor(store, realEngine()));
        // A host name: the engine is given the resolved address.
        QVERIFY(await(vpn.connect(VpnConfig{
            VpnMode::socks5, u"localhost"_s, socks.port(), QString::fromUtf8(user), QString::fromUtf8(pass), {}})));
        QCOMPARE(vpn.state(), VpnState::connected);
        QVERIFY(vpn.proxy().startsWith(u"127.0.0.1:"_s));
        QCOMPARE(vpn.mpvProxy(), u"http://"_s + vpn.proxy());
        QCOMPARE(vpn.findProxy(QUrl(u"https://cdn.example.org/"_s)), u"PROXY "_s + vpn.proxy());

        // The engine's proxy set on the client itself: Qt skips the application factory for
        // 127.0.0.1 targets, and microsocks resolves no test names.
        QNetworkAccessManager network;
        network.setProxy(vpn.proxyFor(QUrl(u"http://cdn.example.org/"_s)));
        QCOMPARE(network.proxy().port(), vpn.proxy().section(u':', 1).toUShort());
        QNetworkReply *held = startGet(network, target.url(u"/hang"_s));
        QList<QNetworkReply *> replies;
        for (int i = 0; i < 3; ++i) {
            replies << startGet(network, target.url(u"/hello"_s, Scheme::Http));
            replies << startGet(network, target.url(u"/hello"_s, Scheme::Https), TestTls::clientConfiguration());
        }
        for (int i = 0; i < replies.size(); ++i) {
            const Fetched got = await(finish(replies[i]), 20s);
            QCOMPARE(got.error, QNetworkReply::NoError);
            QCOMPARE(got.body, QByteArray(i % 2 ? "hello over TLS" : "hello in the clear"));
        }
        QVERIFY(!held->isFinished());
        QCOMPARE(target.requestCount(u"/hello"_s), 6);
        held->abort();
    }

    void socksServerRefusesTheCredentials()
    {
        Microsocks socks({"bob", "right"});
        TempStore store;
        VpnService vpn(optionsFor(store, realEngine()));
        QVERIFY(
            !await(vpn.connect(VpnConfig{VpnMode::socks5, u"127.0.0.1"_s, socks.port(), u"bob"_s, u"wrong"_s, {}})));
        QCOMPARE(vpn.state(), VpnState::failed);
        QCOMPARE(vpn.error(), u"SOCKS5 server refused the user name or password"_s);
        QVERIFY(!vpn.active());
    }

    void engineKilledWhileConnected()
    {
        Microsocks socks({});
        TempStore store;
        VpnService vpn(optionsFor(store, realEngine()));
        QVERIFY(await(vpn.connect(VpnConfig{VpnMode::socks5, u"127.0.0.1"_s, socks.port(), {}, {}, {}})));
        QVERIFY(!vpn.mpvProxy().isEmpty());
        QList<QProcess *> engines = vpn.findChildren<QProcess *>();
        QCOMPARE(engines.size(), 1);
        QSignalSpy changed(&vpn, &VpnService::changed);
        QString mpvProxyWhenTold = u"unset"_s;
        QObject::connect(&vpn, &VpnService::changed, &vpn, [&] { mpvProxyWhenTold = vpn.mpvProxy(); });

        ::kill(static_cast<pid_t>(engines.first()->processId()), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(vpn.state(), VpnState::failed, 10000);
        QCOMPARE(vpn.error(), u"VPN bağlantısı kesildi"_s);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(mpvProxyWhenTold, QString());
        QCOMPARE(vpn.findProxy(QUrl(u"http://cdn.example.org/"_s)), u"DIRECT"_s);
    }

    void engineExitsWhenItsInputCloses()
    {
        Microsocks socks({});
        QProcess engine;
        engine.start(realEngine(), {u"-mode"_s, u"socks5"_s, u"-upstream"_s, u"127.0.0.1:%1"_s.arg(socks.port())});
        QVERIFY(engine.waitForReadyRead(10000));
        QVERIFY(engine.readLine().startsWith("READY "));
        engine.closeWriteChannel();
        QVERIFY(engine.waitForFinished(10000));
        QCOMPARE(engine.exitStatus(), QProcess::NormalExit);
    }

    // The protocol's corners, with scripts that answer as told.
    void engineAnswers_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("outcome"); // the proxy when connected, else the error
        QTest::newRow("noise, then READY")
            << QByteArray("echo starting\necho 'READY 18080 '\nexec cat >/dev/null") << true << u"127.0.0.1:18080"_s;
        QTest::newRow("ERROR about a key") << QByteArray("echo 'ERROR invalid PrivateKey'\nexec cat >/dev/null")
                                           << false << u"WireGuard anahtarı geçersiz"_s;
        QTest::newRow("ERROR as is, stderr ignored")
            << QByteArray("echo 'READY-ish' >&2\necho 'ERROR upstream gone'") << false << u"upstream gone"_s;
        QTest::newRow("first verdict wins") << QByteArray("echo 'ERROR no'\necho 'READY 1'") << false << u"no"_s;
        QTest::newRow("ends without a verdict")
            << QByteArray("echo hello\nexit 3") << false << u"VPN bileşeni başlatılamadı"_s;
        QTest::newRow("never answers") << QByteArray("exec cat >/dev/null") << false << u"VPN bileşeni yanıt vermedi"_s;
        QTest::newRow("missing") << QByteArray() << false << u"VPN bileşeni bulunamadı"_s;
    }

    void engineAnswers()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, connected);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        TempStore store;
        const QString engine = script.isEmpty() ? dir.filePath(u"absent"_s) : scriptEngine(dir, u"engine"_s, script);
        auto options = optionsFor(store, engine);
        options.engineTimeout = 500ms;
        VpnService vpn(options);
        const bool ok = await(vpn.connect(VpnConfig{VpnMode::socks5, u"127.0.0.1"_s, 1080, {}, {}, {}}));
        QCOMPARE(ok, connected);
        QCOMPARE(connected ? vpn.proxy() : vpn.error(), outcome);
        if (!connected) {
            // A failed start leaves no engine behind.
            QTRY_VERIFY_WITH_TIMEOUT(vpn.findChildren<QProcess *>().isEmpty(), 5000);
        }
    }

    void engineGetsItsArgumentsAndCredentials()
    {
        QTemporaryDir dir;
        const QString record = dir.filePath(u"record"_s);
        const QString engine =
            scriptEngine(dir, u"engine"_s,
                         "printf '%s\\n' \"$@\" \"$ZENVIO_TUNNEL_USER\" \"$ZENVIO_TUNNEL_PASS\" > '" + record.toUtf8() +
                             "'\necho 'READY 4242'\nexec cat >/dev/null");
        TempStore store;
        VpnService vpn(optionsFor(store, engine));
        QVERIFY(await(vpn.connect(VpnConfig{VpnMode::socks5, u"localhost"_s, 1080, u"bob"_s, u"p w@x"_s, {}})));
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{u"-mode"_s, u"socks5"_s, u"-upstream"_s, u"127.0.0.1:1080"_s, u"bob"_s, u"p w@x"_s}));
        // The engine's proxy needs no credentials of its own.
        QCOMPARE(vpn.mpvProxy(), u"http://127.0.0.1:4242"_s);
    }

    // The WireGuard file holds a private key: the engine finds it readable by the user only,
    // with the endpoint resolved, and it is gone once the engine has answered.
    void wireGuardFileIsPrivateAndShortLived_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("connected");
        QTest::newRow("engine ready") << QByteArray("echo 'READY 5151'\nexec cat >/dev/null") << true;
        QTest::newRow("engine fails") << QByteArray("echo 'ERROR invalid PublicKey'") << false;
    }

    void wireGuardFileIsPrivateAndShortLived()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, connected);
        QTemporaryDir dir;
        const QString seen = dir.filePath(u"seen"_s);
        const QByteArray copy = "stat -c %a \"$4\" > '" + seen.toUtf8() + "'\ncat \"$4\" >> '" + seen.toUtf8() + "'\n";
        TempStore store;
        VpnService vpn(optionsFor(store, scriptEngine(dir, u"engine"_s, copy + answer)));
        const QString text =
            wgText(u"Address = 10.0.0.2/32"_s, u"PublicKey = %1\nEndpoint = localhost:51820"_s.arg(kPublic));
        QCOMPARE(await(vpn.connect(VpnConfig{VpnMode::wireguard, {}, 0, {}, {}, text})), connected);
        QCOMPARE(connected ? vpn.proxy() : vpn.error(),
                 connected ? u"127.0.0.1:5151"_s : u"WireGuard anahtarı geçersiz"_s);
        QFile file(seen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString engineSaw = QString::fromUtf8(file.readAll());
        QVERIFY(engineSaw.startsWith(u"600\n"_s));
        QVERIFY(engineSaw.contains(u"\nEndpoint = 127.0.0.1:51820\n"_s));
        QVERIFY(engineSaw.contains(kPrivate));
        QCOMPARE(wgFiles(store.dir()), QStringList());
    }

    // The real engine checks the configuration and never claims a tunnel it cannot run.
    void realEngineChecksWireGuard_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("error");
        // Nothing listens on the endpoint: a valid configuration still gets no handshake answer.
        const QString peer = u"PublicKey = %1\nEndpoint = 127.0.0.1:%2"_s.arg(kPublic).arg(unusedUdpPort());
        QTest::newRow("valid, silent endpoint")
            << wgText(u"Address = 10.0.0.2/32"_s, peer) << u"did not answer the handshake"_s;
        QTest::newRow("MTU 0") << wgText(u"Address = 10.0.0.2/32\nMTU = 0"_s, peer) << u"invalid MTU \"0\""_s;
        QTest::newRow("MTU 70000") << wgText(u"Address = 10.0.0.2/32\nMTU = 70000"_s, peer)
                                   << u"invalid MTU \"70000\""_s;
        QTest::newRow("short private key")
            << wgText(u"Address = 10.0.0.2/32"_s, peer).replace(kPrivate, u"c2hvcnQ="_s) << u"PrivateKey"_s;
        QTest::newRow("bad public key") << wgText(u"Address = 10.0.0.2/32"_s, peer).replace(kPublic, u"!!"_s)
                                        << u"PublicKey"_s;
        QTest::newRow("bad preshared key")
            << wgText(u"Address = 10.0.0.2/32"_s, peer + u"\nPresharedKey = abc"_s) << u"PresharedKey"_s;
        QTest::newRow("no address") << wgText(QString(), peer) << u"Address and a [Peer]"_s;
        QTest::newRow("no endpoint") << wgText(u"Address = 10.0.0.2/32"_s, u"PublicKey = %1"_s.arg(kPublic))
                                     << u"Address and a [Peer]"_s;
        QTest::newRow("unresolvable endpoint")
            << wgText(u"Address = 10.0.0.2/32"_s, u"PublicKey = %1\nEndpoint = vpn.invalid:51820"_s.arg(kPublic))
            << u"could not be resolved"_s;
    }

    void realEngineChecksWireGuard()
    {
        QFETCH(QString, config);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"wg.conf"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config.toUtf8());
        file.close();
        QProcess engine;
        engine.start(realEngine(), {u"-mode"_s, u"wireguard"_s, u"-wg"_s, path});
        QVERIFY(engine.waitForFinished(20000));
        const QString out = QString::fromUtf8(engine.readAllStandardOutput());
        QVERIFY2(out.startsWith(u"ERROR "_s) && out.contains(error), qPrintable(out));
        QVERIFY(!out.contains(u"READY"_s));
    }

    // An IPv6 endpoint where nobody answers: the engine gives up within its limit, before the
    // service's own, and says why.
    void wireGuardSilentEndpointThroughTheService()
    {
        TempStore store;
        auto options = optionsFor(store, realEngine());
        options.engineTimeout = 15s;
        VpnService vpn(options);
        const QString text = wgText(u"Address = 10.0.0.2/32"_s,
                                    u"PublicKey = %1\nEndpoint = [::1]:%2"_s.arg(kPublic).arg(unusedUdpPort()));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!await(vpn.connect(VpnConfig{VpnMode::wireguard, {}, 0, {}, {}, text}), 20s));
        QVERIFY(clock.elapsed() < 14000);
        QCOMPARE(vpn.state(), VpnState::failed);
        QVERIFY2(vpn.error().contains(u"did not answer the handshake"_s), qPrintable(vpn.error()));
        QCOMPARE(wgFiles(store.dir()), QStringList());
    }

    // The real thing: our engine against wireguard-go. A name resolved through the tunnel's
    // DNS, a plain request and a CONNECT tunnel through the engine's proxy reach the server in
    // the namespace, which sees the tunnel address as the client.
    void wireGuardAgainstARealServer()
    {
        WIREGUARD_LAB(lab);
        TempStore store;
        auto options = optionsFor(store, realEngine());
        options.engineTimeout = 15s;
        VpnService vpn(options);
        QVERIFY(await(vpn.connect(VpnConfig{VpnMode::wireguard, {}, 0, {}, {}, lab.clientConfig()}), 20s));
        QCOMPARE(vpn.state(), VpnState::connected);
        QVERIFY(lab.latestHandshake() > 0);

        QNetworkAccessManager network;
        const QUrl hello(u"http://media.zenvio.test:8080/hello"_s);
        network.setProxy(vpn.proxyFor(hello));
        const Fetched got = await(finish(startGet(network, hello)), 20s);
        QCOMPARE(got.error, QNetworkReply::NoError);
        QCOMPARE(got.body, QByteArray("hello ") + WireGuardLab::kClientTunnel);

        const QUrl bytes(u"http://10.232.0.1:8080/bytes?n=3000000"_s);
        const Fetched big = await(finish(startGet(network, bytes)), 30s);
        QCOMPARE(big.error, QNetworkReply::NoError);
        QCOMPARE(big.body.size(), 3000000);
        QVERIFY(big.body == pattern(0, 3000000));

        // CONNECT, spoken by hand, then HTTP inside the tunnel.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, vpn.proxy().section(u':', 1).toUShort());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("CONNECT media.zenvio.test:8080 HTTP/1.1\r\nHost: media.zenvio.test:8080\r\n\r\n"
                     "GET /hello HTTP/1.1\r\nHost: media.zenvio.test\r\nConnection: close\r\n\r\n");
        QByteArray reply;
        QElapsedTimer clock;
        clock.start();
        while (!reply.contains("hello 10.232.0.2") && clock.elapsed() < 15000 && socket.waitForReadyRead(1000))
            reply += socket.readAll();
        QVERIFY2(reply.startsWith("HTTP/1.1 200 Connection established\r\n\r\nHTTP/1.1 200 OK"), reply.constData());
        QVERIFY(reply.endsWith("hello 10.232.0.2"));

        // A name the tunnel's DNS does not know is a clean 502, not a hang.
        const Fetched unknown = await(finish(startGet(network, QUrl(u"http://nowhere.zenvio.test:8080/hello"_s))), 20s);
        QCOMPARE(unknown.status, 502);
    }

    // A server that does not know our key stays silent, as WireGuard servers do: the engine
    // reports the failed handshake within its limit.
    void wireGuardWrongServerKey()
    {
        WIREGUARD_LAB(lab);
        TempStore store;
        auto options = optionsFor(store, realEngine());
        options.engineTimeout = 15s;
        VpnService vpn(options);
        const QString stranger = WireGuardLab::pubKey(WireGuardLab::genKey());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!await(vpn.connect(VpnConfig{VpnMode::wireguard, {}, 0, {}, {}, lab.clientConfig(stranger)}), 20s));
        QVERIFY(clock.elapsed() < 14000);
        QVERIFY2(vpn.error().contains(u"did not answer the handshake"_s), qPrintable(vpn.error()));
        QCOMPARE(lab.latestHandshake(), 0);
    }

    // With the rekey time cut to two seconds, a download that lasts several of them goes on
    // across the new handshakes, byte for byte.
    void wireGuardRekeyKeepsADownloadGoing()
    {
        WIREGUARD_LAB(lab);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"wg.conf"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lab.clientConfig().toUtf8());
        file.close();
        QProcess engine;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(u"ZENVIO_TUNNEL_WG_REKEY_SECONDS"_s, u"2"_s);
        engine.setProcessEnvironment(env);
        engine.start(realEngine(), {u"-mode"_s, u"wireguard"_s, u"-wg"_s, path});
        QVERIFY(engine.waitForReadyRead(15000));
        const QByteArray line = engine.readLine().trimmed();
        QVERIFY2(line.startsWith("READY "), line.constData());
        const qint64 firstHandshake = lab.latestHandshake();

        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, line.mid(6).toUShort()));
        // 6.5 MB in 64 KiB steps 60 ms apart: about six seconds.
        const qint64 size = 100 * 65536;
        const Fetched got =
            await(finish(startGet(network, QUrl(u"http://10.232.0.1:8080/slow?n=%1&ms=60"_s.arg(size)))), 60s);
        QCOMPARE(got.error, QNetworkReply::NoError);
        QCOMPARE(got.body.size(), size);
        QVERIFY(got.body == pattern(0, size));
        QVERIFY2(lab.latestHandshake() >= firstHandshake + 2,
                 qPrintable(u"no rekey seen: %1 then %2"_s.arg(firstHandshake).arg(lab.latestHandshake())));
        engine.closeWriteChannel();
        QVERIFY(engine.waitForFinished(10000));
    }

    // Start-up waits a bounded time for a stored route, then goes on; the attempt finishes
    // on its own later.
    void startupGoesOnWhileTheRouteHangs()
    {
        QTemporaryDir dir;
        TempStore store;
        auto options = optionsFor(store, scriptEngine(dir, u"engine"_s, "exec cat >/dev/null"));
        options.initWait = 300ms;
        options.engineTimeout = 2s;
        VpnService vpn(options);
        await(vpn.save(VpnConfig{VpnMode::socks5, u"127.0.0.1"_s, 1080, {}, {}, {}}));
        QFile leftover(QDir(store.dir()).filePath(u"wg_1700000000000.conf"_s));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        QFile other(QDir(store.dir()).filePath(u"keep.conf"_s));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        await(vpn.init(), 1500ms);
        QCOMPARE(vpn.state(), VpnState::connecting);
        // The factory is in place before the route: requests meanwhile go direct.
        const auto meanwhile =
            QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(u"http://cdn.example.org/"_s)));
        QCOMPARE(meanwhile.value(0).type(), QNetworkProxy::NoProxy);
        // Files a crashed run left behind are gone; others stay.
        QCOMPARE(wgFiles(store.dir()), QStringList());
        QVERIFY(QFile::exists(other.fileName()));

        QTRY_COMPARE_WITH_TIMEOUT(vpn.state(), VpnState::failed, 10000);
        QCOMPARE(vpn.error(), u"VPN bileşeni yanıt vermedi"_s);
    }

    void startupWithoutStoredRouteStartsNothing()
    {
        TempStore store;
        VpnService vpn(optionsFor(store, realEngine()));
        await(vpn.init(), 1500ms);
        QCOMPARE(vpn.state(), VpnState::off);
        QVERIFY(vpn.findChildren<QProcess *>().isEmpty());
    }

    // A newer connect replaces an attempt that is still waiting for its engine.
    void newerConnectWins()
    {
        QTemporaryDir dir;
        TempStore store;
        VpnService vpn(optionsFor(store, scriptEngine(dir, u"engine"_s, "exec cat >/dev/null")));
        bool firstDone = false;
        bool firstOk = true;
        auto first = [](VpnService *vpn, bool *done, bool *ok) -> QCoro::Task<void> {
            *ok = co_await vpn->connect(VpnConfig{VpnMode::socks5, u"127.0.0.1"_s, 1080, {}, {}, {}});
            *done = true;
        }(&vpn, &firstDone, &firstOk);
        QCOMPARE(vpn.state(), VpnState::connecting);
        QVERIFY(await(vpn.connect(VpnConfig{VpnMode::http, u"proxy.example.net"_s, 3128, {}, {}, {}})));
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, 5000);
        QVERIFY(!firstOk);
        QCOMPARE(vpn.state(), VpnState::connected);
        QCOMPARE(vpn.proxy(), u"proxy.example.net:3128"_s);
        QTRY_VERIFY_WITH_TIMEOUT(vpn.findChildren<QProcess *>().isEmpty(), 5000);
    }
};

QTEST_GUILESS_MAIN(TestVpnTunnel)
#include "tst_vpn_tunnel.moc"
