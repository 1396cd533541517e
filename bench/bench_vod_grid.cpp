// The movies tab over a large catalogue: building the tab's index (on a worker), what a sort
// change and a typed filter cost on the UI thread, the tab's first frame of posters when it is
// shown again, and the taste recommendations over every movie and series.
//   bench_vod_grid --dir DIR   (DIR from gen_catalogue.py --size large: get_vod_streams.json, …)
// Run it in a real window (for example under xvfb-run).
#include "bench_util.h"
#include "l10n/i18n.h"
#include "player/process_setup.h"
#include "providers/app_provider.h"
#include "quick_harness.h"
#include "screens/vod/vod_index.h"
#include "screens/vod/vod_screen_state.h"
#include "services/database_service.h"
#include "services/taste_service.h"
#include "services/xtream_lists.h"
#include "support/await.h"

#include <QCommandLineParser>
#include <QDir>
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

Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

namespace {

const char *const kHarness = R"(
import QtQuick
import Zenvio

Item {
    id: root
    width: 1280
    height: 800
    property real shownAt: 0
    property real firstFrameAt: 0
    property real createdAt: 0
    property real filledAt: 0
    property Item screen: null

    Component { id: tab; VodScreen { anchors.fill: parent; contentType: 1 } }
    function show() {
        if (screen) screen.destroy()
        firstFrameAt = 0
        shownAt = Date.now()
        filledAt = 0
        screen = tab.createObject(root)
        createdAt = Date.now()
        if (screen.grid.count > 0) filledAt = createdAt
        screen.grid.countChanged.connect(() => { if (root.filledAt === 0) root.filledAt = Date.now() })
    }
    function hide() { if (screen) { screen.destroy(); screen = null } }

    Connections {
        target: root.Window.window
        function onFrameSwapped() {
            if (root.screen && root.firstFrameAt === 0 && root.screen.grid.count > 0
                    && root.screen.grid.contentItem.children.length > 1)
                root.firstFrameAt = Date.now()
        }
    }
}
)";

