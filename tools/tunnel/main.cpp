// zenvio_tunnel: the player's tunnel engine.
//
//   zenvio_tunnel -mode socks5 -upstream IP:PORT      (ZENVIO_TUNNEL_USER / ZENVIO_TUNNEL_PASS)
//   zenvio_tunnel -mode wireguard -wg FILE
//
// It offers an HTTP proxy (plain requests and CONNECT) on 127.0.0.1 at a port it picks and
// answers on standard output with one line: "READY <port>" once the proxy serves, or
// "ERROR <text>" before it exits. It ends when its standard input closes or when it is killed.

#include "lwip_stack.h"
#include "proxy_server.h"
#include "socks5_connector.h"
#include "socks5_dialer.h"
#include "wg_crypto.h"
#include "wg_tunnel.h"
#include "wireguard_config.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr std::chrono::seconds kProbeTimeout{10};
// The player waits 15 s for our answer; a server that has not answered a handshake in 10 s
// (two initiations) is unreachable or does not know our key.
constexpr std::chrono::seconds kHandshakeLimit{10};

void say(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

[[noreturn]] void failAndExit(const QString &text)
{
    say(QStringLiteral("ERROR ") + text);
    std::_Exit(1);
}

// The player keeps our standard input open while it wants us; its end (or the player's) is
// our cue to go. A blocking read on a thread of its own works the same on every platform.
void exitWhenStdinCloses()
{
    std::thread([] {
        char buffer[256];
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
        std::_Exit(0);
    }).detach();
}

QString argument(const QStringList &args, const QString &name)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

// "IP:PORT" or "[IPv6]:PORT"; the player resolves names before it starts us.
bool parseUpstream(const QString &text, Socks5Upstream &upstream)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535 || !upstream.address.setAddress(host))
        return false;
    upstream.port = static_cast<quint16>(port);
    return true;
}

void runSocks5(const QStringList &args)
{
    Socks5Upstream upstream;
    if (!parseUpstream(argument(args, QStringLiteral("-upstream")), upstream))
        failAndExit(QStringLiteral("-upstream must be an IP address and port"));
    upstream.user = qgetenv("ZENVIO_TUNNEL_USER");
    upstream.pass = qgetenv("ZENVIO_TUNNEL_PASS");

    // Check the server and the credentials once before announcing a proxy that would only fail.
    auto *probe = new Socks5Connector(upstream, std::nullopt, qApp);
    auto *limit = new QTimer(qApp);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, qApp,
                     [] { failAndExit(QStringLiteral("SOCKS5 server did not answer")); });
    QObject::connect(probe, &Socks5Connector::failed, qApp, [](const QString &reason) { failAndExit(reason); });
    QObject::connect(probe, &Socks5Connector::ready, qApp, [probe, limit, upstream] {
        limit->stop();
        probe->deleteLater();
        static Socks5Dialer dialer(upstream);
        auto *server = new ProxyServer(&dialer, qApp);
        if (!server->listen(QHostAddress::LocalHost, 0))
            failAndExit(QStringLiteral("local proxy could not listen: ") + server->errorString());
        say(QStringLiteral("READY ") + QString::number(server->serverPort()));
    });
    limit->start(kProbeTimeout);
    probe->start();
}

// Test hook: a shorter rekey interval, in seconds, to exercise rekeying in a short run.
WgTimings timingsFromEnvironment()
{
    WgTimings timings;
    bool ok = false;
    const int rekey = qEnvironmentVariableIntValue("ZENVIO_TUNNEL_WG_REKEY_SECONDS", &ok);
    if (ok && rekey > 0)
        timings.rekeyAfterTime = std::chrono::seconds(rekey);
    return timings;
}

void runWireGuard(const QStringList &args)
{
    const QString path = argument(args, QStringLiteral("-wg"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        failAndExit(QStringLiteral("cannot read the WireGuard configuration file"));
    QByteArray bytes = file.readAll();
    file.close();
    auto parsed = readWireGuardConfig(QString::fromUtf8(bytes));
    wg::wipe(bytes.data(), static_cast<size_t>(bytes.size()));
    if (const auto *problem = std::get_if<QString>(&parsed))
        failAndExit(*problem);
    if (!wg::initCrypto())
        failAndExit(QStringLiteral("the crypto library could not start"));
    WireGuardSettings &settings = std::get<WireGuardSettings>(parsed);

    auto *tunnel = new WgTunnel(settings, timingsFromEnvironment(), qApp);
    auto *stack = new LwipStack(
        settings, [tunnel](const std::uint8_t *packet, std::size_t size) { tunnel->sendIp(packet, size); }, qApp);
    tunnel->ipReceived = [stack](const std::uint8_t *packet, std::size_t size) { stack->input(packet, size); };
    wg::wipe(settings.privateKey.data(), settings.privateKey.size());
    wg::wipe(settings.presharedKey.data(), settings.presharedKey.size());

    auto *limit = new QTimer(qApp);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, qApp, [] {
        failAndExit(QStringLiteral("the WireGuard server did not answer the handshake within %1 s "
                                   "(endpoint unreachable, or the server does not accept this key)")
                        .arg(kHandshakeLimit.count()));
    });
    // Only a completed handshake may announce READY: the application would otherwise believe
    // its traffic is protected while nothing flows.
    QObject::connect(tunnel, &WgTunnel::established, qApp, [tunnel, stack, limit] {
        if (!limit->isActive())
            return; // later handshakes are rekeys
        limit->stop();
        auto *resolver = new LwipResolver(*stack, qApp);
        static std::unique_ptr<LwipDialer> dialer;
        dialer = std::make_unique<LwipDialer>(*stack, *resolver);
        auto *server = new ProxyServer(dialer.get(), qApp);
        if (!server->listen(QHostAddress::LocalHost, 0))
            failAndExit(QStringLiteral("local proxy could not listen: ") + server->errorString());
        Q_UNUSED(tunnel);
        say(QStringLiteral("READY ") + QString::number(server->serverPort()));
    });
    limit->start(kHandshakeLimit);
    QString error;
    if (!tunnel->start(&error))
        failAndExit(error);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    exitWhenStdinCloses();

    const QString mode = argument(args, QStringLiteral("-mode"));
    if (mode == QLatin1StringView("socks5"))
        runSocks5(args);
    else if (mode == QLatin1StringView("wireguard"))
        runWireGuard(args);
    else
        failAndExit(QStringLiteral("usage: -mode socks5 -upstream IP:PORT | -mode wireguard -wg FILE"));

    const int code = app.exec();
    std::fflush(stdout);
    std::_Exit(code);
}
