// Opens "Tüm kanallar" on the live TV screen over a large catalogue and measures how long the
// list takes to appear, then scrolls it (a steady glide and a held remote key) and reports the
// frame intervals. Run it in a real window (for example under xvfb-run).
//   bench_live_tv_list --m3u PLAYLIST.m3u [--all]
#include "bench_util.h"
#include "l10n/i18n.h"
#include "player/process_setup.h"
#include "providers/app_provider.h"
#include "quick_harness.h"
#include "services/database_service.h"
#include "services/m3u_parser.h"
#include "support/await.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdio>

// Fills a database under a temporary home with the playlist's channels, mounts the real
// LiveTvScreen in a small QML harness and drives it from C++ through properties and invoked
// functions. The timestamps are taken on the QML side, in a frameSwapped handler, and C++ polls
// them with waitFor while events keep running. Order matters: the catalogue is cached before the
// provider loads it, and the live index must be filled before an opening is timed. Opening is
// timed three times; a fourth opening stays on screen for the glide and the key run, which share
// one frame recorder.
Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

namespace {

using bench::spin;
using bench::waitFor;

// A 0 in openedAt, firstFrameAt or settledAt means "not yet", and the frame handler fills the last
// two once each, in that order. C++ sets them back to 0 before every opening. While recording, the
// first frame only sets lastFrame, so 301 frames give 300 intervals; record(true) also empties the
// old list, while record(false) keeps it for reading. Date.now() counts whole milliseconds, so the
// intervals are whole numbers too.
const char *const kHarness = R"(
import QtQuick
import Zenvio

Item {
    id: root
    width: 1280
    height: 800
    readonly property var screenState: screen.screenState
    property real openedAt: 0
    property real firstFrameAt: 0
    property real settledAt: 0
    property var intervals: []
    property real lastFrame: 0
    property bool recording: false

    LiveTvScreen { id: screen; anchors.fill: parent }

    function openAll() {
        openedAt = Date.now()
        screen.screenState.open(screen.screenState.allId())
    }
    function list() { return screen.currentView ? screen.currentView.list : null }
    function record(on) { if (on) intervals = []; lastFrame = 0; recording = on }
    // The recorded frame intervals in milliseconds, as text (JavaScript arrays do not cross
    // into C++ well).
    function recorded() { return intervals.join(",") }

    NumberAnimation { id: glide; property: "contentY"; duration: 5000 }
    function startGlide(pixels) {
        glide.target = list()
        glide.from = 0
        glide.to = pixels
        glide.restart()
    }
    readonly property bool gliding: glide.running

    Connections {
        target: root.Window.window
        function onFrameSwapped() {
            const now = Date.now()
            const l = root.list()
            if (root.openedAt > 0 && root.firstFrameAt === 0 && l && l.count > 0 && l.currentItem)
                root.firstFrameAt = now
            if (root.firstFrameAt > 0 && root.settledAt === 0 && screen.currentView.opacity >= 1
                    && screen.currentView.x === 0)
                root.settledAt = now
            if (root.recording) {
                if (root.lastFrame > 0)
                    root.intervals.push(now - root.lastFrame)
                root.lastFrame = now
            }
        }
    }
}
)";

// Takes the list by value, so sorting it leaves the caller's order alone.
void report(const char *what, QList<double> intervals)
{
    if (intervals.isEmpty()) {
        std::printf("%s: no frames\n", what);
        return;
    }
    // The percentile lookup and the maximum below both rely on ascending order.
    std::sort(intervals.begin(), intervals.end());
    double sum = 0;
    for (double v : intervals)
        sum += v;
    // Picks the value at the cut-down position q * size: with 200 intervals, 0.95 gives index 190.
    // The qMin keeps a q of 1 on the last element.
    const auto at = [&intervals](double q) {
        return intervals[qMin(intervals.size() - 1, qsizetype(q * intervals.size()))];
    };
    // The comparison is strict. With whole milliseconds, 17 counts as over 16.7 and 16 does not.
    const auto over = [&intervals](double ms) {
        return static_cast<long long>(
            std::count_if(intervals.begin(), intervals.end(), [ms](double v) { return v > ms; }));
    };
    std::printf("%s: %lld frames, mean %.1f ms, median %.0f ms, p95 %.0f ms, max %.0f ms, over 16.7 ms: %lld, "
                "over 50 ms: %lld\n",
                what, static_cast<long long>(intervals.size()), sum / intervals.size(), at(0.5), at(0.95),
                intervals.last(), over(16.7), over(50));
}