// The first frame is timed to within the slice the loop waits for events.
constexpr int kSliceMs = 5;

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
    args.addOption({QStringList{QStringLiteral("dir"), QStringLiteral("data")},
                    QStringLiteral("Output folder of gen_catalogue.py."), QStringLiteral("dir")});
    args.process(app);
    const QDir dir(args.value(QStringLiteral("dir")));

    test_support::await(DatabaseService::instance().init());
    I18n::setLang(QStringLiteral("tr"));

    const xtream::Account account{QStringLiteral("http://bench.test"), QStringLiteral("u"), QStringLiteral("p")};
    QList<Channel> channels = xtream::parseVod(
        readFile(dir.filePath(QStringLiteral("get_vod_streams.json"))),
        xtream::parseCategories(readFile(dir.filePath(QStringLiteral("get_vod_categories.json")))), account);
    channels += xtream::parseSeries(
        readFile(dir.filePath(QStringLiteral("get_series.json"))),
        xtream::parseCategories(readFile(dir.filePath(QStringLiteral("get_series_categories.json")))), account);
    Playlist playlist;
    playlist.id = QStringLiteral("1700000000000");
    playlist.name = QStringLiteral("Bench");
    playlist.type = PlaylistType::m3u;
    playlist.m3uUrl = QStringLiteral("http://bench.test/list");
    test_support::await(DatabaseService::instance().cacheChannels(playlist.id, channels));
    AppState::instance().setActivePlaylist(playlist);
    test_support::await(AppState::instance().channelsProvider()->loadFromPlaylist(playlist));
    const ChannelList catalogue = AppState::instance().channelsProvider()->data();
    std::printf("catalogue: %lld movies and series\n", static_cast<long long>(catalogue->size()));

    // The index of the movies, as the worker builds it.
    VodIndex index;
    const bench::Timing build = bench::measure(5, [&] { index = VodIndex::build(catalogue, StreamType::Movie); });
    std::printf("index of %lld movies (worker): cold %.0f ms, warm median %.0f ms\n",
                static_cast<long long>(index.itemCount()), build.coldMs, build.warmMedianMs);

    // The tab's state: sort changes and the filter, as the UI thread sees them.
    {
        VodScreenState state;
        state.setContentType(StreamType::Movie);
        state.setDependencies(&AppState::instance());
        bench::waitFor([&state] { return state.totalCount() > 0; }, 60000, kSliceMs);
        QList<double> sorts;
        QElapsedTimer t;
        for (int i = 0; i < 12; ++i) {
            t.restart();
            state.setSort((i + 1) % VodIndex::kSortCount);
            sorts.append(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        std::printf("sort change on the UI thread: median %.2f ms (%d items)\n", median(sorts), state.items()->count());

        const QStringList typed{QStringLiteral("y"),    QStringLiteral("yu"),  QStringLiteral("yuz"),
                                QStringLiteral("yuzu"), QStringLiteral("der"), QStringLiteral("the")};
        QList<double> ui;
        QList<double> total;
        for (const QString &text : typed) {
            state.setSearchText(text);
            // The 300 ms pause after typing is the screen's, not work: apply at once.
            QElapsedTimer whole;
            whole.start();
            t.restart();
            state.applySearch();
            ui.append(static_cast<double>(t.nsecsElapsed()) / 1e6);
            bench::waitFor([&state] { return !state.pending(); }, 20000, kSliceMs);
            total.append(static_cast<double>(whole.nsecsElapsed()) / 1e6);
        }
        std::printf("filter keystroke: UI thread median %.2f ms, result ready median %.0f ms (worker)\n", median(ui),
                    median(total));
    }

    // The tab shown in a window: the first frame with posters, when the tab comes back.
    bench::QuickHarness harness(kHarness, home.filePath(QStringLiteral("harness.qml")));
    QQuickItem *root = harness.root;
    if (!root)
        return 1;
    QList<double> frames;
    for (int run = 0; run < 6; ++run) {
        QMetaObject::invokeMethod(root, "show");
        if (!bench::waitFor([root] { return root->property("firstFrameAt").toDouble() > 0; }, 60000, kSliceMs)) {
            std::fprintf(stderr, "no posters on screen\n");
            return 1;
        }
        const double ms = root->property("firstFrameAt").toDouble() - root->property("shownAt").toDouble();
        std::printf("tab shown -> first frame of posters: %.0f ms%s (made in %.0f ms, grid filled at %.0f ms)\n", ms,
                    run == 0 ? " (first time)" : "",
                    root->property("createdAt").toDouble() - root->property("shownAt").toDouble(),
                    root->property("filledAt").toDouble() - root->property("shownAt").toDouble());
        if (run > 0)
            frames.append(ms);
        QMetaObject::invokeMethod(root, "hide");
        bench::waitFor([] { return false; }, 300, kSliceMs);
    }
    std::printf("tab shown again -> first frame of posters: median %.0f ms\n", median(frames));

    // Recommendations over the whole catalogue, with a profile of a few titles.
    for (int i = 0; i < 20; ++i)
        TasteService::record(DatabaseService::instance(), (*catalogue)[i * 997 % catalogue->size()]);
    QList<double> ready;
    QList<double> onUi;
    for (int run = 0; run < 4; ++run) {
        QElapsedTimer t;
        t.start();
        // A task runs on the calling thread up to its first wait: that part is the UI thread's.
        auto asking = TasteService::recommend(DatabaseService::instance(), catalogue, 42 + run);
        onUi.append(static_cast<double>(t.nsecsElapsed()) / 1e6);
        const QList<Channel> picks = test_support::await(std::move(asking));
        ready.append(static_cast<double>(t.nsecsElapsed()) / 1e6);
        if (run == 0)
            std::printf("recommendations: %lld picks\n", static_cast<long long>(picks.size()));
    }
    std::printf("recommendations for %lld candidates ready: median %.0f ms, UI thread median %.1f ms\n",
                static_cast<long long>(catalogue->size()), median(ready), median(onUi));
    std::printf("peak RSS %.0f MB\n", bench::peakRssMb());
    return 0;
}
