#pragma once

#include "services/panel_notification.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>

class AppState;
class PanelService;

// What the shell does with the panel while it is shown: a heartbeat at once and then every
// minute, and everything that follows from its answer (domain moves, also of the active
// playlist; announcement and blocking published to the shared state; new notifications into the
// inbox, the banner strips and the popup queue). The QML shell shows banners and popups and
// reports back what the user closed; nothing here waits on the interface thread.
class PanelFeed : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList banners READ bannerList NOTIFY bannersChanged FINAL)
    Q_PROPERTY(int waitingPopups READ waitingPopups NOTIFY popupsChanged FINAL)

public:
    static constexpr std::chrono::milliseconds kPeriod{60'000};

    struct Dependencies
    {
        PanelService *panel = nullptr;
        AppState *state = nullptr;
        std::chrono::milliseconds period = kPeriod;
    };

    explicit PanelFeed(Dependencies deps, QObject *parent = nullptr);
    // The process-wide feed over the process-wide panel client and state.
    static PanelFeed &instance();

    // Syncs the playlists' domains (then applies the moves again), sends a heartbeat now and
    // starts the periodic one. Returns at once. The feed stops when `owner` (the shell) goes.
    void start(QObject *owner);
    void stop();
    [[nodiscard]] bool running() const { return m_timer.isActive(); }
    [[nodiscard]] int heartbeatsInFlight() const { return m_inFlight; }

    // One heartbeat and its consequences; failures are logged and swallowed. Ends with
    // heartbeatFinished() in every case.
    QCoro::Task<void> sendHeartbeat();
    // Stored playlists rewritten onto moved domains; the active one is published again.
    QCoro::Task<void> applyDomainMoves();
    // Takes the panel client's pending notifications into the shared inbox, banners and popups.
    void receiveNotifications();

    // Runs when a heartbeat reports a new web playlist revision (the web playlist sync).
    void setWebSync(std::function<QCoro::Task<void>()> sync) { m_webSync = std::move(sync); }

    [[nodiscard]] const QList<PanelNotification> &banners() const { return m_banners; }
    [[nodiscard]] QVariantList bannerList() const;
    [[nodiscard]] int waitingPopups() const { return static_cast<int>(m_popups.size()); }

    // The next popup (a notification map) off the queue; an empty map when none waits.
    Q_INVOKABLE QVariantMap takePopup();
    // A popup's dialog was closed: it counts as read.
    Q_INVOKABLE void popupClosed(qint64 id);
    // Removes every banner with this id and marks it read.
    Q_INVOKABLE void closeBanner(qint64 id);
    // The notifications screen: marks ids read / deletes them, then refreshes the shared inbox.
    Q_INVOKABLE void markRead(const QVariantList &ids);
    Q_INVOKABLE void deleteNotifications(const QVariantList &ids);
    // Refreshes the shared inbox from the store.
    Q_INVOKABLE void refreshInbox();
    // "az önce", "5 dk önce", … for a creation time in milliseconds, seen now.
    Q_INVOKABLE QString ago(qint64 createdMs) const;
    // Asks the application to open the notifications screen (the bell).
    Q_INVOKABLE void openInbox() { emit inboxRequested(); }

signals:
    void bannersChanged();
    void popupsChanged();
    // A heartbeat ended (well or not): the shell shows waiting popups when it can.
    void heartbeatFinished();
    void inboxRequested();

private:
    static QList<qint64> idsOf(const QVariantList &ids);
    QCoro::Task<void> syncThenMove();
    QCoro::Task<void> markThenRefresh(QList<qint64> ids, bool remove);

    Dependencies m_deps;
    QTimer m_timer;
    QPointer<QObject> m_owner;
    int m_inFlight = 0;
    QList<PanelNotification> m_banners;
    QList<PanelNotification> m_popups;
    std::function<QCoro::Task<void>()> m_webSync;
};
