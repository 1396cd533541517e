/*
 * Keeps the shared state in step with the panel by running coroutines detached from a timer. One
 * heartbeat reports the active playlist and what is playing, then carries its answer through in
 * order: domain moves, announcement and blocking, notifications, web playlist sync. New
 * notifications are split into banners and popups held here until the interface closes, takes or
 * deletes them. Calls that mark or delete notifications write through the panel client and publish
 * its inbox again. Coroutines that touch the feed after a wait hold a QPointer to it, since it may
 * be destroyed meanwhile.
 */
#include "providers/panel_feed.h"

#include "providers/app_provider.h"
#include "providers/panel_shell_work.h"
#include "services/panel_service.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <exception>

PanelFeed::PanelFeed(Dependencies deps, QObject *parent)
    : QObject(parent)
    , m_deps(deps)
{
    Q_ASSERT(m_deps.panel && m_deps.state);
    m_timer.setInterval(m_deps.period);
    // A tick never waits for an earlier heartbeat that is still under way.
    connect(&m_timer, &QTimer::timeout, this, [this] { runDetached(sendHeartbeat(), lcPanel(), "heartbeat"); });
}

PanelFeed &PanelFeed::instance()
{
    // Allocated once and not deleted, so no destructor runs at exit while detached work may still
    // refer to the feed.
    static auto *feed = new PanelFeed(Dependencies{&PanelService::instance(), &AppState::instance()});
    return *feed;
}

void PanelFeed::start(QObject *owner)
{
    // The previous owner is let go first, otherwise its destruction would stop a feed that now
    // belongs to another. With a null owner the feed runs until stop() is called.
    if (m_owner)
        disconnect(m_owner, &QObject::destroyed, this, nullptr);
    m_owner = owner;
    if (owner)
        connect(owner, &QObject::destroyed, this, &PanelFeed::stop);
    runDetached(syncThenMove(), lcPanel(), "domain sync");
    runDetached(sendHeartbeat(), lcPanel(), "heartbeat");
    // Starting an active timer begins its interval afresh, so the next tick comes a full period
    // after this call.
    m_timer.start();
}

void PanelFeed::stop()
{
    // Stops further ticks; a heartbeat already under way still finishes and publishes its answer.
    m_timer.stop();
}

QCoro::Task<void> PanelFeed::syncThenMove()
{
    QPointer<PanelFeed> self(this);
    co_await m_deps.panel->syncDomains(m_deps.state->playlistsProvider()->playlists());
    // The moves are applied after the sync has answered, so they work from the domains it brought.
    // An exception from the sync skips them here, but the next successful heartbeat applies them
    // too.
    if (!self)
        co_return;
    co_await applyDomainMoves();
}

QCoro::Task<void> PanelFeed::applyDomainMoves()
{
    co_await applyPanelDomainMoves(m_deps.panel, m_deps.state);
}

QCoro::Task<void> PanelFeed::sendHeartbeat()
{
    QPointer<PanelFeed> self(this);
    // A counter rather than a flag, because ticks may overlap: with a slow panel two heartbeats
    // can be open and the count is 2.
    ++m_inFlight;
    try {
        // The shared state is read before the first wait and the values go into locals, which live
        // in the coroutine frame. The references must not be used after the wait, as the playlist
        // or channel may have changed by then.
        const std::optional<Playlist> &active = m_deps.state->activePlaylist();
        std::optional<QString> host;
        std::optional<QString> id;
        if (active) {
            host = PanelService::hostOf(*active);
            id = active->id;
        }
        // An M3U playlist, or none at all, reports an empty user name.
        const QString username =
            active && active->type == PlaylistType::xtream ? active->xtreamUsername.value_or(QString()) : QString();
        const std::optional<Channel> &playing = m_deps.state->nowPlaying();
        const QString watching = playing ? playing->displayName : QString();

        co_await m_deps.panel->heartbeat(host, id, username, watching);
        if (!self)
            co_return;
        // Moves come before the web sync, so stored playlists already have their new domains when
        // it runs.
        co_await applyDomainMoves();
        if (!self)
            co_return;
        m_deps.state->setAnnouncement(m_deps.panel->announcement());
        m_deps.state->setBlocked(m_deps.panel->blocked());
        receiveNotifications();
        // Without a sync function the question is not asked. An exception from the sync lands in
        // the catch below, after announcement, blocking and inbox have been published.
        if (m_webSync && m_deps.panel->webPlaylistsChanged()) {
            co_await m_webSync();
            if (!self)
                co_return;
        }
    } catch (const std::exception &e) {
        // The next tick tries again; what the shell shows stays as it was.
        qCInfo(lcPanel) << "heartbeat failed:" << e.what();
    }
    // Success and failure both arrive here, so the counter is balanced in either case. The early
    // returns above happen when the feed is gone and there is no counter left to lower.
    if (!self)
        co_return;
    --m_inFlight;
    emit heartbeatFinished();
}

