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
#include "support/wireguard_lab.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace test_support;

namespace {

// The build directory comes from the environment. With the variable unset, the path becomes
// /bin/zenvio_tunnel.
QString realEngine()
{
    return qEnvironmentVariable("ZENVIO_BUILD_DIR") + u"/bin/zenvio_tunnel"_s;
}

// The options point into the store, which must therefore outlive the service. Tests that depend on
// the time limit replace the ten seconds set here.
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
    // The body goes into the script unchanged, so quoting for the shell is up to the caller. A
    // write error aborts the whole run, since no test could go on without its engine.
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body + "\n") < 0)
        qFatal("could not write a script engine");
    // The file must be closed before it is run: that flushes the text, and Linux refuses to
    // execute a file still open for writing.
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Lists only names of the form wg_*.conf, the ones the service uses for its WireGuard files. A
// neighbour such as keep.conf is not reported.
QStringList wgFiles(const QString &dir)
{
    return QDir(dir).entryList({u"wg_*.conf"_s}, QDir::Files);
}

// A UDP port on the loopback that nobody listens on (bound, noted, released).
quint16 unusedUdpPort()
{
    QUdpSocket probe;
    // Port 0 lets the system pick a free one. The socket closes when the function returns, which
    // releases the port.
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Both keys are well formed, 44 base64 characters for 32 bytes, so a row that fails on a key does
// so because of what that row replaced.
const QString kPrivate = u"yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk="_s;
const QString kPublic = u"xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg="_s;

// An empty interfaceExtra leaves a blank line in the [Interface] section. The peer text is put in
// as it stands, so a caller can leave out fields to build an incomplete configuration.
QString wgText(const QString &interfaceExtra, const QString &peer)
{
    return u"[Interface]\nPrivateKey = %1\n%2\n[Peer]\n%3\n"_s.arg(kPrivate, interfaceExtra, peer);
}

// The byte at position p is p % 251, so offset 250 and size 3 give 250, 0, 1. Because 251 does not
// divide a power of two, a lost or repeated 64 KiB block shows: 65536 % 251 is 25, and what
// follows is shifted by that much.
QByteArray pattern(qint64 offset, qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((offset + i) % 251);
    return out;
}

// This has to be a macro: QSKIP and QVERIFY2 return from the function they stand in, and from a
// helper they would not end the test. It also declares the lab in the test's own scope, so the lab
// lives until the test ends.
#define WIREGUARD_LAB(lab)                                                                                             \
    if (const QString why = WireGuardLab::missing(); !why.isEmpty())                                                   \
        QSKIP(qPrintable(u"WireGuard lab skipped: "_s + why));                                                         \
    WireGuardLab lab;                                                                                                  \
    QVERIFY2(lab.error().isEmpty(), qPrintable(lab.error()))

} // namespace

