/*
 * Holds the playlists in memory and changes them after the store has accepted the change. Each
 * change waits for the store, edits a copy of the current list and hands it to publish(), which
 * updates the list, the model and the listeners.
 */
#include "providers/playlists_notifier.h"

#include "services/database_service.h"

#include <QPointer>

PlaylistsNotifier::PlaylistsNotifier(DatabaseService &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_playlists(db.playlistsSync())
{
    // Fills the model directly, as nobody can be connected to the signal yet.
    m_model.setPlaylists(m_playlists);
}

std::optional<Playlist> PlaylistsNotifier::find(const QString &id) const
{
    for (const Playlist &p : m_playlists) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

QCoro::Task<void> PlaylistsNotifier::add(Playlist playlist)
{
    QPointer<PlaylistsNotifier> self(this);
    auto save = m_db.savePlaylist(playlist);
    co_await std::move(save);
    if (!self)
        co_return;
    // Copied after the wait, so changes made by another call during the save are kept. If the save
    // throws, the list stays as it was.
    QList<Playlist> next = m_playlists;
    next.removeIf([&playlist](const Playlist &p) { return p.id == playlist.id; });
    next.append(std::move(playlist));
    publish(std::move(next));
}

QCoro::Task<void> PlaylistsNotifier::remove(QString id)
{
    QPointer<PlaylistsNotifier> self(this);
    auto drop = m_db.deletePlaylist(id);
    co_await std::move(drop);
    if (!self)
        co_return;
    QList<Playlist> next = m_playlists;
    next.removeIf([&id](const Playlist &p) { return p.id == id; });
    publish(std::move(next));
}

QCoro::Task<void> PlaylistsNotifier::replace(Playlist playlist)
{
    QPointer<PlaylistsNotifier> self(this);
    auto save = m_db.savePlaylist(playlist);
    co_await std::move(save);
    if (!self)
        co_return;
    QList<Playlist> next = m_playlists;
    // The position is kept: replacing B in A, B, C gives A, new B, C.
    auto it = std::find_if(next.begin(), next.end(), [&playlist](const Playlist &p) { return p.id == playlist.id; });
    if (it != next.end())
        *it = std::move(playlist);
    else
        next.append(std::move(playlist));
    publish(std::move(next));
}

void PlaylistsNotifier::publish(QList<Playlist> playlists)
{
    // List and model are both current before the signal, so a handler may read either.
    m_playlists = std::move(playlists);
    m_model.setPlaylists(m_playlists);
    emit playlistsChanged();
}
