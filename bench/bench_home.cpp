// The home screen and the content robot over a large catalogue: the UI thread's longest stall and
// the first frame of rows once the catalogue is published, when the rows found on a worker (continue
// watching, the latest titles) and the featured picks arrive, and a robot run over every movie and
// series.
//   bench_home --dir DIR   (DIR from gen_catalogue.py --size large)
// Run it in a real window (for example under xvfb-run).
#include "bench_util.h"
#include "l10n/i18n.h"
#include "player/process_setup.h"
#include "providers/app_provider.h"
#include "quick_harness.h"
#include "screens/home/featured_movies.h"
#include "services/content_robot.h"
#include "services/database_service.h"
#include "services/xtream_lists.h"
#include "support/await.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <optional>

Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

namespace {

using bench::threadCpuMs;

const char *const kHarness = R"(
import QtQuick
import Zenvio

Item {
    id: root
    width: 1280
    height: 800
    property real rowsFrameAt: 0
    property Item screen: null
    readonly property bool rowsShown: screen !== null && screen.homeState.view === HomeScreenState.Rows
                                      && screen.homeState.liveChannels.count > 0

    Component { id: home; HomeScreen { anchors.fill: parent } }
    function show() { rowsFrameAt = 0; screen = home.createObject(root) }
    function hide() { if (screen) { screen.destroy(); screen = null } }

    Connections {
        target: root.Window.window
        function onFrameSwapped() {
            if (root.rowsFrameAt === 0 && root.rowsShown)
                root.rowsFrameAt = Date.now()
        }
    }
}
)";

