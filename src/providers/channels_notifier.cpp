/*
 * Loads a playlist's channels, marks them and publishes them as immutable snapshots, together with
 * a status and an error text. A load stores the active id, shows a cached list if there is one,
 * and asks the source only when that list is missing or stale. Every load takes a new generation
 * number and checks it after suspending, before it touches the state. Favourite toggles write to
 * the store first and then publish a changed copy.
 */
#include "providers/channels_notifier.h"

#include "services/category_rules.h"
#include "services/database_service.h"
#include "utils/detached.h"
#include "utils/log.h"
#include "utils/user_error.h"
#include "utils/worker.h"

#include <QPointer>

#include <exception>

namespace {

// Exceptions that carry their own message are shown with it; others fall back to what().
QString failureText(const std::exception &e)
{
    if (const auto *user = dynamic_cast<const UserError *>(&e))
        return user->message();
    if (const auto *arg = dynamic_cast<const ArgumentError *>(&e))
        return arg->message();
    return QString::fromUtf8(e.what());
}

// An unreadable cache file counts as no cache: it is dropped and the source is asked instead.
QCoro::Task<std::optional<ChannelCache>> readCache(DatabaseService *db, QString playlistId)
{
    try {
        auto read = db->getCachedChannels(playlistId);
        co_return co_await std::move(read);
    } catch (const std::exception &e) {
        qCWarning(lcState) << "dropping an unreadable channel cache:" << e.what();
    }
    // The cleanup stands after the handler because co_await is not allowed inside a catch block.
    // If it fails too, the answer is still "no cache".
    try {
        auto clear = db->clearChannelCache(playlistId);
        co_await std::move(clear);
    } catch (const std::exception &e) {
        qCWarning(lcState) << "could not remove the unreadable channel cache:" << e.what();
    }
    co_return std::nullopt;
}

} // namespace