// The tests drive the engine in three ways: the real one through the service, scripts through the
// service, and the real one started directly as a process. The protocol is the same in each. The
// engine gets its mode and upstream as arguments, prints a READY line with its local proxy port or
// an ERROR line with a reason, and then runs until its standard input closes. Each test builds its
// own servers, store and service, so their order does not matter.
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
        // The at sign, the colon and the non-ASCII letter would upset a password pasted into a URL
        // or split at a colon.
        QTest::newRow("user and password") << QByteArray("bob") << QByteArray("p@ss:wörd");
    }

    void socksTraffic()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, pass);
        Microsocks socks({user, pass});
        FakeHttpServer target;
        // The answer tells which way the request came in, so a mix-up between plain and TLS
        // connections shows in the body.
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
        // The route's proxy is the engine's own listener on the loopback, not the SOCKS server,
        // and it speaks HTTP to its clients.
        QVERIFY(vpn.proxy().startsWith(u"127.0.0.1:"_s));
        QCOMPARE(vpn.mpvProxy(), u"http://"_s + vpn.proxy());
        QCOMPARE(vpn.findProxy(QUrl(u"https://cdn.example.org/"_s)), u"PROXY "_s + vpn.proxy());

        // The engine's proxy set on the client itself: Qt skips the application factory for
        // 127.0.0.1 targets, and microsocks resolves no test names.
        QNetworkAccessManager network;
        network.setProxy(vpn.proxyFor(QUrl(u"http://cdn.example.org/"_s)));
        QCOMPARE(network.proxy().port(), vpn.proxy().section(u':', 1).toUShort());
        // Started first, so that this request is already under way while the others pass.
        QNetworkReply *held = startGet(network, target.url(u"/hang"_s));
        QList<QNetworkReply *> replies;
        // Plain and TLS requests alternate, which puts plain ones at even positions and TLS ones
        // at odd positions. The check of the bodies below relies on that order.
        for (int i = 0; i < 3; ++i) {
            replies << startGet(network, target.url(u"/hello"_s, Scheme::Http));
            replies << startGet(network, target.url(u"/hello"_s, Scheme::Https), TestTls::clientConfiguration());
        }
        for (int i = 0; i < replies.size(); ++i) {
            const Fetched got = await(finish(replies[i]), 20s);
            QCOMPARE(got.error, QNetworkReply::NoError);
            QCOMPARE(got.body, QByteArray(i % 2 ? "hello over TLS" : "hello in the clear"));
        }
        // The stalled request must still be open once the six others are done, otherwise it would
        // not have tested anything.
        QVERIFY(!held->isFinished());
        QCOMPARE(target.requestCount(u"/hello"_s), 6);
        // The server will not answer this request, so the test ends it itself.
        held->abort();
    }

    void socksServerRefusesTheCredentials()
    {
        Microsocks socks({"bob", "right"});
        TempStore store;
        VpnService vpn(optionsFor(store, realEngine()));
        // Unlike an HTTP route, a SOCKS5 route is tried out while connecting, so a wrong password
        // fails here and not at the first request.
        QVERIFY(
            !await(vpn.connect(VpnConfig{VpnMode::socks5, u"127.0.0.1"_s, socks.port(), u"bob"_s, u"wrong"_s, {}})));
        QCOMPARE(vpn.state(), VpnState::failed);
        // The engine's own wording comes through unchanged.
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
        // The service keeps its engine process as a child object, which is how the test gets hold
        // of the process to kill.
        QList<QProcess *> engines = vpn.findChildren<QProcess *>();
        QCOMPARE(engines.size(), 1);
        // Attached after connecting, so the spy counts just the changes that follow the engine's
        // death.
        QSignalSpy changed(&vpn, &VpnService::changed);
        // The starting value differs from the empty string expected below, so the comparison also
        // proves that the handler ran.
        QString mpvProxyWhenTold = u"unset"_s;
        // Reads the proxy from inside the signal. The service must have cleared it before telling
        // its listeners, or a player would be handed the address of a dead proxy.
        QObject::connect(&vpn, &VpnService::changed, &vpn, [&] { mpvProxyWhenTold = vpn.mpvProxy(); });

        ::kill(static_cast<pid_t>(engines.first()->processId()), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(vpn.state(), VpnState::failed, 10000);
        QCOMPARE(vpn.error(), u"VPN bağlantısı kesildi"_s);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(mpvProxyWhenTold, QString());
        // Once the route has failed, lookups must stop naming the port that nobody serves any
        // more.
        QCOMPARE(vpn.findProxy(QUrl(u"http://cdn.example.org/"_s)), u"DIRECT"_s);
    }

    void engineExitsWhenItsInputCloses()
    {
        Microsocks socks({});
        QProcess engine;
        // Started without the service, to test the engine's own behaviour.
        engine.start(realEngine(), {u"-mode"_s, u"socks5"_s, u"-upstream"_s, u"127.0.0.1:%1"_s.arg(socks.port())});
        QVERIFY(engine.waitForReadyRead(10000));
        QVERIFY(engine.readLine().startsWith("READY "));
        // End of input is the engine's signal to stop. It lets the engine end together with its
        // parent, even when the parent has no chance to kill it.
        engine.closeWriteChannel();
        QVERIFY(engine.waitForFinished(10000));
        // Shows that the engine ended by itself and not through a signal. The exit code is not
        // checked.
        QCOMPARE(engine.exitStatus(), QProcess::NormalExit);
    }

    // The protocol's corners, with scripts that answer as told.
    void engineAnswers_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("outcome"); // the proxy when connected, else the error
        // Lines before the verdict are skipped and the trailing space after the port is dropped.
        // The closing exec cat keeps the script running until its input closes, as the real engine
        // does, and replaces the shell so that no second process is left.
        QTest::newRow("noise, then READY")
            << QByteArray("echo starting\necho 'READY 18080 '\nexec cat >/dev/null") << true << u"127.0.0.1:18080"_s;
        // An error that mentions PrivateKey is replaced by the service's own message about an
        // invalid WireGuard key, even though this route is a SOCKS5 one.
        QTest::newRow("ERROR about a key") << QByteArray("echo 'ERROR invalid PrivateKey'\nexec cat >/dev/null")
                                           << false << u"WireGuard anahtarı geçersiz"_s;
        // The verdict is read from standard output alone, and an error without a special meaning
        // is passed on as it stands.
        QTest::newRow("ERROR as is, stderr ignored")
            << QByteArray("echo 'READY-ish' >&2\necho 'ERROR upstream gone'") << false << u"upstream gone"_s;
        // The READY that follows must not turn a reported failure into a connection.
        QTest::newRow("first verdict wins") << QByteArray("echo 'ERROR no'\necho 'READY 1'") << false << u"no"_s;
        // An engine that ends without a verdict gets a different message from one that stays
        // silent until the time limit, as in the next row.
        QTest::newRow("ends without a verdict")
            << QByteArray("echo hello\nexit 3") << false << u"VPN bileşeni başlatılamadı"_s;
        QTest::newRow("never answers") << QByteArray("exec cat >/dev/null") << false << u"VPN bileşeni yanıt vermedi"_s;
        // An empty script makes the test point at a file that does not exist.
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
        // Only the "never answers" row is meant to use up this limit; it keeps that row short.
        options.engineTimeout = 500ms;
        VpnService vpn(options);
        const bool ok = await(vpn.connect(VpnConfig{VpnMode::socks5, u"127.0.0.1"_s, 1080, {}, {}, {}}));
        QCOMPARE(ok, connected);
        // The outcome column has two meanings: the proxy address on success and the error text on
        // failure.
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
        // printf repeats its format for each argument, so the record holds one value per line: the
        // command line first, then the user and the password from the environment. It is written
        // before READY, so the file is complete when connect() returns.
        const QString engine =
            scriptEngine(dir, u"engine"_s,
                         "printf '%s\\n' \"$@\" \"$ZENVIO_TUNNEL_USER\" \"$ZENVIO_TUNNEL_PASS\" > '" + record.toUtf8() +
                             "'\necho 'READY 4242'\nexec cat >/dev/null");
        TempStore store;
        VpnService vpn(optionsFor(store, engine));
        QVERIFY(await(vpn.connect(VpnConfig{VpnMode::socks5, u"localhost"_s, 1080, u"bob"_s, u"p w@x"_s, {}})));
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The list shows three things: the host name arrives resolved, the credentials stay off
        // the command line, and a space or an at sign in the password needs no escaping. Skipping
        // empty parts drops the piece after the last line break.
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
        // With the arguments -mode wireguard -wg PATH, the fourth one is the configuration file.
        // The script writes the file's mode first and then appends its content, so the mode is the
        // first line of the result.
        const QByteArray copy = "stat -c %a \"$4\" > '" + seen.toUtf8() + "'\ncat \"$4\" >> '" + seen.toUtf8() + "'\n";
        TempStore store;
        // The copy is taken before the answer is printed, because the service removes the file
        // once it has the answer.
        VpnService vpn(optionsFor(store, scriptEngine(dir, u"engine"_s, copy + answer)));
        const QString text =
            wgText(u"Address = 10.0.0.2/32"_s, u"PublicKey = %1\nEndpoint = localhost:51820"_s.arg(kPublic));
        QCOMPARE(await(vpn.connect(VpnConfig{VpnMode::wireguard, {}, 0, {}, {}, text})), connected);
        // The failing row expects the message for a bad key, which an error naming PublicKey leads
        // to as well.
        QCOMPARE(connected ? vpn.proxy() : vpn.error(),
                 connected ? u"127.0.0.1:5151"_s : u"WireGuard anahtarı geçersiz"_s);
        QFile file(seen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString engineSaw = QString::fromUtf8(file.readAll());
        // Octal 600 means read and write for the owner and nothing for anyone else.
        QVERIFY(engineSaw.startsWith(u"600\n"_s));
        // The configuration said localhost. The engine must find the address in its place, with
        // the port unchanged.
        QVERIFY(engineSaw.contains(u"\nEndpoint = 127.0.0.1:51820\n"_s));
        QVERIFY(engineSaw.contains(kPrivate));
        // Holds for both rows: the file goes away after a failure just as after a success.
        QCOMPARE(wgFiles(store.dir()), QStringList());
    }

    // The real engine checks the configuration and never claims a tunnel it cannot run.
    void realEngineChecksWireGuard_data()
    {
        // The error column is a piece of the expected message, not the whole of it.
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("error");
        // Nothing listens on the endpoint: a valid configuration still gets no handshake answer.
        const QString peer = u"PublicKey = %1\nEndpoint = 127.0.0.1:%2"_s.arg(kPublic).arg(unusedUdpPort());
        QTest::newRow("valid, silent endpoint")
            << wgText(u"Address = 10.0.0.2/32"_s, peer) << u"did not answer the handshake"_s;
        // This row and the next try values outside both ends of the usable range, and the message
        // must quote the value it refuses.
        QTest::newRow("MTU 0") << wgText(u"Address = 10.0.0.2/32\nMTU = 0"_s, peer) << u"invalid MTU \"0\""_s;
        QTest::newRow("MTU 70000") << wgText(u"Address = 10.0.0.2/32\nMTU = 70000"_s, peer)
                                   << u"invalid MTU \"70000\""_s;
        // Valid base64, but eight characters stand for far fewer than the 32 bytes of a key.
        QTest::newRow("short private key")
            << wgText(u"Address = 10.0.0.2/32"_s, peer).replace(kPrivate, u"c2hvcnQ="_s) << u"PrivateKey"_s;
        QTest::newRow("bad public key") << wgText(u"Address = 10.0.0.2/32"_s, peer).replace(kPublic, u"!!"_s)
                                        << u"PublicKey"_s;
        QTest::newRow("bad preshared key")
            << wgText(u"Address = 10.0.0.2/32"_s, peer + u"\nPresharedKey = abc"_s) << u"PresharedKey"_s;
        // A missing address and a missing endpoint lead to the same message, so this row and the
        // next look for the same text.
        QTest::newRow("no address") << wgText(QString(), peer) << u"Address and a [Peer]"_s;
        QTest::newRow("no endpoint") << wgText(u"Address = 10.0.0.2/32"_s, u"PublicKey = %1"_s.arg(kPublic))
                                     << u"Address and a [Peer]"_s;
        // The .invalid domain is reserved and does not resolve, so the row does not depend on the
        // network's DNS.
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
        // Closing writes out the buffered text before the engine reads the file.
        file.close();
        QProcess engine;
        engine.start(realEngine(), {u"-mode"_s, u"wireguard"_s, u"-wg"_s, path});
        // The engine must end by itself after an error. The limit leaves time for the silent
        // endpoint, where the engine waits for a handshake first.
        QVERIFY(engine.waitForFinished(20000));
        const QString out = QString::fromUtf8(engine.readAllStandardOutput());
        QVERIFY2(out.startsWith(u"ERROR "_s) && out.contains(error), qPrintable(out));
        // Looks through the whole output, so a READY printed after the error is caught as well.
        QVERIFY(!out.contains(u"READY"_s));
    }

    // An IPv6 endpoint where nobody answers: the engine gives up within its limit, before the
    // service's own, and says why.
    void wireGuardSilentEndpointThroughTheService()
    {
        TempStore store;
        auto options = optionsFor(store, realEngine());
        // Longer than the engine's own limit, so that the engine's reason arrives before the
        // service gives up with its general message.
        options.engineTimeout = 15s;
        VpnService vpn(options);
        // The brackets separate the IPv6 address from the port and have to survive the service's
        // handling of the endpoint.
        const QString text = wgText(u"Address = 10.0.0.2/32"_s,
                                    u"PublicKey = %1\nEndpoint = [::1]:%2"_s.arg(kPublic).arg(unusedUdpPort()));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!await(vpn.connect(VpnConfig{VpnMode::wireguard, {}, 0, {}, {}, text}), 20s));
        // Less than the 15 seconds of the service, which proves that the engine ended the attempt.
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
        // The waits are staggered: the test allows 20 seconds, the service 15, and the engine's
        // own limit lies below both.
        QVERIFY(await(vpn.connect(VpnConfig{VpnMode::wireguard, {}, 0, {}, {}, lab.clientConfig()}), 20s));
        QCOMPARE(vpn.state(), VpnState::connected);
        // The lab's side confirms the handshake, so success does not rest on the engine's word
        // alone.
        QVERIFY(lab.latestHandshake() > 0);

        QNetworkAccessManager network;
        const QUrl hello(u"http://media.zenvio.test:8080/hello"_s);
        network.setProxy(vpn.proxyFor(hello));
        const Fetched got = await(finish(startGet(network, hello)), 20s);
        QCOMPARE(got.error, QNetworkReply::NoError);
        // The server puts the client address it saw into its answer, which shows that the request
        // came out of the tunnel.
        QCOMPARE(got.body, QByteArray("hello ") + lab.clientTunnel().toLatin1());

        // An address instead of a name leaves DNS out, so this request tests bulk transfer alone.
        const QUrl bytes(u"http://10.232.0.1:8080/bytes?n=3000000"_s);
        const Fetched big = await(finish(startGet(network, bytes)), 30s);
        QCOMPARE(big.error, QNetworkReply::NoError);
        QCOMPARE(big.body.size(), 3000000);
        // Compared with QVERIFY so that a mismatch does not print the bodies. The size is checked
        // first and gives the clearer message when data is missing.
        QVERIFY(big.body == pattern(0, 3000000));

        // CONNECT, spoken by hand, then HTTP inside the tunnel.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, vpn.proxy().section(u':', 1).toUShort());
        QVERIFY(socket.waitForConnected(5000));
        // The inner request is sent together with the CONNECT, without waiting for the 200. The
        // engine must pass on bytes that arrive right behind the CONNECT headers and not drop
        // them.
        socket.write("CONNECT media.zenvio.test:8080 HTTP/1.1\r\nHost: media.zenvio.test:8080\r\n\r\n"
                     "GET /hello HTTP/1.1\r\nHost: media.zenvio.test\r\nConnection: close\r\n\r\n");
        QByteArray reply;
        QElapsedTimer clock;
        clock.start();
        // The reply may come in several pieces. The loop ends with the expected text, after 15
        // seconds, or when a second passes without data, and the checks below then judge what has
        // arrived.
        while (!reply.contains("hello 10.232.0.2") && clock.elapsed() < 15000 && socket.waitForReadyRead(1000))
            reply += socket.readAll();
        // The engine's answer to CONNECT ends at the blank line, and the server's own answer must
        // follow it directly with nothing in between.
        QVERIFY2(reply.startsWith("HTTP/1.1 200 Connection established\r\n\r\nHTTP/1.1 200 OK"), reply.constData());
        QVERIFY(reply.endsWith("hello 10.232.0.2"));

        // A name the tunnel's DNS does not know is a clean 502, not a hang.
        const Fetched unknown = await(finish(startGet(network, QUrl(u"http://nowhere.zenvio.test:8080/hello"_s))), 20s);
        // The 502 is the engine's own answer and shows that its proxy still responds after a
        // failed lookup.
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
        // The private key is thrown away after the public one is derived from it, so nobody in the
        // lab can answer for this key.
        const QString stranger = WireGuardLab::pubKey(WireGuardLab::genKey());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!await(vpn.connect(VpnConfig{VpnMode::wireguard, {}, 0, {}, {}, lab.clientConfig(stranger)}), 20s));
        QVERIFY(clock.elapsed() < 14000);
        QVERIFY2(vpn.error().contains(u"did not answer the handshake"_s), qPrintable(vpn.error()));
        // Zero means that the server has not completed a handshake with this client.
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
        // Started directly and not through the service, so that the test can add a variable to the
        // engine's environment.
        QProcess engine;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(u"ZENVIO_TUNNEL_WG_REKEY_SECONDS"_s, u"2"_s);
        engine.setProcessEnvironment(env);
        engine.start(realEngine(), {u"-mode"_s, u"wireguard"_s, u"-wg"_s, path});
        // The engine prints nothing before its verdict here, so the first line must be READY.
        QVERIFY(engine.waitForReadyRead(15000));
        const QByteArray line = engine.readLine().trimmed();
        QVERIFY2(line.startsWith("READY "), line.constData());
        // Taken before the download, as the value that a later handshake has to exceed.
        const qint64 firstHandshake = lab.latestHandshake();

        QNetworkAccessManager network;
        // Skips the six characters of "READY ", so "READY 18080" gives port 18080.
        network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, line.mid(6).toUShort()));
        // 6.5 MB in 64 KiB steps 60 ms apart: about six seconds.
        const qint64 size = 100 * 65536;
        const Fetched got =
            await(finish(startGet(network, QUrl(u"http://10.232.0.1:8080/slow?n=%1&ms=60"_s.arg(size)))), 60s);
        QCOMPARE(got.error, QNetworkReply::NoError);
        QCOMPARE(got.body.size(), size);
        QVERIFY(got.body == pattern(0, size));
        // Without this check the test would also pass if no new handshake had taken place.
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
        // The three limits must keep their order: start-up waits 300 ms, the test allows it 1.5 s,
        // and the engine has 2 s. That way init() can return in time only by leaving the attempt
        // unfinished.
        options.initWait = 300ms;
        options.engineTimeout = 2s;
        VpnService vpn(options);
        // Stores the route that init() then picks up as if from an earlier run.
        await(vpn.save(VpnConfig{VpnMode::socks5, u"127.0.0.1"_s, 1080, {}, {}, {}}));
        // The name matches the service's own pattern, while keep.conf below does not. The pair
        // shows that clean-up goes by name.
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
        // value(0) gives a default proxy for an empty list, whose type is not NoProxy, so the
        // check would fail without reading past the end.
        QCOMPARE(meanwhile.value(0).type(), QNetworkProxy::NoProxy);
        // Files a crashed run left behind are gone; others stay.
        QCOMPARE(wgFiles(store.dir()), QStringList());
        QVERIFY(QFile::exists(other.fileName()));

        // The silent engine reaches its two-second limit while this polls, which shows that the
        // attempt carried on after init() returned.
        QTRY_COMPARE_WITH_TIMEOUT(vpn.state(), VpnState::failed, 10000);
        QCOMPARE(vpn.error(), u"VPN bileşeni yanıt vermedi"_s);
    }

    void startupWithoutStoredRouteStartsNothing()
    {
        TempStore store;
        // The real engine is configured, so the missing process below means that none was started,
        // not that none was found.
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
        // The script reads its input and says nothing, so the first attempt would stay open for
        // the full ten seconds if nothing replaced it.
        VpnService vpn(optionsFor(store, scriptEngine(dir, u"engine"_s, "exec cat >/dev/null")));
        bool firstDone = false;
        // Starts as true, so the check below holds only if the first connect() really returned
        // false.
        bool firstOk = true;
        // The pointers are parameters and not captures. The lambda object is gone at the end of
        // this statement while the coroutine is still suspended, and only parameters are copied
        // into the coroutine's own frame.
        auto first = [](VpnService *vpn, bool *done, bool *ok) -> QCoro::Task<void> {
            *ok = co_await vpn->connect(VpnConfig{VpnMode::socks5, u"127.0.0.1"_s, 1080, {}, {}, {}});
            *done = true;
        }(&vpn, &firstDone, &firstOk);
        // The coroutine runs up to its first suspension as soon as it is called, so the state has
        // changed without the event loop running.
        QCOMPARE(vpn.state(), VpnState::connecting);
        // An HTTP route needs no engine process, so it connects although the configured script
        // gives no answer.
        QVERIFY(await(vpn.connect(VpnConfig{VpnMode::http, u"proxy.example.net"_s, 3128, {}, {}, {}})));
        // Five seconds is below the engine's limit of ten, so the first attempt must have been
        // ended by the newer one and not by its own timeout.
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, 5000);
        QVERIFY(!firstOk);
        // The end of the replaced attempt must not overwrite the state or the proxy of the one
        // that took its place.
        QCOMPARE(vpn.state(), VpnState::connected);
        QCOMPARE(vpn.proxy(), u"proxy.example.net:3128"_s);
        // The script of the first attempt must go too, though its process may take a moment to
        // disappear.
        QTRY_VERIFY_WITH_TIMEOUT(vpn.findChildren<QProcess *>().isEmpty(), 5000);
    }
};

QTEST_GUILESS_MAIN(TestVpnTunnel)
#include "tst_vpn_tunnel.moc"
