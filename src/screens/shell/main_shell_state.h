#pragma once

#include "models/playlist.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class DatabaseService;

// The shell's logic: which first page to show, which playlist is active, which destination is
// shown and what a back request does. The QML shell binds to it and keeps only layout.
class MainShellState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged FINAL)
    Q_PROPERTY(int bottomBarSlot READ bottomBarSlot NOTIFY indexChanged FINAL)
    Q_PROPERTY(bool announcementClosed READ announcementClosed NOTIFY announcementClosedChanged FINAL)
    Q_PROPERTY(bool bootstrapped READ bootstrapped NOTIFY bootstrappedChanged FINAL)
    Q_PROPERTY(QString activePlaylistId READ activePlaylistId NOTIFY activePlaylistChanged FINAL)
    Q_PROPERTY(QString activePlaylistName READ activePlaylistName NOTIFY activePlaylistChanged FINAL)

public:
    static constexpr int kHome = 0;
    static constexpr int kLiveTv = 1;

    // What a back request does, in the order the shell checks them.
    enum BackAction { PassThrough, CloseMiniPlayer, CloseLiveCategory, GoHome };
    Q_ENUM(BackAction)

    // Where the work of later services joins the start. Start-up installs them once for the
    // process; a hook left empty is skipped.
    struct Hooks
    {
        // Rewrites stored playlists onto moved provider domains; awaited before the active
        // playlist is chosen.
        std::function<QCoro::Task<void>()> applyDomainMoves;
        // The active playlist already published in the shared state (none on a cold start).
        std::function<std::optional<Playlist>()> activePlaylist;
        // Publishes the chosen active playlist to the shared state.
        std::function<void(const Playlist &)> setActivePlaylist;
        // Whether the catalogue already holds channel data.
        std::function<bool()> channelsLoaded;
        // Starts loading the channels of the playlist; not awaited.
        std::function<void(const Playlist &)> loadChannels;
        // The panel's part of the start: launch ad, domain sync and the heartbeat.
        std::function<void(MainShellState *)> startPanelWork;
    };
    static Hooks &hooks();

    explicit MainShellState(QObject *parent = nullptr);
    // Tests hand in a store of their own; the app uses the process-wide one.
    void setStore(DatabaseService *store) { m_store = store; }

    [[nodiscard]] int index() const { return m_index; }
    void setIndex(int index);
    // The bottom bar's slots come from the destination table (app/destinations.h); a section
    // without a slot there (favourites, settings) lights up the first one.
    [[nodiscard]] int bottomBarSlot() const { return bottomBarSlotFor(m_index); }
    Q_INVOKABLE static int bottomBarSlotFor(int index);
    Q_INVOKABLE static int destinationForBottomBarSlot(int slot);

    [[nodiscard]] bool announcementClosed() const { return m_announcementClosed; }
    Q_INVOKABLE void closeAnnouncement();

    [[nodiscard]] bool bootstrapped() const { return m_bootstrapped; }
    [[nodiscard]] QString activePlaylistId() const { return m_active ? m_active->id : QString(); }
    [[nodiscard]] QString activePlaylistName() const { return m_active ? m_active->name : QString(); }

    // Runs the start once, after the shell's first frame. Later calls do nothing.
    Q_INVOKABLE void bootstrap();
    QCoro::Task<void> runBootstrap();

    // What a back request should do while the shell is the current page.
    // Start-up hands over the launch ad it found; the shell shows it.
    Q_INVOKABLE void offerLaunchAd(const QVariantMap &ad) { emit launchAdOffered(ad); }

    Q_INVOKABLE BackAction backAction(bool miniPlayerShown, bool liveCategoryOpen) const;

    // The playlist that becomes active: the stored id when it still names a playlist, else the
    // first playlist; none without playlists.
    static std::optional<Playlist> pickActivePlaylist(const QList<Playlist> &playlists,
                                                      const std::optional<QString> &storedId);

signals:
    void indexChanged();
    void announcementClosedChanged();
    void bootstrappedChanged();
    void activePlaylistChanged();
    // The whole navigation stack is to be replaced by this route ("/welcome", "/setup").
    void replaceRouteRequested(const QString &route);
    // The active playlist was chosen at start; its channels are about to be needed.
    void activePlaylistRestored(const QString &id);
    // The launch ad to lay over the window (id, image, clickUrl, duration, skipAfter).
    void launchAdOffered(const QVariantMap &ad);

private:
    DatabaseService &store() const;

    DatabaseService *m_store = nullptr;
    int m_index = kHome;
    bool m_announcementClosed = false;
    bool m_started = false;
    bool m_bootstrapped = false;
    std::optional<Playlist> m_active;
};
