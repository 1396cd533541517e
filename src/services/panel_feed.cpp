/*
 * Reports this device to the panel and applies what comes back, step by step. New notifications go
 * both to the saved inbox and to m_pending, which takePendingNotifications hands over and empties.
 * Marking as read and deleting rewrite the inbox and tell the panel. The web revision from a
 * heartbeat stays in memory and is compared with the saved one, which changes only through
 * setSyncedWebRev.
 */
#include "services/panel_service.h"

#include "services/database_service.h"
#include "services/store_keys.h"
#include "utils/clock.h"
#include "utils/json_text.h"
#include "utils/json_writer.h"
#include "utils/log.h"
#include "utils/worker.h"

#include <QJsonArray>
#include <QPointer>

#include <exception>

namespace {

const QString kHeartbeatFile = QStringLiteral("heartbeat.php");
const QString kReadFile = QStringLiteral("notification_read.php");

// The panel's answer was an answer, but not one this client can apply at some step.
class HeartbeatFormatError : public ArgumentError
{
public:
    explicit HeartbeatFormatError(const char *what)
        : ArgumentError(QStringLiteral("heartbeat answer: ") + QLatin1String(what))
    {}
};

} // namespace

// Failures reach the caller as exceptions. The steps run in order and are not rolled back: an
// unusable web_rev throws after the announcement, notifications and pool information have already
// been applied.
QCoro::Task<void> PanelService::heartbeat(std::optional<QString> host, std::optional<QString> playlistId,
                                          std::optional<QString> username, std::optional<QString> watching)
{
    const std::optional<QString> code = playlistId ? poolCodeOf(*playlistId) : std::nullopt;
    // The account and what plays are told only for playlists the provider issued by code.
    const auto field = [&code](const std::optional<QString> &value) { return code && value ? *value : QString(); };

    JsonWriter body;
    body.beginObject();
    // Written in this order, which a QJsonObject would not keep, hence postJson. A value that is
    // missing or withheld is sent as an empty string, so every key is present each time.
    const std::pair<std::string_view, QString> entries[] = {
        {"device_id", m_deviceId},
        {"pool_code", code.value_or(QString())},
        {"host", host.value_or(QString())},
        {"username", field(username)},
        {"watching", field(watching)},
        {"device_name", m_deviceName},
        {"device_type", m_deviceType},
        {"platform", m_platform},
        {"app_version", QString::fromLatin1(kAppVersion)},
    };
    for (const auto &[key, value] : entries) {
        body.key(key);
        body.value(QStringView(value));
    }
    body.endObject();

    QPointer<PanelService> self(this);
    const std::optional<HttpAnswer> answer = co_await m_api.postJson(kHeartbeatFile, body.take(), kPanelTimeout);
    if (!answer)
        throw PanelNetworkError();
    if (answer->status != 200)
        throw PanelHttpError(answer->status);
    // Parsed off the interface thread: the panel decides how long the answer is.
    const QJsonDocument doc = co_await worker::run([copy = *answer] { return copy.json(); });
    // Up to here only locals were used after the first wait; from here on members are, so the
    // object must still exist. The same check follows each later wait that is followed by member
    // access.
    if (!self)
        co_return;
    if (!doc.isObject())
        throw HeartbeatFormatError("not an object");
    const QJsonObject root = doc.object();

    // 1-3: announcement, blocking, the stored announcement.
    const QJsonValue announcement = root.value(QLatin1String("announcement"));
    if (announcement.isString())
        m_announcement = announcement.toString();
    else if (announcement.isNull() || announcement.isUndefined())
        m_announcement.clear();
    else
        throw HeartbeatFormatError("announcement is neither text nor null");
    const QJsonValue blocked = root.value(QLatin1String("blocked"));
    // Anything but a JSON true, a missing value included, lifts the block.
    m_blocked = blocked.isBool() && blocked.toBool();
    co_await m_store.setString(StoreKeys::announcement, m_announcement);
    if (!self)
        co_return;

    // 4: notifications.
    const QJsonValue notifications = root.value(QLatin1String("notifications"));
    if (notifications.isArray() && !notifications.toArray().isEmpty()) {
        co_await ingestNotifications(notifications.toArray());
        if (!self)
            co_return;
    }

    // 5: ads, handed over without waiting. A missing value is handed over too: it empties
    // the ad cache.
    if (m_adsHandler)
        m_adsHandler(root.value(QLatin1String("ads")));

    // 6: pool information with domain moves.
    const QJsonValue pool = root.value(QLatin1String("pool"));
    if (pool.isObject()) {
        // Without a playlist the servers and moves are still saved, but nothing is bound to the
        // code.
        co_await applyPoolInfo(pool.toObject(), playlistId ? QStringList{*playlistId} : QStringList{});
        if (!self)
            co_return;
    }

    // 7: the web playlists' revision; missing or null keeps the one known.
    const QJsonValue rev = root.value(QLatin1String("web_rev"));
    if (rev.isNull() || rev.isUndefined())
        co_return;
    const std::optional<qint64> number = PanelNotification::integerOf(rev);
    if (!number)
        throw HeartbeatFormatError("web_rev is not a usable number");
    // Kept apart from the saved revision, so webPlaylistsChanged reports a difference until the
    // caller confirms the sync.
    m_webRev = *number;
}

