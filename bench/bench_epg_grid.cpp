// The programme guide on the live TV screen over a large catalogue and guide: 20,000 live
// channels and a generated XMLTV guide of a million programmes, served over HTTP on this machine.
// First the guide is imported in the background, as on the app's first use, while the grid glides
// up and down: the frames of that time. Then, with the guide stored, the grid glides 300 rows in
// 5 seconds and a held Down key walks 200 rows: frame p95 and the count over 16.7 ms. Frames are
// timed on the window's frameSwapped. Run it in a real window (for example under xvfb-run).
//   bench_epg_grid [--channels N] [--programmes N] [--port P]
#include "bench_util.h"
#include "l10n/i18n.h"
#include "player/process_setup.h"
#include "providers/app_provider.h"
#include "quick_harness.h"
#include "services/database_service.h"
#include "services/epg_service.h"
#include "services/m3u_parser.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/quick_items.h"
#include "xmltv_fixture.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

namespace {

using test_support::findItem;

using bench::spin;
using bench::threadCpuMs;
using bench::waitFor;

const char *const kHarness = R"(
import QtQuick
import Zenvio

Item {
    id: root
    width: 1280
    height: 800
    readonly property var screenState: screen.screenState
    property Item target: null

    LiveTvScreen { id: screen; anchors.fill: parent }

    NumberAnimation { id: glide; target: root.target; property: "contentY"; duration: 5000 }
    function startGlide(from, to) {
        glide.from = from
        glide.to = to
        glide.restart()
    }
    readonly property bool gliding: glide.running
}
)";

// Frame-to-frame intervals of a window, in milliseconds, while recording.
class FrameClock
{
public:
    explicit FrameClock(QQuickWindow &window)
    {
        m_clock.start();
        // frameSwapped comes from the render thread with the threaded render loop.
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                const QMutexLocker lock(&m_mutex);
                const qint64 now = m_clock.nsecsElapsed();
                if (m_recording && m_last > 0)
                    m_intervals.push_back(static_cast<double>(now - m_last) / 1e6);
                m_last = now;
            },
            Qt::DirectConnection);
    }
    void start()
    {
        const QMutexLocker lock(&m_mutex);
        m_intervals.clear();
        m_last = 0;
        m_recording = true;
    }
    std::vector<double> stop()
    {
        const QMutexLocker lock(&m_mutex);
        m_recording = false;
        return std::exchange(m_intervals, {});
    }

private:
    QMutex m_mutex;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    bool m_recording = false;
    std::vector<double> m_intervals;
};

