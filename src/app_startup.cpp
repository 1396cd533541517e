#include "app_startup.h"

#include "l10n/app_language.h"
#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "providers/panel_shell_work.h"
#include "providers/playlists_notifier.h"
#include "screens/shell/main_shell_state.h"
#include "screens/playlists/playlist_actions.h"
#include "services/database_service.h"
#include "services/panel_service.h"
#include "player/player_service.h"
#include "services/vpn_service.h"
#include "utils/log.h"
#include "app/app_locale.h"
#include "app/device_info.h"
#include "app/focus_highlight.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <optional>

namespace {

constexpr QSize kMinimumWindow(900, 600);
constexpr QSize kPreferredWindow(1280, 800);

// ZENVIO_WINDOW_SIZE=WIDTHxHEIGHT opens the window at that size, even below the usual minimum:
// the screenshot script uses it to look at narrow layouts.
std::optional<QSize> forcedWindowSize()
{
    const QStringList parts = qEnvironmentVariable("ZENVIO_WINDOW_SIZE").split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okW = false;
    bool okH = false;
    const QSize size(parts[0].toInt(&okW), parts[1].toInt(&okH));
    if (!okW || !okH || size.width() < 200 || size.height() < 200)
        return std::nullopt;
    return size;
}

// The shell restores the active playlist into the shared state and loads its channels there;
// the panel client rewrites moved playlists first and asks about their domains afterwards.
void connectShellToState()
{
    MainShellState::Hooks &h = MainShellState::hooks();
    h.applyDomainMoves = [] {
        return applyPanelDomainMoves(&PanelService::instance(), AppState::instance().playlistsProvider());
    };
    h.activePlaylist = [] { return AppState::instance().activePlaylist(); };
    h.setActivePlaylist = [](const Playlist &playlist) { AppState::instance().setActivePlaylist(playlist); };
    h.channelsLoaded = [] { return AppState::instance().channelsProvider()->hasData(); };
    h.loadChannels = [](const Playlist &playlist) { AppState::instance().channelsProvider()->startLoading(playlist); };
    h.startPanelWork = [](MainShellState *) {
        startPanelDomainSync(PanelService::instance(), *AppState::instance().playlistsProvider());
    };
}

// A deleted playlist's pool binding is released at the panel client, which also names the
// provider code a tile shows.
void connectPlaylistActionsToPanel()
{
    PlaylistActions::unbindPlaylistHook() = [](QString id) {
        return PanelService::instance().unbindPlaylist(std::move(id));
    };
    PlaylistActions::poolCodeHook() = [](const QString &id) { return PanelService::instance().poolCodeOf(id); };
}

// ZENVIO_OPEN_ROUTE=/name pushes that page over the first one once the window shows: the
// screenshot script uses it to reach pages that have no way in yet.
void openForcedRoute(QObject &root)
{
    const QString route = qEnvironmentVariable("ZENVIO_OPEN_ROUTE").trimmed();
    if (!route.startsWith(QLatin1Char('/')))
        return;
    QTimer::singleShot(600, &root, [root = &root, route] {
        QMetaObject::invokeMethod(root, "push", Q_ARG(QVariant, QVariant(route)));
    });
}

// Centres the window on the screen that holds the pointer (the primary screen when none does).
void placeWindow(QQuickWindow &window)
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const std::optional<QSize> forced = forcedWindowSize();
    window.setTitle(QStringLiteral("ZenvioPlayer"));
    window.setMinimumSize(forced ? forced->boundedTo(kMinimumWindow) : kMinimumWindow);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = forced ? *forced : kPreferredWindow.boundedTo(area.size()).expandedTo(kMinimumWindow);
    window.setScreen(screen);
    window.setGeometry(QRect(
        QPoint(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2), size));
}

} // namespace

QCoro::Task<void> startApplication(QQmlApplicationEngine &engine)
{
    // 1. The store, loaded whole, before anything reads a setting.
    DatabaseService &db = DatabaseService::instance();
    co_await db.init();

    // 2. The language, so the first text lookup already uses it.
    co_await settleStartupLanguage(db, QLocale::system());
    // qsTr() in QML answers from the translation table; a language change retranslates at once.
    AppLocale::attach(engine, LocaleNotifier::instance());

    // 3. Panel identity: device id and type before the first heartbeat. The screen's physical
    //    size (GUI-only knowledge) goes into the television rule.
    PanelService &panel = PanelService::instance();
    panel.setDeviceReader([] {
        DeviceFacts facts = PanelService::systemDeviceFacts();
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            facts.primaryScreenMm = screen->physicalSize();
        return facts;
    });
    co_await panel.init();
    // An empty type means the device could not be read; DeviceInfo keeps its own default then.
    if (!panel.deviceType().isEmpty())
        DeviceInfo::instance().setDeviceType(panel.deviceType());

    // 4. Traffic routing, in force before the first request: the application proxy factory is
    //    installed and a stored route reconnected, waited for at most 10 s (the attempt goes on
    //    in the background and reports on the VPN screen).
    co_await VpnService::instance().init();

    // 5. The player: the main engine with its options and the route's proxy, subscribed to its
    //    errors and state. Synchronous; the engine holds any stream until the video surface exists.
    try {
        PlayerService::instance().initialize();
    } catch (const std::exception &e) {
        // The rest of the application still works; every play retries the creation.
        qCCritical(lcStartup) << "the player engine could not be created:" << e.what();
    }

    connectShellToState();
    connectPlaylistActionsToPanel();

    // 6. Remote-control mode: on a television the focused control stays marked even after a
    //    stray pointer or touch event.
    if (DeviceInfo::instance().isTv())
        FocusHighlight::instance().setAlwaysOn(true);

    // 7. The window and the root of the interface.
    engine.load(QUrl(QStringLiteral("qrc:/Zenvio/app/ZenvioPlayerApp.qml")));
    const auto roots = engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!window) {
        qCCritical(lcStartup) << "the interface could not be loaded";
        QCoreApplication::exit(1);
        co_return;
    }
    placeWindow(*window);
    window->show();
    openForcedRoute(*window);
}