// Turns the event loop until done() or ms have passed. The loop sleeps while nothing is due (a
// 5 ms tick wakes it to look again), so the UI thread's CPU clock counts the screen's work, not a
// busy wait.
template <typename Fn> bool waitFor(Fn done, int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.setInterval(5);
    tick.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return f.readAll();
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// The longest time the event loop went without turning, and the CPU time the UI thread used
// (its own ticks included, a few per cent), while it runs.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
            const double cpu = threadCpuMs();
            m_longestBusy = std::max(m_longestBusy, cpu - m_lastCpu);
            m_lastCpu = cpu;
        });
    }
    void start()
    {
        m_cpuAtStart = threadCpuMs();
        m_lastCpu = m_cpuAtStart;
        m_longestBusy = 0;
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        m_cpu = threadCpuMs() - m_cpuAtStart;
        return static_cast<double>(m_longest) / 1e6;
    }
    [[nodiscard]] double cpuMs() const { return m_cpu; }
    // The most CPU the UI thread spent between two turns of the loop: the part of the longest
    // stall that is its own work rather than waiting for a core on a loaded machine.
    [[nodiscard]] double busyMs() const { return m_longestBusy; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    double m_cpuAtStart = 0;
    double m_cpu = 0;
    double m_lastCpu = 0;
    double m_longestBusy = 0;
};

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
    args.addHelpOption();
    args.addOption({QStringList{QStringLiteral("dir"), QStringLiteral("data")},
                    QStringLiteral("Output folder of gen_catalogue.py."), QStringLiteral("dir")});
    args.process(app);
    const QDir dir(args.value(QStringLiteral("dir")));

    DatabaseService &db = DatabaseService::instance();
    test_support::await(db.init());
    I18n::setLang(QStringLiteral("tr"));

    const xtream::Account account{QStringLiteral("http://bench.test"), QStringLiteral("u"), QStringLiteral("p")};
    const auto categories = [&](const char *file) {
        return xtream::parseCategories(readFile(dir.filePath(QString::fromLatin1(file))));
    };
    QList<Channel> channels = xtream::parseLive(readFile(dir.filePath(QStringLiteral("get_live_streams.json"))),
                                                categories("get_live_categories.json"), account);
    channels += xtream::parseVod(readFile(dir.filePath(QStringLiteral("get_vod_streams.json"))),
                                 categories("get_vod_categories.json"), account);
    channels += xtream::parseSeries(readFile(dir.filePath(QStringLiteral("get_series.json"))),
                                    categories("get_series_categories.json"), account);
    qsizetype titles = 0;
    for (const Channel &c : channels)
        titles += c.streamType != StreamType::Live ? 1 : 0;
    std::printf("catalogue: %lld items, %lld movies and series\n", static_cast<long long>(channels.size()),
                static_cast<long long>(titles));

    // A returning user: part-watched movies, watched channels, favourites, known people.
    QStringList movies;
    QStringList live;
    for (const Channel &c : channels) {
        if (c.streamType == StreamType::Movie && movies.size() < 30)
            movies << c.id;
        if (c.streamType == StreamType::Live && live.size() < 30)
            live << c.id;
    }
    for (int i = 0; i < 25; ++i) {
        test_support::await(db.saveLastWatched(movies[i], WatchUpdate{300 + i * 10, 1000}));
        test_support::await(db.saveLastWatched(live[i]));
    }
    for (int i = 0; i < 10; ++i) {
        test_support::await(db.toggleFavorite(live[i + 5]));
        test_support::await(db.toggleFavorite(movies[i + 3]));
    }
    for (int i = 0; i < 12; ++i)
        test_support::await(db.saveKnownPerson(QStringLiteral("Kişi %1").arg(i), QStringLiteral("Oyuncu"),
                                               QStringLiteral("http://img.test/p%1.jpg").arg(i)));

    Playlist playlist;
    playlist.id = QStringLiteral("1700000000000");
    playlist.name = QStringLiteral("Bench");
    playlist.type = PlaylistType::m3u;
    playlist.m3uUrl = QStringLiteral("http://bench.test/list");
    test_support::await(db.cacheChannels(playlist.id, channels));
    AppState &state = AppState::instance();
    state.setActivePlaylist(playlist);

    bench::QuickHarness harness(kHarness, home.filePath(QStringLiteral("harness.qml")));
    QQuickItem *root = harness.root;
    if (!root)
        return 1;
    StallWatch watch;
    // The UI thread's CPU clock when the first frame with rows has been swapped (read on the UI
    // thread right after the harness notes that frame, before the home screen's own handlers).
    double cpuAtFrame = -1;
    QObject::connect(
        &harness.window, &QQuickWindow::frameSwapped, &app,
        [&] {
            if (cpuAtFrame < 0 && root->property("rowsFrameAt").toDouble() > 0)
                cpuAtFrame = threadCpuMs();
        },
        Qt::QueuedConnection);

    // 1. The home screen is up (loading) when the catalogue is published.
    // Connected before the home screen exists: runs after the shared state's own handler and
    // before the home screen's.
    double cpuBeforeHome = -1;
    QObject::connect(state.channelsProvider(), &ChannelsNotifier::stateChanged, &app, [&] {
        if (cpuBeforeHome < 0 && state.channelsProvider()->hasData())
            cpuBeforeHome = threadCpuMs();
    });
    QMetaObject::invokeMethod(root, "show");
    waitFor([] { return false; }, 500);
    // Connected after the shared state and the home screen: runs once they have taken the new
    // catalogue in.
    double cpuAfterPublish = -1;
    QObject::connect(state.channelsProvider(), &ChannelsNotifier::stateChanged, &app, [&] {
        if (cpuAfterPublish < 0 && state.channelsProvider()->hasData())
            cpuAfterPublish = threadCpuMs();
    });
    watch.start();
    cpuAtFrame = -1;
    const double cpuAtLoad = threadCpuMs();
    const double loadAt = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    auto loading = state.channelsProvider()->loadFromPlaylist(playlist);
    if (!waitFor([&] { return cpuAtFrame >= 0; }, 120000)) {
        std::fprintf(stderr, "no rows on screen\n");
        return 1;
    }
    const double stallToFrame = watch.stop();
    const double busyToFrame = watch.busyMs();
    std::printf("cached catalogue loaded (decoded on a worker) and published -> first frame of rows: %.0f ms; "
                "UI-thread CPU %.0f ms in all (load, publish, shared lists); the home screen's part: %.0f ms "
                "taking the catalogue in, %.0f ms more to the first frame; longest stall %.0f ms (UI-thread work in it "
                "%.0f ms)\n",
                root->property("rowsFrameAt").toDouble() - loadAt, cpuAtFrame - cpuAtLoad,
                cpuAfterPublish - cpuBeforeHome, cpuAtFrame - cpuAfterPublish, stallToFrame, busyToFrame);

    // 1b. Continue watching and the latest rows, found on a worker, arrive.
    watch.start();
    QElapsedTimer derivedLists;
    derivedLists.start();
    waitFor([&] { return state.derivedListsSettled() && state.continueWatchingProvider()->count() > 0; }, 60000);
    const double derivedStall = watch.stop();
    std::printf("continue watching and the latest rows arrived %.0f ms after the first frame; UI-thread CPU "
                "meanwhile %.0f ms, longest stall %.1f ms (longest UI-thread busy stretch %.1f ms)\n",
                static_cast<double>(derivedLists.nsecsElapsed()) / 1e6, watch.cpuMs(), derivedStall, watch.busyMs());

    // 2. The featured picks arrive from the worker.
    watch.start();
    QElapsedTimer picks;
    picks.start();
    waitFor([] { return FeaturedMovies::instance().settled(); }, 120000);
    const double featuredStall = watch.stop();
    std::printf("featured picks settled %.0f ms after the first frame (%d picks); UI-thread CPU meanwhile "
                "%.0f ms, longest stall %.1f ms (longest UI-thread busy stretch %.1f ms)\n",
                static_cast<double>(picks.nsecsElapsed()) / 1e6, FeaturedMovies::instance().picks()->count(),
                watch.cpuMs(), featuredStall, watch.busyMs());
    test_support::await(std::move(loading));

    // 3. The home screen shown again over the published catalogue.
    QList<double> again;
    QList<double> stalls;
    QList<double> busy;
    QList<double> cpu;
    for (int run = 0; run < 5; ++run) {
        QMetaObject::invokeMethod(root, "hide");
        waitFor([] { return false; }, 300);
        watch.start();
        cpuAtFrame = -1;
        const double cpuAtShow = threadCpuMs();
        const double shownAt = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
        QMetaObject::invokeMethod(root, "show");
        waitFor([&] { return cpuAtFrame >= 0; }, 60000);
        stalls.append(watch.stop());
        busy.append(watch.busyMs());
        cpu.append(cpuAtFrame - cpuAtShow);
        again.append(root->property("rowsFrameAt").toDouble() - shownAt);
    }
    std::printf("home shown again -> first frame of rows: median %.0f ms, UI-thread CPU median %.0f ms, "
                "longest stall median %.0f ms (longest UI-thread busy stretch %.1f ms)\n",
                median(again), median(cpu), median(stalls), median(busy));

    // 4. Robot runs over every movie and series, after the pause, once the screen has folded the catalogue.
    const ChannelList catalogue = state.channelsProvider()->data();
    const QList<robot::Answers> asked{
        {},
        {{robot::kType, QStringLiteral("movie")},
         {robot::kLang, QStringLiteral("sub")},
         {robot::kGenre, QStringLiteral("korku")},
         {robot::kEra, QStringLiteral("new")},
         {robot::kRating, QStringLiteral("high")}},
        {{robot::kType, QStringLiteral("series")},
         {robot::kGenre, QStringLiteral("dram")},
         {robot::kEra, QStringLiteral("2010")}},
    };
    // The home screen shown last settles first (its images fail here, its rows finish building),
    // so that its work is not counted as the robot's.
    waitFor([] { return false; }, 3000);
    // The robot screen folds the catalogue when it opens, while the questions are answered.
    {
        watch.start();
        QElapsedTimer t;
        t.start();
        bool prepared = false;
        auto preparing = [](ChannelList list, bool *done) -> QCoro::Task<void> {
            co_await robot::prepareAsync(std::move(list));
            *done = true;
        }(catalogue, &prepared);
        waitFor([&prepared] { return prepared; }, 60000);
        const double stall = watch.stop();
        std::printf("robot screen opened: catalogue folded in %.0f ms on a worker, UI-thread CPU %.1f ms, longest "
                    "stall %.1f ms (longest UI-thread busy stretch %.1f ms)\n",
                    static_cast<double>(t.nsecsElapsed()) / 1e6, watch.cpuMs(), stall, watch.busyMs());
    }
    QList<double> ready;
    QList<double> robotStalls;
    QList<double> robotBusy;
    int framesSwapped = 0;
    QObject::connect(&harness.window, &QQuickWindow::frameSwapped, &app, [&framesSwapped] { ++framesSwapped; });
    for (int run = 0; run < 7; ++run) {
        framesSwapped = 0;
        watch.start();
        QElapsedTimer t;
        t.start();
        // Waited for with the loop turning freely, so the stall watch sees every turn.
        std::optional<robot::Result> outcome;
        auto running = [](ChannelList list, robot::Answers a, std::optional<robot::Result> *out) -> QCoro::Task<void> {
            auto job = robot::runAsync(std::move(list), std::move(a));
            *out = co_await std::move(job);
        }(catalogue, asked[run % asked.size()], &outcome);
        waitFor([&outcome] { return outcome.has_value(); }, 60000);
        const robot::Result result = *outcome;
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        const double stall = watch.stop();
        std::printf("robot run %d: %lld picks%s in %.0f ms%s, UI-thread CPU %.1f ms, longest stall %.1f ms "
                    "(longest UI-thread busy stretch %.1f ms), %d frames\n",
                    run, static_cast<long long>(result.items.size()), result.relaxed ? " (relaxed)" : "", ms,
                    run == 0 ? " (first)" : "", watch.cpuMs(), stall, watch.busyMs(), framesSwapped);
        {
            ready.append(ms);
            robotStalls.append(stall);
            robotBusy.append(watch.busyMs());
        }
    }
    std::printf("robot run over %lld titles after the pause: median %.0f ms, longest UI-thread stall median "
                "%.1f ms (longest UI-thread busy stretch: median %.1f ms, most %.1f ms)\n",
                static_cast<long long>(titles), median(ready), median(robotStalls), median(robotBusy),
                robotBusy.isEmpty() ? 0.0 : *std::max_element(robotBusy.begin(), robotBusy.end()));
    std::printf("peak RSS %.0f MB\n", bench::peakRssMb());
    return 0;
}
