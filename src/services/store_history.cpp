// DatabaseService: the watch history (positions, durations, what reopens an item).
#include "services/database_service.h"

#include "services/secret_box.h"
#include "services/store_keys.h"
#include "utils/clock.h"
#include "utils/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// Fractions are cut off, so 12.9 gives 12. A number written as text, such as "12", gives none.
std::optional<qint64> jsonInt(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    return static_cast<qint64>(v.toDouble());
}

} // namespace

// --- watch history ----------------------------------------------------------------------------

QList<WatchEntry> &DatabaseService::history()
{
    // Returns the live cache, which callers edit in place before writeHistory() saves it. The
    // cache is created before the store is read, so missing or damaged text counts as an empty
    // history and is not read again on each call.
    if (m_historyCache)
        return *m_historyCache;
    m_historyCache.emplace();
    const auto raw = getString(StoreKeys::watchHistory);
    if (!raw)
        return *m_historyCache;
    for (const QJsonValue v : QJsonDocument::fromJson(raw->toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        // An entry without a text id cannot be looked up; it is dropped here and disappears from
        // the store at the next write.
        if (!o.value(QLatin1String("id")).isString())
            continue;
        WatchEntry e;
        e.id = o.value(QLatin1String("id")).toString();
        e.ts = jsonInt(o.value(QLatin1String("ts"))).value_or(0);
        e.pos = jsonInt(o.value(QLatin1String("pos")));
        e.dur = jsonInt(o.value(QLatin1String("dur")));
        if (o.value(QLatin1String("item")).isObject()) {
            QJsonObject item = o.value(QLatin1String("item")).toObject();
            // The stream address of an Xtream item carries the account password: kept sealed on disk.
            const QJsonValue url = item.value(QLatin1String("url"));
            if (url.isString()) {
                // An address that cannot be opened is removed, but the rest of the item stays, so
                // the entry keeps its position and details.
                if (auto clear = openedText(url.toString())) {
                    // Only an address that was stored sealed is remembered. One stored in clear
                    // has no sealed form yet and gets it at the next writeHistory().
                    if (SecretBox::isSealedText(url.toString()))
                        m_sealedUrls.insert(*clear, url.toString());
                    item.insert(QLatin1String("url"), *clear);
                } else
                    item.remove(QLatin1String("url"));
            }
            e.item = item;
        }
        m_historyCache->append(std::move(e));
    }
    return *m_historyCache;
}

// Writes the whole list from the cache, in its order. Callers change the cache first, so readers
// see the change before the store has finished saving.
QCoro::Task<void> DatabaseService::writeHistory()
{
    // Each address is sealed once and the sealed form reused: a position save must not reseal
    // the whole history (on Windows that is one system call per entry).
    QHash<QString, QString> sealedUrls;
    JsonWriter w;
    w.beginArray();
    for (const WatchEntry &e : history()) {
        w.beginObject();
        w.key("id");
        w.value(QStringView(e.id));
        w.key("ts");
        w.value(e.ts);
        // Position and duration are left out when unknown, so they read back as none and not as 0.
        if (e.pos) {
            w.key("pos");
            w.value(*e.pos);
        }
        if (e.dur) {
            w.key("dur");
            w.value(*e.dur);
        }
        if (e.item) {
            QJsonObject item = *e.item;
            const QJsonValue url = item.value(QLatin1String("url"));
            if (url.isString()) {
                const QString clear = url.toString();
                QString sealed = m_sealedUrls.value(clear);
                // Empty means this address has not been sealed before, for instance because the
                // item is new.
                if (sealed.isEmpty())
                    sealed = sealedText(clear);
                sealedUrls.insert(clear, sealed);
                item.insert(QLatin1String("url"), sealed);
            }
            w.key("item");
            w.raw(QJsonDocument(item).toJson(QJsonDocument::Compact));
        }
        w.endObject();
    }
    w.endArray();
    // Replacing the map with the one built in this pass forgets addresses that have left the
    // history, so it cannot outgrow the list.
    m_sealedUrls = std::move(sealedUrls);
    co_await setString(StoreKeys::watchHistory, QString::fromUtf8(w.data()));
}

QCoro::Task<QList<WatchEntry>> DatabaseService::getWatchHistory()
{
    co_return history();
}

QList<WatchEntry> DatabaseService::watchEntryList()
{
    return history();
}

std::optional<WatchEntry> DatabaseService::watchEntry(const QString &id)
{
    for (const WatchEntry &e : history()) {
        if (e.id == id)
            return e;
    }
    return std::nullopt;
}

// None when the position is unknown or the duration is missing, zero or negative. 90 of 120 gives
// 0.75; 130 of 120 is held at 1.
std::optional<double> DatabaseService::progressOf(const QString &id)
{
    const auto e = watchEntry(id);
    if (!e || !e->pos || !e->dur || *e->dur <= 0)
        return std::nullopt;
    return std::clamp(static_cast<double>(*e->pos) / static_cast<double>(*e->dur), 0.0, 1.0);
}

// An item without usable progress is compared as 0.0.
bool DatabaseService::isWatched(const QString &id)
{
    return progressOf(id).value_or(0.0) >= kWatchedAt;
}

QCoro::Task<std::optional<qint64>> DatabaseService::getLastPosition(QString id)
{
    // A finished item gives no position to resume from, even though one is still stored.
    if (isWatched(id))
        co_return std::nullopt;
    const auto e = watchEntry(id);
    co_return e ? e->pos : std::nullopt;
}

QCoro::Task<void> DatabaseService::saveLastWatched(QString id, WatchUpdate update)
{
    QList<WatchEntry> &list = history();
    // This is a copy, taken before the removal below destroys the entry whose values are carried
    // over.
    const auto old = watchEntry(id);
    list.removeIf([&id](const WatchEntry &e) { return e.id == id; });
    WatchEntry e;
    e.id = id;
    e.ts = Clock::nowMs();
    // A value missing from the update keeps its old one: saving only position 300 for an item with
    // a duration of 5400 leaves the 5400 in place.
    e.pos = update.positionSecs ? update.positionSecs : old ? old->pos : std::nullopt;
    e.dur = update.durationSecs ? update.durationSecs : old ? old->dur : std::nullopt;
    e.item = update.item ? update.item : old ? old->item : std::nullopt;
    list.prepend(std::move(e));
    // The saved entry is now first, so cutting the end drops those saved longest ago.
    if (list.size() > kHistoryCap)
        list.resize(kHistoryCap);
    co_await writeHistory();
}

QCoro::Task<void> DatabaseService::removeWatchEntry(QString id)
{
    history().removeIf([&id](const WatchEntry &e) { return e.id == id; });
    co_await writeHistory();
}

QCoro::Task<void> DatabaseService::clearWatchHistory()
{
    // Set to an empty list and not reset, so the next history() call does not read the store while
    // the removal is still under way.
    m_historyCache.emplace();
    co_await remove(StoreKeys::watchHistory);
}
