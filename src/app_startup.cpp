#include "app_startup.h"

#include "app/app_locale.h"
#include "app/device_info.h"
#include "app/focus_highlight.h"
#include "app/link_opener.h"
#include "app/snack_bar.h"
#include "l10n/app_language.h"
#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "player/player_service.h"
#include "providers/app_provider.h"
#include "providers/panel_feed.h"
#include "providers/panel_shell_work.h"
#include "providers/playlists_notifier.h"
#include "screens/playlists/playlist_actions.h"
#include "screens/shell/main_shell_state.h"
#include "screens/welcome/welcome_screen_state.h"
#include "services/ad_cache.h"
#include "services/database_service.h"
#include "services/panel_service.h"
#include "services/vpn_service.h"
#include "services/web_playlist_sync.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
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

// The launch ad comes first (the cached one, else the quick look-up of at most about 5 s); the
// domain sync and the heartbeat follow whether or not there was one.
QCoro::Task<void> launchAdThenFeed(QPointer<MainShellState> shell)
{
    std::optional<QString> playlistId;
    if (shell && !shell->activePlaylistId().isEmpty())
        playlistId = shell->activePlaylistId();
    std::optional<LaunchAd> ad;
    try {
        ad = co_await AdCache::instance().takeLaunchAd(playlistId);
    } catch (const std::exception &e) {
        qCWarning(lcPanel) << "launch ad:" << e.what();
    }
    if (!shell)
        co_return;
    if (ad)
        shell->offerLaunchAd(AdCache::toVariant(*ad));
    PanelFeed::instance().start(shell);
}

// Ads arrive with every heartbeat; a tapped ad opens through the one link opener, without a
// message when no browser takes it.
void connectAdsToPanel()
{
    AdCache &ads = AdCache::instance();
    PanelService::instance().setAdsHandler(
        [&ads](const QJsonValue &value) { runDetached(ads.cacheAds(value), lcPanel(), "caching ads"); });
    QObject::connect(&ads, &AdCache::openRequested, &LinkOpener::instance(),
                     [](const QString &url) { LinkOpener::instance().openQuietly(url); });
}

// A heartbeat that reports a new web playlist revision merges the web list; a playlist that
// arrived or changed is named in a short message.
QCoro::Task<void> syncWebPlaylists()
{
    const WebPlaylistSync::Outcome outcome = co_await WebPlaylistSync::instance().run();
    if (outcome.added)
        SnackBar::instance().show(
            txf(QStringLiteral("\"{name}\" telefondan eklendi / güncellendi"), {{"name", outcome.added->name}}));
}

// The shell restores the active playlist into the shared state and loads its channels there;
// the panel client rewrites moved playlists first and asks about their domains afterwards; the
// heartbeat feeds the shared state from then on.
void connectShellToState()
{
    MainShellState::Hooks &h = MainShellState::hooks();
    h.applyDomainMoves = [] { return applyPanelDomainMoves(&PanelService::instance(), &AppState::instance()); };
    h.activePlaylist = [] { return AppState::instance().activePlaylist(); };
    h.setActivePlaylist = [](const Playlist &playlist) { AppState::instance().setActivePlaylist(playlist); };
    h.channelsLoaded = [] { return AppState::instance().channelsProvider()->hasData(); };
    h.loadChannels = [](const Playlist &playlist) { AppState::instance().channelsProvider()->startLoading(playlist); };
    // Domain sync (then the moves again), the first heartbeat and the one every minute; none
    // of it is waited for, so a stalled panel never holds up the start.
    h.startPanelWork = [](MainShellState *shell) { runDetached(launchAdThenFeed(shell), lcPanel(), "panel start"); };
    PanelFeed::instance().setWebSync(syncWebPlaylists);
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
        QMetaObject::invokeMethod(root, "push", Q_ARG(QVariant, QVariant(route)), Q_ARG(QVariant, QVariant()));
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
    // 2. The language, so the first text lookup already uses it (its first run writes it).
    DatabaseService &db = DatabaseService::instance();
    std::optional<QString> storeFailure;
    try {
        co_await db.init();
        const QLocale system = QLocale::system();
        co_await settleStartupLanguage(db, displayLocale(system.uiLanguages(), system));
    } catch (const std::exception &e) {
        // Not rethrown from here: a catch handler cannot await.
        storeFailure = QString::fromUtf8(e.what());
    }
    if (storeFailure)
        throw StartupError(StartupFailure{*storeFailure, db.storePath()});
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
    connectAdsToPanel();
    connectFirstRunToPlayer(PlayerService::instance());

    // 6. Remote-control mode: on a television the focused control stays marked even after a
    //    stray pointer or touch event.
    if (DeviceInfo::instance().isTv())
        FocusHighlight::instance().setAlwaysOn(true);

    // 7. The window and the root of the interface.
    engine.load(QUrl(QStringLiteral("qrc:/Zenvio/app/ZenvioPlayerApp.qml")));
    const auto roots = engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!window)
        throw StartupError(StartupFailure{QStringLiteral("the interface could not be loaded"), {}});
    placeWindow(*window);
    window->show();
    openForcedRoute(*window);
}

void connectFirstRunToPlayer(PlayerService &player)
{
    QPointer<PlayerService> target(&player);
    WelcomeScreenState::setMiniOnExitHook() = [target](bool on) -> QCoro::Task<void> {
        // Not a coroutine itself: nothing of the closure is used once the write is under way.
        const auto nothing = []() -> QCoro::Task<void> { co_return; };
        return target ? target->setMiniOnExit(on) : nothing();
    };
}

QLocale displayLocale(const QStringList &uiLanguages, const QLocale &fallback)
{
    for (const QString &name : uiLanguages) {
        const QLocale locale(name);
        if (locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage)
            return locale;
    }
    return fallback;
}

