// The guide import at full size: a generated XMLTV of many channels and programmes, gzipped,
// imported with the app's reader into a fresh store, beside a bare gunzip and byte scan of the
// same file; then now/next for a screenful of rows out of all the channels.
//   bench_epg_import [--programmes N] [--channels N] [--runs N] [--keep DIR]
// Each import runs in a child process of its own: its time and peak memory are printed apart.
#include "bench_util.h"
#include "services/epg_import.h"
#include "services/epg_service.h"
#include "services/epg_store.h"
#include "utils/clock.h"
#include "utils/user_error.h"
#include "xmltv_fixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

// Runs the stages in a fixed order, because each needs what the one before left on disk: the
// generated guide feeds both reference readings and the imports, and the store of the last import
// serves the window and now/next timings.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("programmes"), QStringLiteral("Programmes."), QStringLiteral("n"), QStringLiteral("1000000")});
    parser.addOption(
        {QStringLiteral("channels"), QStringLiteral("Channels."), QStringLiteral("n"), QStringLiteral("20000")});
    parser.addOption(
        {QStringLiteral("runs"), QStringLiteral("Imports to time."), QStringLiteral("n"), QStringLiteral("3")});
    parser.addOption(
        {QStringLiteral("keep"), QStringLiteral("Write the files into DIR and keep them."), QStringLiteral("dir")});
    // scripts/bench hands every bench the catalogue folder; this one makes its own guide.
    parser.addOption({QStringLiteral("data"), QStringLiteral("Ignored."), QStringLiteral("dir")});
    parser.process(app);
    const qint64 programmes = parser.value(QStringLiteral("programmes")).toLongLong();
    const int channels = parser.value(QStringLiteral("channels")).toInt();
    // At least one run, since the median below takes an element of the list of times.
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    QTemporaryDir tmp;
    // Without --keep everything goes into tmp, which is deleted when main returns.
    const QString dir = parser.isSet(QStringLiteral("keep")) ? parser.value(QStringLiteral("keep")) : tmp.path();
    const QString gzPath = dir + QStringLiteral("/guide.xml.gz");
    // Taken once and used for generating, importing and the windows, so the programmes still lie
    // around the same "now" however long the imports take.
    const qint64 nowSecs = QDateTime::currentSecsSinceEpoch();

    QElapsedTimer t;
    t.start();
    const qint64 plain = bench::writeGuide(gzPath, programmes, channels, nowSecs);
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        char load[64] = {};
        // fgets keeps the line break of the file, so the format has none.
        if (std::fgets(load, sizeof load, f))
            std::printf("load average at the start: %s", load);
        std::fclose(f);
    }
    std::printf("generated: %lld programmes, %d channels, %.1f MB plain, %.1f MB gzipped (%.1f s)\n",
                static_cast<long long>(programmes), channels, plain / 1048576.0, QFileInfo(gzPath).size() / 1048576.0,
                t.elapsed() / 1000.0);

    // Reference: gunzip and look at every byte, nothing more.
    t.restart();
    {
        gzFile in = gzopen(QFile::encodeName(gzPath).constData(), "rb");
        // zlib accepts a new buffer size only before the first read from the file.
        gzbuffer(in, 256 * 1024);
        QByteArray buf(256 * 1024, Qt::Uninitialized);
        qint64 tags = 0;
        int n = 0;
        // gzread gives 0 at the end and -1 on an error; both end the loop.
        while ((n = gzread(in, buf.data(), static_cast<unsigned>(buf.size()))) > 0) {
            const char *p = buf.constData();
            const char *end = p + n;
            // Each hit moves p one past the '<', and the rest of the buffer is searched from
            // there: "<a><b>" gives 2. At the end the length is 0 and memchr returns null. Closing
            // tags count too, and a tag split between two buffers counts once, as a single byte is
            // looked for.
            while ((p = static_cast<const char *>(std::memchr(p, '<', static_cast<size_t>(end - p))))) {
                ++tags;
                ++p;
            }
        }
        gzclose(in);
        std::printf("bare gunzip + byte scan: %.2f s (%lld tags)\n", t.elapsed() / 1000.0,
                    static_cast<long long>(tags));
    }

    // The reader alone: gunzip and parse, programmes dropped.
    t.restart();
    {
        qint64 seen = 0;
        // The callback counts into seen by reference, so seen is declared first and outlives the
        // reader.
        XmltvReader reader([](const XmltvChannel &) {}, [&](const XmltvProgrammeRef &) { ++seen; },
                           QStringLiteral("tr"));
        // The bytes go in still gzipped and cut at arbitrary places; unpacking is part of the
        // reader's work. If the file does not open, the line below reports 0 programmes.
        QFile f(gzPath);
        if (f.open(QIODevice::ReadOnly)) {
            QByteArray buf(256 * 1024, Qt::Uninitialized);
            qint64 n = 0;
            while ((n = f.read(buf.data(), buf.size())) > 0)
                reader.feed(QByteArrayView(buf.constData(), n));
            reader.finish();
        }
        std::printf("reader alone (gunzip + parse): %.2f s (%lld programmes)\n", t.elapsed() / 1000.0,
                    static_cast<long long>(seen));
    }

    // Each import runs in a child process into a fresh store, so its peak memory is its own
    // (the child starts with this process's pages).
    std::printf("this process before the imports: %.0f MB resident\n", bench::currentRssMb());
    const QString storePath = dir + QStringLiteral("/epg.sqlite");
    QList<double> seconds;
    for (int run = 0; run < runs; ++run) {
        // SQLite's side files go with the database, because a write-ahead log left from an earlier
        // store does not belong to a new one. Removing a file that is not there just returns
        // false. The store of the last run is left for the windows below.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(storePath + suffix);
        int fds[2];
        if (::pipe(fds) != 0)
            return 1;
        const pid_t child = ::fork();
        // The child leaves through _exit on every path, so it does not run the destructor of its
        // copy of tmp, which would delete the folder the parent still uses.
        if (child == 0) {
            ::close(fds[0]);
            QElapsedTimer timer;
            timer.start();
            EpgImportResult r;
            double readSeconds = 0;
            try {
                // store and import live inside the try block, so both are destroyed, import first,
                // before the total time is taken below. r and readSeconds stand outside it to
                // survive that.
                EpgStore store(storePath);
                EpgImport import(store, QStringLiteral("bench"), EpgChannelMatcher(), QStringLiteral("tr"),
                                 XmltvLimits{}, nowSecs * 1000);
                feedFile(import, gzPath);
                // Everything after this point counts as the second part: a total of 12.0 s with
                // 9.5 s here prints 2.50 s for index, swap and checkpoint.
                readSeconds = timer.nsecsElapsed() / 1e9;
                r = import.finish(QStringLiteral("bench"));
            } catch (const UserError &e) {
                // Any exception of another type ends the child by a signal, which the parent's
                // WIFEXITED test reports as a failure.
                std::fprintf(stderr, "import failed: %s\n", qPrintable(e.message()));
                ::_exit(1);
            }
            // The parent reads these five values by position, so both sides must keep the same
            // order. The 40 bytes fit into the pipe, so the child can write them and exit without
            // waiting for the parent.
            const double line[5] = {timer.nsecsElapsed() / 1e9, double(r.programmes), double(r.channels),
                                    bench::peakRssMb(), readSeconds};
            if (::write(fds[1], line, sizeof line) != sizeof line)
                ::_exit(1);
            ::_exit(0);
        }
        ::close(fds[1]);
        double line[5] = {};
        // The parent has closed its own write end by now; otherwise this read would hang when a
        // child dies without writing. A failed fork also ends here: no writer is left, the read
        // returns 0 and got is false.
        const bool got = ::read(fds[0], line, sizeof line) == sizeof line;
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the import failed\n");
            return 1;
        }
        seconds.append(line[0]);
        std::printf("import %d (read + parse + store + index): %.2f s (of which index, swap and checkpoint %.2f s), "
                    "%lld programmes, %lld channels, peak RSS of the import %.0f MB\n",
                    run + 1, line[0], line[0] - line[4], static_cast<long long>(line[1]),
                    static_cast<long long>(line[2]), line[3]);
    }
    std::sort(seconds.begin(), seconds.end());
    // With 3 runs this is element 1, the middle one; with an even number it is the upper of the
    // two middle times, so element 2 of 4.
    std::printf("import median of %lld: %.2f s\n", static_cast<long long>(seconds.size()),
                seconds.at(seconds.size() / 2));

    // Now/next of a screenful of rows, the windows in memory as the list would hold them.
    EpgService epg;
    // Declared outside the block, so that the store is closed before the now/next loop, which
    // works from what epg holds.
    QStringList visible;
    {
        EpgStore store(dir + QStringLiteral("/epg.sqlite"));
        QStringList ids;
        // Spreads about 40 rows over all channels: 20,000 give a step of 500, so ch0.tv, ch500.tv
        // and on to ch19500.tv. Below 40 channels the division gives 0, and std::max keeps the
        // loop moving.
        for (int c = 0; c < channels; c += std::max(1, channels / 40))
            ids.append(QStringLiteral("ch%1.tv").arg(c));
        t.restart();
        // The store is asked in milliseconds, hence the factor 1000, and under the name "bench"
        // that the import used.
        const auto windows = store.window(QStringLiteral("bench"), ids, nowSecs * 1000 - EpgService::kWindowBeforeMs,
                                          nowSecs * 1000 + EpgService::kWindowAfterMs);
        std::printf("windows of %lld channels from the store: %.1f ms\n", static_cast<long long>(ids.size()),
                    t.nsecsElapsed() / 1e6);
        for (auto it = windows.cbegin(); it != windows.cend(); ++it)
            epg.setPrograms(it.key(), it.value());
        visible = ids.mid(0, 20);
    }
    const int frames = 1000;
    t.restart();
    qint64 found = 0;
    for (int f = 0; f < frames; ++f) {
        for (const QString &id : visible)
            found += epg.nowNext(id).isEmpty() ? 0 : 1;
    }
    // The total is divided by the 1000 rounds, so 50 ms in all prints 0.050 ms. With 20 rows found
    // can reach 20,000; a lower count means some lookups came back empty.
    std::printf("now/next for %lld visible rows: %.3f ms per frame (%lld found)\n",
                static_cast<long long>(visible.size()), t.nsecsElapsed() / 1e6 / frames, static_cast<long long>(found));
    return 0;
}
