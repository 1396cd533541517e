// The demo provider: a stand-in for an IPTV provider's Xtream servers, M3U host, streams and
// panel on 127.0.0.1, for trying the player without a subscription and for manual tests.
//
//   fake_provider [--ports-from 47800] [--size small|large] [--cache DIR] [--fault server1=down] …
//
// See README.md ("Try it with the demo provider") and --help.
#include "demo_provider.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cstdio>
#include <exception>

namespace {

// Flushes after each line because standard output is usually block-buffered when it goes to a
// pipe; a script waiting for a line would otherwise get it late.
void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

QString defaultCache()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("zenvio-demo"));
}

// ZENVIO_SOURCE_DIR is a string literal joined at compile time, so the path is fixed when the
// program is built. If the source tree has moved, the script's path must be given on the command
// line.
QString defaultScript()
{
    return QDir::cleanPath(QStringLiteral(ZENVIO_SOURCE_DIR "/../shared/bench/gen_catalogue.py"));
}

} // namespace

// Returns 2 for bad arguments, 1 when the provider cannot start, and otherwise the result of the
// event loop.
int main(int argc, char *argv[])
{
    // Pictures are painted with fonts but never shown: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen while this object is built, so the variable has to be set before it.
    // A platform already set by the user is kept.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("fake_provider"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Zenvio demo provider: an Xtream account, an M3U link, live and on-demand streams and the provider panel, "
        "all on 127.0.0.1."));
    parser.addHelpOption();
    // The default stands both in the help text and as the option's value; change the two together.
    const QCommandLineOption portsFrom(
        QStringLiteral("ports-from"),
        QStringLiteral("Panel on PORT, Xtream servers on PORT+1 and PORT+2 (0: free ports). Default 47800."),
        QStringLiteral("port"), QStringLiteral("47800"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("Catalogue: small (default, hand-checkable) or large (generated "
                                                 "by gen_catalogue.py --size large, once)."),
                                  QStringLiteral("size"), QStringLiteral("small"));
    const QCommandLineOption cache(
        QStringLiteral("cache"),
        QStringLiteral("Folder for generated media and catalogues (default %1).").arg(defaultCache()),
        QStringLiteral("dir"), defaultCache());
    const QCommandLineOption script(QStringLiteral("catalogue-script"),
                                    QStringLiteral("Path of gen_catalogue.py (default %1).").arg(defaultScript()),
                                    QStringLiteral("path"), defaultScript());
    // Has no default value, so without the option the list of faults is empty and the loop over it
    // does nothing.
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral("Start with a fault: TARGET=MODE, TARGET panel|server1|server2|info, "
                       "MODE none|slow|stall|error|malformed|down (repeatable). Change it later "
                       "with GET /demo/fault?target=…&mode=… on the panel port."),
        QStringLiteral("target=mode"));
    const QCommandLineOption slowMs(QStringLiteral("slow-ms"),
                                    QStringLiteral("How long a slow server waits before answering (default 4000)."),
                                    QStringLiteral("ms"), QStringLiteral("4000"));
    const QCommandLineOption movieSeconds(QStringLiteral("movie-seconds"),
                                          QStringLiteral("Length of the generated movie files (default 60)."),
                                          QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption lazy(QStringLiteral("lazy-media"),
                                  QStringLiteral("Make each media file only when it is first asked for."));
    const QCommandLineOption speedKbps(QStringLiteral("speed-kbps"),
                                       QStringLiteral("Pace of the speed-test payload in KiB/s (default 0: unpaced)."),
                                       QStringLiteral("kbps"), QStringLiteral("0"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Do not print each request."));
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("The address every server listens on and names in its answers (default 127.0.0.1)."),
        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    parser.addOptions({portsFrom, size, cache, script, fault, slowMs, movieSeconds, lazy, speedKbps, quiet, listen});
    // Ends the program itself for --help or an unknown option, so the code below sees only options
    // that parsed.
    parser.process(app);

    demo::DemoProvider::Options options;
    bool ok = false;
    const int base = parser.value(portsFrom).toInt(&ok);
    // The highest base is 65533 because the servers take the next two ports, up to 65535, the last
    // that fits in 16 bits.
    if (!ok || base < 0 || base > 65533) {
        say(QStringLiteral("--ports-from needs a port number"));
        return 2;
    }
    // Takes a numeric IPv4 or IPv6 address; a host name such as localhost is refused.
    if (!options.address.setAddress(parser.value(listen))) {
        say(QStringLiteral("--listen needs an IP address"));
        return 2;
    }
    options.panelPort = quint16(base);
    // A base of 0 has to stay 0 for the servers as well, otherwise they would ask for ports 1 and
    // 2 and not for free ones.
    options.serverPorts[0] = base ? quint16(base + 1) : 0;
    options.serverPorts[1] = base ? quint16(base + 2) : 0;
    if (parser.value(size) != QLatin1String("small") && parser.value(size) != QLatin1String("large")) {
        say(QStringLiteral("--size is small or large"));
        return 2;
    }
    options.large = parser.value(size) == QLatin1String("large");
    options.cacheDir = parser.value(cache);
    options.catalogueScript = parser.value(script);
    // Text that is not a number reads as 0, which means no delay, and a negative value is raised
    // to 0.
    options.slowDelay = std::chrono::milliseconds(qMax(0, parser.value(slowMs).toInt()));
    // Held between 10 seconds and an hour: 5 becomes 10 and 5000 becomes 3600. Text that is not a
    // number reads as 0 and so gives 10.
    options.media.movieSeconds = qBound(10, parser.value(movieSeconds).toInt(), 3600);
    options.makeAllMedia = !parser.isSet(lazy);
    options.verbose = !parser.isSet(quiet);
    options.speedKbps = qMax(0, parser.value(speedKbps).toInt());

    demo::DemoProvider provider(options);
    // Lives in main because the progress handler below refers to it for as long as the event loop
    // runs.
    QElapsedTimer generation;
    // Connected before start(), so that lines logged while starting are printed too.
    QObject::connect(&provider, &demo::DemoProvider::logLine, &app, [&](const QString &line) { say(line); });
    try {
        provider.start();
    } catch (const std::exception &e) {
        say(QStringLiteral("cannot start: %1").arg(QString::fromStdString(e.what())));
        return 1;
    }
    // Splits at the first equals sign: server1=down gives the target server1 and the mode down.
    // The faults are set before the READY line, so a script that waits for it finds them in place.
    // A bad one ends the program although the servers have already started.
    for (const QString &spec : parser.values(fault)) {
        const auto mode = demo::faultFromName(spec.section(u'=', 1));
        if (!mode || !provider.setFault(spec.section(u'=', 0, 0), *mode)) {
            say(QStringLiteral("bad --fault %1 (TARGET=MODE, see --help)").arg(spec));
            return 2;
        }
    }

    // Read once, so the summary and the check further down use the same count even if files are
    // finished in between.
    const int toMake = provider.media().pending();
    say(QStringLiteral("Zenvio demo provider (%1 catalogue: %2 live, %3 movies, %4 series)")
            .arg(options.large ? QStringLiteral("large") : QStringLiteral("small"))
            .arg(provider.catalogue().live.size())
            .arg(provider.catalogue().movies.size())
            .arg(provider.catalogue().series.size()));
    say(QStringLiteral("  panel             %1   (control page: %1/demo/)").arg(provider.panelOrigin()));
    say(QStringLiteral("  Xtream server 1   %1").arg(provider.serverOrigin(0)));
    say(QStringLiteral("  Xtream server 2   %1").arg(provider.serverOrigin(1)));
    say(QStringLiteral("  account           %1 / %2      provider code  %3")
            .arg(options.username, options.password, options.poolCode));
    say(QStringLiteral("  M3U link          %1/playlist/%2/%3/m3u_plus")
            .arg(provider.serverOrigin(0), options.username, options.password));
    say(QStringLiteral("  get.php link      %1   (read as the Xtream account)").arg(provider.m3uUrl(0)));
    say(QStringLiteral("  media cache       %1 (%2 files to make%3)")
            .arg(QDir(options.cacheDir).filePath(QStringLiteral("media")))
            .arg(toMake)
            .arg(options.makeAllMedia ? QString() : QStringLiteral(", on demand")));
    // One line of fixed form for scripts. It gives the ports asked back from the provider, which
    // is how a caller learns them when the base was 0.
    say(QStringLiteral("READY panel=%1 server1=%2 server2=%3")
            .arg(provider.panelPort())
            .arg(provider.serverPort(0))
            .arg(provider.serverPort(1)));

    // Started only after start() has returned, so the time printed at the end leaves out what was
    // spent there.
    generation.start();
    // Skipped when nothing is left to make, and in lazy mode, where files are made only on request
    // and there is no point at which the whole set is due.
    if (toMake > 0 && options.makeAllMedia) {
        QObject::connect(&provider.media(), &demo::MediaCache::progress, &app, [&](const QString &, bool, int left) {
            if (left == 0)
                say(QStringLiteral("media: all files made in %1 s")
                        .arg(double(generation.elapsed()) / 1000.0, 0, 'f', 1));
        });
    }
    return QGuiApplication::exec();
}