// Splits the harness's text back into numbers: "16,17,33" gives three values. Empty text gives an
// empty list, because empty parts are skipped, and report() then prints "no frames".
QList<double> recorded(QObject *root)
{
    QVariant text;
    QMetaObject::invokeMethod(root, "recorded", Q_RETURN_ARG(QVariant, text));
    QList<double> out;
    for (const QString &v : text.toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.append(v.toDouble());
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // Line buffering makes each result appear as it is printed, even when the output goes to a
    // pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir home;
    // Set before the application and the database exist, so that both resolve their folders inside
    // the temporary home and not in the user's own profile.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    process_setup::beforeApplication();
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOption({QStringLiteral("m3u"), QStringLiteral("The playlist to load."), QStringLiteral("file")});
    args.addOption({QStringLiteral("all"), QStringLiteral("Every entry as a live channel.")});
    args.addOption({QStringLiteral("data"),
                    QStringLiteral("A generated catalogue's folder: its playlist.m3u, unless --m3u names one."),
                    QStringLiteral("dir")});
    args.process(app);

    test_support::await(DatabaseService::instance().init());
    I18n::setLang(QStringLiteral("tr"));

    // An explicit --m3u wins over --data. With neither, the name stays empty, the open below fails
    // and the program returns 1.
    QString m3u = args.value(QStringLiteral("m3u"));
    if (m3u.isEmpty() && args.isSet(QStringLiteral("data")))
        m3u = args.value(QStringLiteral("data")) + QStringLiteral("/playlist.m3u");
    QFile file(m3u);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the playlist\n");
        return 1;
    }
    // The view points into the temporary from readAll(), which lives until the end of this
    // statement, so it is valid only during the parse.
    QList<Channel> channels = M3uParser::parse(QByteArrayView(file.readAll()));
    // An M3U does not say what is live: the movie and series addresses are left out unless
    // --all asks for every entry as a channel.
    if (!args.isSet(QStringLiteral("all"))) {
        channels.removeIf([](const Channel &c) {
            return c.streamUrl.contains(QLatin1String("/movie/")) || c.streamUrl.contains(QLatin1String("/series/"));
        });
    }
    // The same id is used for caching the channels and for loading the playlist, so the two calls
    // have to keep sharing it.
    Playlist playlist;
    playlist.id = QStringLiteral("1700000000000");
    playlist.name = QStringLiteral("Bench");
    playlist.type = PlaylistType::m3u;
    playlist.m3uFilePath = file.fileName();
    test_support::await(DatabaseService::instance().cacheChannels(playlist.id, channels));
    AppState::instance().setActivePlaylist(playlist);
    test_support::await(AppState::instance().channelsProvider()->loadFromPlaylist(playlist));
    std::printf("catalogue: %lld items\n", static_cast<long long>(AppState::instance().channelsProvider()->count()));

    bench::QuickHarness harness(kHarness, home.filePath(QStringLiteral("harness.qml")));
    QQuickItem *root = harness.root;
    if (!root)
        return 1;

    QObject *state = root->property("screenState").value<QObject *>();
    // Started after the harness is built, so the figure is the remaining wait for the index,
    // without the time to create the screen.
    QElapsedTimer indexing;
    indexing.start();
    if (!waitFor([state] { return state->property("liveCount").toInt() > 0; }, 20000)) {
        std::fprintf(stderr, "the index never came\n");
        return 1;
    }
    std::printf("index of %d live channels ready after %lld ms (on a worker)\n", state->property("liveCount").toInt(),
                static_cast<long long>(indexing.elapsed()));
    // Lets the rest of the start-up work run out before the first opening is timed.
    spin(1000);

    // No events are processed between the two resets and openAll, so no frame can be judged
    // against the previous run's openedAt.
    for (int run = 0; run < 3; ++run) {
        root->setProperty("firstFrameAt", 0);
        root->setProperty("settledAt", 0);
        QMetaObject::invokeMethod(root, "openAll");
        waitFor([root] { return root->property("settledAt").toDouble() > 0; }, 10000);
        const double opened = root->property("openedAt").toDouble();
        std::printf("\"Tüm kanallar\" -> first frame with the list: %.0f ms, transition done: %.0f ms\n",
                    root->property("firstFrameAt").toDouble() - opened,
                    root->property("settledAt").toDouble() - opened);
        spin(500);
        QMetaObject::invokeMethod(state, "back");
        // Gives the way back time to finish, so that the next run opens the list afresh.
        spin(800);
    }

    root->setProperty("firstFrameAt", 0);
    root->setProperty("settledAt", 0);
    QMetaObject::invokeMethod(root, "openAll");
    waitFor([root] { return root->property("settledAt").toDouble() > 0; }, 10000);
    spin(500);
    // A steady glide over 300 rows in 5 seconds.
    QMetaObject::invokeMethod(root, "record", Q_ARG(QVariant, true));
    // 300 rows of 66 pixels are 19800 pixels, which is 60 rows a second over the 5 seconds.
    QMetaObject::invokeMethod(root, "startGlide", Q_ARG(QVariant, 300 * 66));
    waitFor([root] { return !root->property("gliding").toBool(); }, 20000);
    QMetaObject::invokeMethod(root, "record", Q_ARG(QVariant, false));
    report("glide, 300 rows in 5 s", recorded(root));

    // A held remote key: the focus moves one row down 30 times a second, for 200 rows.
    QVariant found;
    QMetaObject::invokeMethod(root, "list", Q_RETURN_ARG(QVariant, found));
    auto *list = found.value<QQuickItem *>();
    if (!list) {
        std::fprintf(stderr, "no channel list on screen\n");
        return 1;
    }
    // The glide animated contentY alone, so the view is put back at the top before the current row
    // takes the focus that the keys will move.
    list->setProperty("contentY", 0);
    spin(300);
    QMetaObject::invokeMethod(list->property("currentItem").value<QQuickItem *>(), "forceActiveFocus");
    QMetaObject::invokeMethod(root, "record", Q_ARG(QVariant, true));
    // What the UI thread spends on the keys: the CPU time of handling each press itself (moving
    // the focus and the list), and of the whole run with what follows in the frames (focus
    // animations, rows made for the list). CPU time, so that other work on the machine does not
    // count.
    QList<double> handling;
    const double runStart = bench::threadCpuMs();
    for (int i = 0; i < 200; ++i) {
        const double keyStart = bench::threadCpuMs();
        // Only the first press is a fresh one; the 199 after it carry the auto-repeat flag, as a
        // held key's do.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
        // sendEvent delivers before it returns, so the CPU reading after it covers the whole
        // handling of the key.
        QCoreApplication::sendEvent(&harness.window, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(&harness.window, &release);
        handling.append(bench::threadCpuMs() - keyStart);
        // 33 ms between keys gives about 30 a second. The events and frames handled in this wait
        // count towards runCpu but not towards handling.
        spin(33);
    }
    const double runCpu = bench::threadCpuMs() - runStart;
    QMetaObject::invokeMethod(root, "record", Q_ARG(QVariant, false));
    report("held Down key, 200 rows at 30 Hz", recorded(root));
    // With 200 sorted values the line below reads index 100 for the median and 190 for p95.
    std::sort(handling.begin(), handling.end());
    std::printf("UI thread CPU: key handling median %.2f ms, p95 %.2f ms, max %.2f ms; whole run %.1f ms per row\n",
                handling[handling.size() / 2], handling[handling.size() * 95 / 100], handling.last(), runCpu / 200);
    // Shows where the focus really ended, so a run in which the keys did not move it can be told
    // apart.
    QQuickItem *focused = harness.window.activeFocusItem();
    std::printf("focus ended on row %s\n", focused ? qPrintable(focused->objectName()) : "none");
    std::printf("peak RSS %.0f MB\n", bench::peakRssMb());
    return 0;
}
