// Parses playlists the way the app does and prints each step next to a bare reference cost.
//   bench_playlist_parse [--data DIR] [--m3u FILE] [--runs N]
// With --data, the generator's playlist.m3u in DIR is used unless --m3u names another file.
#include "bench_util.h"
#include "services/m3u_parser.h"
#include "utils/user_error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstring>

namespace {

size_t countLines(const QByteArray &bytes)
{
    size_t n = 0;
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while ((p = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
        ++n;
        ++p;
    }
    return n;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addOption({QStringLiteral("data"), QStringLiteral("folder with the generated catalogue"), QStringLiteral("dir")});
    cli.addOption({QStringLiteral("m3u"), QStringLiteral("an M3U playlist file"), QStringLiteral("file")});
    cli.addOption({QStringLiteral("runs"), QStringLiteral("warm runs"), QStringLiteral("n"), QStringLiteral("7")});
    cli.addHelpOption();
    cli.process(app);
    const int runs = cli.value(QStringLiteral("runs")).toInt();
    QString m3u = cli.value(QStringLiteral("m3u"));
    if (m3u.isEmpty() && cli.isSet(QStringLiteral("data")))
        m3u = cli.value(QStringLiteral("data")) + QStringLiteral("/playlist.m3u");
    if (m3u.isEmpty())
        cli.showHelp(2);

    bench::printHeader();
    QFile f(m3u);
    if (!f.open(QIODevice::ReadOnly)) {
        std::printf("%s: %s\n", qPrintable(m3u), qPrintable(f.errorString()));
        return 1;
    }
    const QByteArray bytes = f.readAll();
    size_t lines = 0;
    const bench::Timing bare = bench::measure(runs, [&] { lines = countLines(bytes); });
    bench::printRow("bare memchr line count", bare);
    QList<Channel> channels;
    QString error;
    const bench::Timing parse = bench::measure(
        runs,
        [&] {
            try {
                channels = M3uParser::parse(QByteArrayView(bytes));
            } catch (const UserError &e) {
                error = e.message();
            }
        },
        [&channels] { channels = QList<Channel>(); });
    bench::printRow("M3U bytes to records", parse);
    std::printf("\n%s: %.1f MB, %zu lines, ", qPrintable(m3u), static_cast<double>(bytes.size()) / 1e6, lines);
    if (error.isEmpty())
        std::printf("%lld records\n", static_cast<long long>(channels.size()));
    else
        std::printf("failed: %s\n", qPrintable(error));
    std::printf("parse / memchr (warm): %.1fx; peak RSS: %.0f MB\n", parse.warmMedianMs / bare.warmMedianMs,
                bench::peakRssMb());
    return error.isEmpty() ? 0 : 1;
}