std::optional<QString> moveStoreAside(const QString &storePath, QString *error)
{
    const QFileInfo store(storePath);
    if (!store.exists()) {
        if (error)
            *error = QStringLiteral("%1 does not exist").arg(QDir::toNativeSeparators(storePath));
        return std::nullopt;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = storePath + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = storePath + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(storePath, target)) {
        if (error)
            *error = QFile(storePath).errorString();
        return std::nullopt;
    }
    // SQLite's journal files belong to the store: they go with it, or the fresh store would
    // pick them up.
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString companion = storePath + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            QFile::rename(companion, target + QLatin1String(suffix));
    }
    return target;
}

namespace {

// The failure window's two actions.
class StartupFailureActions : public QObject
{
    Q_OBJECT

public:
    StartupFailureActions(QString storePath, QObject *parent)
        : QObject(parent)
        , m_storePath(std::move(storePath))
    {}

public slots:
    void moveAsideAndRestart()
    {
        QString error;
        const std::optional<QString> moved = moveStoreAside(m_storePath, &error);
        if (!moved) {
            qCCritical(lcStartup) << "the store could not be moved aside:" << error;
            parent()->setProperty("moveError", error);
            return;
        }
        qCInfo(lcStartup) << "the store was moved aside to" << *moved;
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
        QCoreApplication::exit(0);
    }
    void quit() { QCoreApplication::exit(1); }

private:
    QString m_storePath;
};

// Plain QtQuick only: whatever failed, this must still load.
constexpr char kFailureWindow[] = R"qml(
import QtQuick
import QtQuick.Window

Window {
    id: win
    required property string detail
    required property string storePath
    property string moveError: ""
    readonly property bool canMoveAside: storePath.length > 0
    signal moveAsideRequested()
    signal quitRequested()

    objectName: "startupFailureWindow"
    title: "ZenvioPlayer"
    width: 680
    height: 380
    minimumWidth: 480
    minimumHeight: 320
    color: "#111113"

    Column {
        x: 36
        y: 32
        width: win.width - 72
        spacing: 14
        Text {
            width: parent.width
            text: qsTr("ZenvioPlayer başlatılamadı")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: "#FFFFFF"
            font.pixelSize: 24
            font.bold: true
        }
        Text {
            width: parent.width
            text: win.canMoveAside
                  ? qsTr("Ayarların saklandığı dosya okunamadı ya da yazılamadı. Dosyayı kenara alıp baştan başlayabilirsiniz: silinmez, aynı klasörde yeni bir adla kalır.")
                  : qsTr("Uygulamayı yeniden başlatmayı deneyin. Sorun sürerse aşağıdaki ayrıntıyla bize ulaşın.")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: "#D8D8DE"
            font.pixelSize: 15
        }
        Text {
            objectName: "failureDetail"
            width: parent.width
            text: win.canMoveAside ? win.detail + "\n" + win.storePath : win.detail
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            color: "#9A9AA4"
            font.family: "monospace"
            font.pixelSize: 13
        }
        Text {
            visible: win.moveError.length > 0
            width: parent.width
            text: qsTr("Dosya kenara alınamadı: {error}").replace("{error}", win.moveError)
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: "#FF5C7F"
            font.pixelSize: 14
        }
        Item { width: 1; height: 8 }
        Row {
            spacing: 14
            FailureButton {
                id: moveButton
                objectName: "moveAsideButton"
                visible: win.canMoveAside
                text: qsTr("Kenara al ve baştan başla")
                KeyNavigation.right: closeButton
                onActivated: win.moveAsideRequested()
            }
            FailureButton {
                id: closeButton
                objectName: "closeButton"
                text: qsTr("Kapat")
                KeyNavigation.left: moveButton
                onActivated: win.quitRequested()
            }
        }
    }

    component FailureButton: Rectangle {
        id: button
        property string text
        signal activated()
        activeFocusOnTab: visible
        width: label.implicitWidth + 44
        height: 44
        radius: 22
        color: activeFocus ? "#F10F4A" : "#2A2A30"
        border.width: activeFocus ? 3 : 0
        border.color: "#FFFFFF"
        Text {
            id: label
            anchors.centerIn: parent
            text: button.text
            textFormat: Text.PlainText
            color: "#FFFFFF"
            font.pixelSize: 15
            font.bold: true
        }
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
                    || event.key === Qt.Key_Select) {
                event.accepted = true
                if (!event.isAutoRepeat)
                    button.activated()
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: { button.forceActiveFocus(); button.activated() }
        }
    }

    Component.onCompleted: (canMoveAside ? moveButton : closeButton).forceActiveFocus()
}
)qml";

} // namespace

QQuickWindow *createStartupFailureWindow(QQmlApplicationEngine &engine, const StartupFailure &failure)
{
    QQmlComponent component(&engine);
    component.setData(QByteArray(kFailureWindow), QUrl(QStringLiteral("qrc:/zenvio/startup/StartupFailure.qml")));
    QObject *root = component.createWithInitialProperties(
        {{QStringLiteral("detail"), failure.detail}, {QStringLiteral("storePath"), failure.storePath}});
    auto *window = qobject_cast<QQuickWindow *>(root);
    if (!window) {
        qCCritical(lcStartup) << "the failure window could not be created:" << component.errorString();
        delete root;
        return nullptr;
    }
    auto *actions = new StartupFailureActions(failure.storePath, window);
    QObject::connect(window, SIGNAL(moveAsideRequested()), actions, SLOT(moveAsideAndRestart()));
    QObject::connect(window, SIGNAL(quitRequested()), actions, SLOT(quit()));
    return window;
}

#include "app_startup.moc"