ChannelsNotifier::ChannelsNotifier(DatabaseService &db, ChannelSource source, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_source(source ? std::move(source) : defaultChannelSource())
{}

QCoro::Task<ChannelsNotifier::LoadOutcome> ChannelsNotifier::loadFromPlaylist(Playlist playlist)
{
    QPointer<ChannelsNotifier> self(this);
    // Copied out of the member because the notifier may be destroyed during a wait, and the store
    // is still needed to keep the download. The store itself must outlive the load.
    DatabaseService *db = &m_db;
    const quint64 generation = ++m_generation;
    // Tests the pointer before reading the generation, since the notifier may be gone. If load 1
    // is waiting when load 2 starts, load 1 resumes, finds 2 instead of 1 and ends as Superseded
    // without publishing.
    const auto overtaken = [&self, generation] { return !self || self->m_generation != generation; };

    try {
        auto activate = db->setActivePlaylistId(playlist.id);
        co_await std::move(activate);
        if (overtaken())
            co_return LoadOutcome::Superseded;

        // Reloading the playlist whose data is shown keeps that data visible meanwhile.
        if (!hasData() || m_loadedId != playlist.id)
            setLoading();
        m_loadedId = playlist.id;

        auto reading = readCache(db, playlist.id);
        std::optional<ChannelCache> cache = co_await std::move(reading);
        if (overtaken())
            co_return LoadOutcome::Superseded;
        // A stale list is published as well, so there is something to look at while the source is
        // asked. Should that fetch fail, the list stays and the outcome is Failed.
        if (cache) {
            auto marking = withFavorites(std::move(cache->channels));
            QList<Channel> shown = co_await std::move(marking);
            if (overtaken())
                co_return LoadOutcome::Superseded;
            setData(std::move(shown));
            if (!cache->stale)
                co_return LoadOutcome::Loaded;
        }

        auto fetching = fetch(playlist);
        QList<Channel> fetched = co_await std::move(fetching);
        // The download is good whoever asked last; keep it for the next start. A list that cannot
        // be kept (a full disk) is still shown: only the next start pays for it.
        try {
            auto caching = db->cacheChannels(playlist.id, fetched);
            co_await std::move(caching);
        } catch (const std::exception &e) {
            qCWarning(lcState) << "the channel list could not be cached:" << e.what();
        }
        if (overtaken())
            co_return LoadOutcome::Superseded;
        auto marking = withFavorites(std::move(fetched));
        QList<Channel> shown = co_await std::move(marking);
        if (overtaken())
            co_return LoadOutcome::Superseded;
        setData(std::move(shown));
        co_return LoadOutcome::Loaded;
    } catch (const std::exception &e) {
        // An overtaken load must not report its error over the state of the newer one.
        if (overtaken())
            co_return LoadOutcome::Superseded;
        qCWarning(lcState) << "channel load failed:" << e.what();
        // With a list on screen the failure is dropped and the list stays.
        if (!hasData())
            setError(failureText(e));
    }
    co_return LoadOutcome::Failed;
}

void ChannelsNotifier::startLoading(const Playlist &playlist)
{
    runDetached(loadFromPlaylist(playlist), lcState(), "channel load");
}

QCoro::Task<QList<Channel>> ChannelsNotifier::fetch(Playlist playlist)
{
    // The source is copied into the frame: it must outlive this notifier's suspension.
    ChannelSource source = m_source;
    auto fetching = source(std::move(playlist));
    co_return co_await std::move(fetching);
}

QCoro::Task<QList<Channel>> ChannelsNotifier::withFavorites(QList<Channel> channels)
{
    // The setting and the favourite ids are read before the worker starts. The lambda owns copies
    // of everything it needs and touches no member, so the notifier may disappear while it runs.
    const bool hideAdult = m_db.hideAdultContent();
    const QSet<QString> favorites = m_db.favoriteIdsSync();
    auto marking = worker::run([channels = std::move(channels), hideAdult, favorites]() mutable {
        return mark(std::move(channels), hideAdult, favorites);
    });
    co_return co_await std::move(marking);
}

// Works on its arguments alone. Marks are only added here: a channel whose id is not in the set
// keeps the flag it came with.
QList<Channel> ChannelsNotifier::mark(QList<Channel> channels, bool hideAdult, const QSet<QString> &favoriteIds)
{
    // A channel without a group is judged by an empty group name.
    if (hideAdult)
        channels.removeIf([](const Channel &c) { return isAdultCategory(c.groupTitle.value_or(QString())); });
    if (favoriteIds.isEmpty())
        return channels;
    for (Channel &c : channels) {
        if (favoriteIds.contains(c.id))
            c = c.copyWith(true);
    }
    return channels;
}

// The store is written first, so a write that throws leaves the shown list as it was.
QCoro::Task<void> ChannelsNotifier::toggleFavorite(QString id)
{
    QPointer<ChannelsNotifier> self(this);
    auto write = m_db.toggleFavorite(id);
    co_await std::move(write);
    // The wait may have outlived the notifier, or a load may have emptied the list meanwhile.
    if (!self || !m_data)
        co_return;
    // Matches are collected first, so an id that is not in the list costs neither a copy nor a
    // signal. One id can occur in several rows.
    QList<qsizetype> hits;
    for (qsizetype i = 0; i < m_data->size(); ++i) {
        if ((*m_data)[i].id == id)
            hits.append(i);
    }
    if (hits.isEmpty())
        co_return;
    // The published snapshot is const and may be held by others, so the change goes into a copy
    // that replaces it.
    QList<Channel> next = *m_data;
    for (qsizetype i : hits)
        next[i].isFavorite = !next[i].isFavorite;
    setData(std::move(next));
}

void ChannelsNotifier::requestToggleFavorite(const QString &id)
{
    runDetached(toggleFavorite(id), lcState(), "favourite toggle");
}

// The three setters keep one rule: data is non-null only in the Ready state. Each emits last, when
// status, data and error already agree.
void ChannelsNotifier::setLoading()
{
    m_status = Loading;
    m_data.reset();
    m_error.clear();
    emit stateChanged();
}

void ChannelsNotifier::setData(QList<Channel> channels)
{
    m_status = Ready;
    // An empty list still gets a non-null pointer, so hasData() is true for a playlist without
    // channels.
    m_data = std::make_shared<const QList<Channel>>(std::move(channels));
    m_error.clear();
    emit stateChanged();
}

void ChannelsNotifier::setError(const QString &message)
{
    m_status = Failed;
    m_data.reset();
    m_error = message;
    emit stateChanged();
}
