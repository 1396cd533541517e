// Runs a WireGuard server (wireguard-go) in a network namespace of its own, writes a client
// configuration for it, and starts a command inside the namespace: the demo provider listening
// on the server's tunnel address, so that only a client coming through the tunnel reaches it.
//
//   wireguard_lab --client-config FILE [--net N] [-- COMMAND [ARGUMENTS…]]
//
// Prints "LAB READY server=<tunnel address> client=<client's tunnel address> endpoint=<host:port>
// namespace=<name>" once the lab is up; the command's output goes to standard output as it
// comes. SIGUSR1 prints "LAB STATS received=<bytes> sent=<bytes> handshake=<seconds>": what the
// server took from and gave to the client, as wg counts it. SIGTERM or SIGINT prints the stats,
// stops the command and removes the lab; so does the command's own end.
#include "support/wireguard_lab.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using test_support::WireGuardLab;

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char code = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &code, 1);
}

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

bool writePrivate(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // An existing file keeps its mode on open: narrow it before the key goes in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(content) == content.size() && file.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"wireguard_lab"_s);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"A WireGuard server in a network namespace, with a command (the demo provider) behind it."_s);
    parser.addHelpOption();
    const QCommandLineOption config(u"client-config"_s, u"Where the client configuration is written (mode 600)."_s,
                                    u"file"_s);
    const QCommandLineOption net(u"net"_s,
                                 u"The host side on 10.N.0.0/30, the tunnel on 10.N+1.0.0/24 (default 241; the "
                                 "tunnel tests use 231)."_s,
                                 u"N"_s, u"241"_s);
    parser.addOptions({config, net});
    parser.addPositionalArgument(u"command"_s, u"What to run inside the namespace (after --)."_s);
    parser.process(app);
    if (!parser.isSet(config)) {
        say(u"--client-config is needed"_s);
        return 2;
    }
    bool ok = false;
    const int hostNet = parser.value(net).toInt(&ok);
    if (!ok || hostNet < 1 || hostNet > 253 || hostNet == 231) {
        say(u"--net takes 1 to 253, not 231 (the tunnel tests' own)"_s);
        return 2;
    }
    if (const QString why = WireGuardLab::missing(); !why.isEmpty()) {
        say(u"LAB ERROR "_s + why);
        return 1;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        say(u"LAB ERROR no signal pipe"_s);
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGUSR1})
        sigaction(signal, &action, nullptr);

    WireGuardLab lab({u"zwl"_s, hostNet, hostNet + 1});
    if (!lab.error().isEmpty()) {
        say(u"LAB ERROR "_s + lab.error());
        return 1;
    }
    if (!writePrivate(parser.value(config), lab.clientConfig().toUtf8())) {
        say(u"LAB ERROR cannot write "_s + parser.value(config));
        return 1;
    }

    const auto stats = [&lab] {
        const WireGuardLab::Transfer t = lab.transfer();
        say(u"LAB STATS received=%1 sent=%2 handshake=%3"_s.arg(t.received).arg(t.sent).arg(lab.latestHandshake()));
    };

    QProcess command;
    command.setProcessChannelMode(QProcess::ForwardedChannels);
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        command.start(u"ip"_s, lab.inNamespace(positional));
        if (!command.waitForStarted(5000)) {
            say(u"LAB ERROR the command did not start"_s);
            return 1;
        }
        QObject::connect(&command, &QProcess::finished, &app, [] { QCoreApplication::exit(0); });
    }
    say(u"LAB READY server=%1 client=%2 endpoint=%3:51820 namespace=%4"_s.arg(lab.serverTunnel(), lab.clientTunnel(),
                                                                              lab.serverSide(), lab.namespaceName()));

    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&stats] {
        char code = 0;
        if (::read(g_signalPipe[0], &code, 1) != 1)
            return;
        stats();
        if (code != SIGUSR1)
            QCoreApplication::exit(0);
    });
    const int rc = QCoreApplication::exec();
    if (command.state() != QProcess::NotRunning) {
        command.terminate();
        if (!command.waitForFinished(5000)) {
            command.kill();
            command.waitForFinished(5000);
        }
    } else if (!positional.isEmpty()) {
        stats();
        say(u"LAB the command ended (exit code %1)"_s.arg(command.exitCode()));
    }
    return rc;
}