QCoro::Task<void> PanelService::ingestNotifications(QJsonArray list)
{
    QList<PanelNotification> box = inbox();
    QSet<qint64> known;
    for (const PanelNotification &n : std::as_const(box))
        known.insert(n.id);
    const qint64 now = Clock::nowMs();
    bool added = false;
    for (const QJsonValue entry : std::as_const(list)) {
        if (!entry.isObject())
            continue;
        std::optional<PanelNotification> n = PanelNotification::fromJson(entry.toObject(), now);
        if (!n) {
            // One bad element must not cost the others (nor the rest of the answer).
            qCWarning(lcPanel) << "a notification without a usable id was skipped";
            continue;
        }
        // Looking at the inbox alone is not enough: writeInbox cuts it to kInboxLimit, so a
        // waiting notification may no longer be in it. This also catches an id repeated within the
        // same list, as known is not extended in the loop.
        const bool pending = std::any_of(m_pending.cbegin(), m_pending.cend(),
                                         [&](const PanelNotification &p) { return p.id == n->id; });
        if (known.contains(n->id) || pending)
            continue;
        // Copied here before the next line moves it away. Waiting entries keep the order of
        // arrival while the inbox grows at the front: entries 1 and 2 arriving on an inbox of 0
        // give 1, 2 waiting and 2, 1, 0 saved.
        m_pending.append(*n);
        box.prepend(std::move(*n));
        added = true;
    }
    if (added)
        co_await writeInbox(std::move(box));
}

QList<PanelNotification> PanelService::inbox() const
{
    // Read from the store on each call, so the result is the caller's own copy; changes last only
    // once writeInbox saves them. Nothing saved means an empty inbox.
    const QString stored = m_store.getString(StoreKeys::notifInbox).value_or(QStringLiteral("[]"));
    return PanelNotification::listFromJson(stored.toUtf8(), Clock::nowMs());
}

QCoro::Task<void> PanelService::writeInbox(QList<PanelNotification> list)
{
    // ingestNotifications puts new entries at the front, so the cut drops those that arrived
    // first.
    if (list.size() > kInboxLimit)
        list.resize(kInboxLimit);
    co_await m_store.setString(StoreKeys::notifInbox, QString::fromUtf8(PanelNotification::listToJson(list)));
}

QList<PanelNotification> PanelService::takePendingNotifications()
{
    // The exchange empties the list in the same step, so each entry is handed over once.
    return std::exchange(m_pending, {});
}

QCoro::Task<void> PanelService::markNotificationsRead(QList<qint64> ids)
{
    // Drops repeated ids; with none left, neither the store nor the panel is touched.
    const QSet<qint64> set(ids.cbegin(), ids.cend());
    if (set.isEmpty())
        co_return;
    QPointer<PanelService> self(this);
    try {
        QList<PanelNotification> box = inbox();
        for (PanelNotification &n : box) {
            if (set.contains(n.id))
                n.read = true;
        }
        // Saved before the panel is told, so the marks hold even when it cannot be reached.
        co_await writeInbox(std::move(box));
        if (!self)
            co_return;
        QJsonArray list;
        for (const qint64 id : set)
            list.append(id);
        const QJsonObject body{{QStringLiteral("device_id"), m_deviceId}, {QStringLiteral("ids"), list}};
        // The answer is not examined, and a failed call is not repeated here.
        [[maybe_unused]] const auto answer = co_await m_api.post(kReadFile, body, kPanelTimeout);
    } catch (const std::exception &e) {
        qCWarning(lcPanel) << "marking notifications read:" << e.what();
    }
}

QCoro::Task<void> PanelService::deleteNotifications(QList<qint64> ids)
{
    const QSet<qint64> set(ids.cbegin(), ids.cend());
    if (set.isEmpty())
        co_return;
    // Done before the first wait, so a deleted entry cannot be handed over as new in the meantime.
    m_pending.removeIf([&set](const PanelNotification &n) { return set.contains(n.id); });
    QPointer<PanelService> self(this);
    // Handles its own std::exception failures, so the deletion below goes ahead even if the panel
    // could not be told.
    co_await markNotificationsRead(ids);
    if (!self)
        co_return;
    try {
        // Loaded afresh, since the marking above has just rewritten the inbox and other work may
        // have changed it during the wait.
        QList<PanelNotification> box = inbox();
        box.removeIf([&set](const PanelNotification &n) { return set.contains(n.id); });
        co_await writeInbox(std::move(box));
    } catch (const std::exception &e) {
        qCWarning(lcPanel) << "deleting notifications:" << e.what();
    }
}

qint64 PanelService::syncedWebRev() const
{
    const auto stored = m_store.getString(StoreKeys::webRev);
    // A revision that is missing or not a number counts as 0.
    return stored ? jsontext::parseInt(*stored).value_or(0) : 0;
}

bool PanelService::webPlaylistsChanged() const
{
    // A revision of 0 never counts as a change. With 7 from the panel and 5 saved this is true,
    // and it turns false once 7 is saved.
    return m_webRev != 0 && m_webRev != syncedWebRev();
}

QCoro::Task<void> PanelService::setSyncedWebRev(qint64 rev)
{
    // Saves the revision the caller passes rather than m_webRev: if 7 was synced while a heartbeat
    // brought 8, the playlists still count as changed.
    co_await m_store.setString(StoreKeys::webRev, QString::number(rev));
}