void PanelFeed::receiveNotifications()
{
    // Taking empties the client's pending list into this one. The inbox is published even when
    // nothing is pending, since its contents may have changed otherwise.
    const QList<PanelNotification> pending = m_deps.panel->takePendingNotifications();
    m_deps.state->setInbox(m_deps.panel->inbox());
    if (pending.isEmpty())
        return;
    bool banners = false;
    bool popups = false;
    for (const PanelNotification &n : pending) {
        if (n.isPopup) {
            m_popups.append(n);
            popups = true;
        } else {
            m_banners.append(n);
            banners = true;
        }
    }
    // One signal per kind for the whole batch: three banners and two popups give one
    // bannersChanged and one popupsChanged.
    if (banners)
        emit bannersChanged();
    if (popups)
        emit popupsChanged();
}

QVariantList PanelFeed::bannerList() const
{
    QVariantList out;
    for (const PanelNotification &n : m_banners)
        out.append(n.toMap());
    return out;
}

QVariantMap PanelFeed::takePopup()
{
    if (m_popups.isEmpty())
        return {};
    // A copy taken off the queue before the signal, so a handler reads the lowered count and may
    // even take the next popup.
    const PanelNotification n = m_popups.takeFirst();
    emit popupsChanged();
    return n.toMap();
}

void PanelFeed::popupClosed(qint64 id)
{
    runDetached(markThenRefresh({id}, false), lcPanel(), "popup read");
}

void PanelFeed::closeBanner(qint64 id)
{
    const auto removed = m_banners.removeIf([id](const PanelNotification &n) { return n.id == id; });
    if (removed > 0)
        emit bannersChanged();
    runDetached(markThenRefresh({id}, false), lcPanel(), "banner read");
}

// Values that do not convert to a whole number are dropped: 7, "12" and "x" give 7 and 12.
QList<qint64> PanelFeed::idsOf(const QVariantList &ids)
{
    QList<qint64> out;
    for (const QVariant &v : ids) {
        bool ok = false;
        const qint64 id = v.toLongLong(&ok);
        if (ok)
            out.append(id);
    }
    return out;
}

void PanelFeed::markRead(const QVariantList &ids)
{
    runDetached(markThenRefresh(idsOf(ids), false), lcPanel(), "notifications read");
}

void PanelFeed::deleteNotifications(const QVariantList &ids)
{
    const QList<qint64> list = idsOf(ids);
    // Deleted notifications that still wait to be shown are never shown.
    const auto popups = m_popups.removeIf([&list](const PanelNotification &n) { return list.contains(n.id); });
    const auto banners = m_banners.removeIf([&list](const PanelNotification &n) { return list.contains(n.id); });
    if (popups > 0)
        emit popupsChanged();
    if (banners > 0)
        emit bannersChanged();
    runDetached(markThenRefresh(list, true), lcPanel(), "notifications deleted");
}

QCoro::Task<void> PanelFeed::markThenRefresh(QList<qint64> ids, bool remove)
{
    // The task runs up to its first wait as soon as it is created, which is why the refresh before
    // co_await already sees the local change.
    QPointer<PanelFeed> self(this);
    // The local inbox is written before the panel is told (which may take seconds), so the
    // shared state follows at once and again when the whole operation is done.
    auto work = remove ? m_deps.panel->deleteNotifications(ids) : m_deps.panel->markNotificationsRead(ids);
    refreshInbox();
    co_await std::move(work);
    if (self)
        refreshInbox();
}

void PanelFeed::refreshInbox()
{
    m_deps.state->setInbox(m_deps.panel->inbox());
}

QString PanelFeed::ago(qint64 createdMs) const
{
    return notification_text::ago(createdMs, Clock::nowMs());
}