// CPU time of the calling thread: on a loaded machine the frame intervals include the time the UI
// thread waited for a core; this is what it worked.
void report(const char *what, std::vector<double> intervals, double cpuMs)
{
    if (intervals.empty()) {
        std::printf("%s: no frames\n", what);
        return;
    }
    std::sort(intervals.begin(), intervals.end());
    double sum = 0;
    for (double v : intervals)
        sum += v;
    const auto at = [&intervals](double q) {
        return intervals[std::min(intervals.size() - 1,
                                  static_cast<size_t>(q * static_cast<double>(intervals.size())))];
    };
    const auto over = [&intervals](double ms) {
        return static_cast<long long>(
            std::count_if(intervals.begin(), intervals.end(), [ms](double v) { return v > ms; }));
    };
    std::printf("%s: %zu frames, mean %.1f ms, median %.1f ms, p95 %.1f ms, max %.1f ms, over 16.7 ms: %lld, "
                "over 50 ms: %lld\n",
                what, intervals.size(), sum / static_cast<double>(intervals.size()), at(0.5), at(0.95),
                intervals.back(), over(16.7), over(50));
    std::printf("  UI thread CPU: %.1f ms a frame on average\n", cpuMs / static_cast<double>(intervals.size()));
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    process_setup::beforeApplication();
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOption(
        {QStringLiteral("channels"), QStringLiteral("Live channels."), QStringLiteral("n"), QStringLiteral("20000")});
    args.addOption({QStringLiteral("programmes"), QStringLiteral("Programmes in the guide."), QStringLiteral("n"),
                    QStringLiteral("1000000")});
    args.addOption({QStringLiteral("port"), QStringLiteral("Port of the guide's server on 127.0.0.1."),
                    QStringLiteral("port"), QStringLiteral("47901")});
    // scripts/bench hands every bench the catalogue folder; this one makes its own.
    args.addOption({QStringLiteral("data"), QStringLiteral("Ignored."), QStringLiteral("dir")});
    args.process(app);
    const int channelCount = std::max(1, args.value(QStringLiteral("channels")).toInt());
    const qint64 programmes = args.value(QStringLiteral("programmes")).toLongLong();
    const auto port = static_cast<quint16>(args.value(QStringLiteral("port")).toUInt());

    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        char load[64] = {};
        if (std::fgets(load, sizeof load, f))
            std::printf("load average at the start: %s", load);
        std::fclose(f);
    }

    // The guide, served from a thread of its own so that sending it costs the UI thread nothing.
    const QString gzPath = home.filePath(QStringLiteral("guide.xml.gz"));
    bench::writeGuide(gzPath, programmes, channelCount, QDateTime::currentSecsSinceEpoch());
    QByteArray body;
    {
        QFile f(gzPath);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        body = f.readAll();
    }
    QThread serverThread;
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    serverThread.start();
    test_support::FakeHttpServer *server = nullptr;
    QString failure;
    QMetaObject::invokeMethod(
        &serverContext,
        [&] {
            try {
                server = new test_support::FakeHttpServer(nullptr, port);
                server->setRecordRequests(false);
                server->on(QStringLiteral("/guide.xml.gz"), test_support::FakeResponse::text(body, "application/gzip"));
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            } catch (...) {
                failure = QStringLiteral("unknown error");
            }
        },
        Qt::BlockingQueuedConnection);
    if (!server) {
        std::fprintf(stderr, "cannot serve the guide on port %u: %s\n", port, qPrintable(failure));
        serverThread.quit();
        serverThread.wait();
        return 1;
    }
    std::printf("guide: %lld programmes for %d channels, %.1f MB gzipped, at %s\n", static_cast<long long>(programmes),
                channelCount, body.size() / 1048576.0,
                qPrintable(server->url(QStringLiteral("/guide.xml.gz")).toString()));

    // The playlist names the guide in its header, as M3U lists do.
    const QString m3uPath = home.filePath(QStringLiteral("playlist.m3u"));
    {
        QByteArray m3u = "#EXTM3U url-tvg=\"" + server->url(QStringLiteral("/guide.xml.gz")).toEncoded() + "\"\n";
        for (int c = 0; c < channelCount; ++c) {
            const QByteArray n = QByteArray::number(c);
            m3u += "#EXTINF:-1 tvg-id=\"ch" + n + ".tv\" group-title=\"Grup " + QByteArray::number(c % 40) +
                   "\",Kanal " + n + "\nhttp://127.0.0.1:" + QByteArray::number(port) + "/live/" + n + ".ts\n";
        }
        QFile f(m3uPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(m3u) != m3u.size())
            return 1;
    }
    QFile file(m3uPath);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QList<Channel> channels = M3uParser::parse(QByteArrayView(file.readAll()));

    test_support::await(DatabaseService::instance().init());
    I18n::setLang(QStringLiteral("tr"));
    Playlist playlist;
    playlist.id = QStringLiteral("1700000000000");
    playlist.name = QStringLiteral("Bench");
    playlist.type = PlaylistType::m3u;
    playlist.m3uFilePath = m3uPath;
    test_support::await(DatabaseService::instance().cacheChannels(playlist.id, channels));
    AppState::instance().setActivePlaylist(playlist);
    test_support::await(AppState::instance().channelsProvider()->loadFromPlaylist(playlist));
    EpgService *epg = AppState::instance().epgServiceProvider();
    qint64 importMs = -1;
    QElapsedTimer importClock;
    QObject::connect(epg, &EpgService::loadingChanged, epg, [&] {
        if (epg->loading())
            importClock.start();
    });
    QObject::connect(epg, &EpgService::imported, epg, [&](qint64 ch, qint64 progs, const QString &error) {
        importMs = importClock.elapsed();
        std::printf("import landed after %lld ms: %lld channels, %lld programmes%s%s\n",
                    static_cast<long long>(importMs), static_cast<long long>(ch), static_cast<long long>(progs),
                    error.isEmpty() ? "" : ", error: ", qPrintable(error));
    });

    bench::QuickHarness harness(kHarness, home.filePath(QStringLiteral("harness.qml")));
    QQuickItem *root = harness.root;
    if (!root)
        return 1;
    FrameClock frames(harness.window);
    QObject *state = root->property("screenState").value<QObject *>();
    if (!waitFor([state] { return state->property("liveCount").toInt() > 0; }, 30000)) {
        std::fprintf(stderr, "the index never came\n");
        return 1;
    }
    state->setProperty("showGuide", true);
    QString all;
    QMetaObject::invokeMethod(state, "allId", Q_RETURN_ARG(QString, all));
    QMetaObject::invokeMethod(state, "open", Q_ARG(QString, all));
    QQuickItem *grid = nullptr;
    double cpu = threadCpuMs();
    frames.start();
    // The import starts with the first rows that want a guide.
    waitFor(
        [&] {
            grid = findItem(harness.window.contentItem(), QStringLiteral("epgGrid"));
            return grid && epg->loading();
        },
        30000);
    if (!grid) {
        std::fprintf(stderr, "no guide grid on screen\n");
        return 1;
    }
    root->setProperty("target", QVariant::fromValue(grid));
    // Up and down 300 rows in 5 seconds each way while the guide is imported.
    const int rows = 300 * 64;
    // The frames after it landed count too: the rows on screen read the new guide then.
    bool down = true;
    QElapsedTimer landed;
    const auto importDone = [&] {
        if (!epg->loading() && !landed.isValid())
            landed.start();
        return landed.isValid() && landed.elapsed() > 2000;
    };
    while (!importDone()) {
        QMetaObject::invokeMethod(root, "startGlide", Q_ARG(QVariant, down ? 0 : rows),
                                  Q_ARG(QVariant, down ? rows : 0));
        down = !down;
        waitFor([&] { return !root->property("gliding").toBool() || importDone(); }, 20000);
    }
    report("during the import and 2 s after, gliding", frames.stop(), threadCpuMs() - cpu);
    if (importMs < 0) {
        std::fprintf(stderr, "the import did not land\n");
        return 1;
    }

    // The stored guide: the windows of the rows on screen come from the store.
    QMetaObject::invokeMethod(root, "startGlide", Q_ARG(QVariant, grid->property("contentY")), Q_ARG(QVariant, 0));
    waitFor([&] { return !root->property("gliding").toBool(); }, 20000);
    spin(1500);
    for (int run = 0; run < 3; ++run) {
        cpu = threadCpuMs();
        frames.start();
        QMetaObject::invokeMethod(root, "startGlide", Q_ARG(QVariant, 0), Q_ARG(QVariant, rows));
        waitFor([&] { return !root->property("gliding").toBool(); }, 20000);
        report("glide, 300 rows in 5 s", frames.stop(), threadCpuMs() - cpu);
        grid->setProperty("contentY", 0);
        spin(1500);
    }

    // The UI thread's own cost of a screenful of rows coming into view (their programmes in
    // memory already): a jump of one page at a time over the rows glided past, the thread's CPU
    // time of each jump (it does not count time spent waiting for a core).
    {
        const double page = grid->height();
        const int jumps = std::max(1, static_cast<int>((rows - page) / page));
        double spent = 0;
        for (int j = 1; j <= jumps; ++j) {
            const double before = threadCpuMs();
            grid->setProperty("contentY", j * page);
            spent += threadCpuMs() - before;
            spin(60);
        }
        const double perRow = spent / (jumps * page / 64.0);
        std::printf("rows coming into view (%d jumps of a page): %.2f ms of UI thread CPU a row, %.1f ms a page\n",
                    jumps, perRow, spent / jumps);
        grid->setProperty("contentY", 0);
        spin(500);
    }

    // A held remote key on a programme of the first row: the focus moves one row down 30 times a
    // second, for 200 rows.
    QQuickItem *first = findItem(grid, QStringLiteral("epgCell_0_0"));
    for (int i = 1; !first && i < 40; ++i)
        first = findItem(grid, QStringLiteral("epgCell_0_%1").arg(i));
    if (first) {
        first->forceActiveFocus(Qt::TabFocusReason);
        spin(300);
        cpu = threadCpuMs();
        frames.start();
        for (int i = 0; i < 200; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
            QCoreApplication::sendEvent(&harness.window, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(&harness.window, &release);
            spin(33);
        }
        report("held Down key, 200 rows at 30 Hz", frames.stop(), threadCpuMs() - cpu);
        QQuickItem *focused = harness.window.activeFocusItem();
        std::printf("focus ended on %s\n", focused ? qPrintable(focused->objectName()) : "none");
    } else {
        std::printf("held Down key: no programme cell in the first row\n");
    }
    std::printf("peak RSS %.0f MB\n", bench::peakRssMb());

    QMetaObject::invokeMethod(
        &serverContext, [&] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
