/*
 * Switches, refreshes, renames and deletes playlists as coroutines over the app state, its
 * providers and the store, and builds the playlists' subtitles. The entry points that take an id
 * look the playlist up and start the matching coroutine detached; an unknown id starts nothing.
 * This object may be destroyed while a coroutine waits, so those that emit signals afterwards
 * check a QPointer first and reach the app through a pointer taken at the start.
 */
#include "screens/playlists/playlist_actions.h"

#include "l10n/i18n.h"
#include "providers/app_provider.h"
#include "services/database_service.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

PlaylistActions::UnbindPlaylist &PlaylistActions::unbindPlaylistHook()
{
    // Created on first use and returned by reference, so that other code can assign it. It starts
    // out empty, and callers test it before the call.
    static UnbindPlaylist hook;
    return hook;
}

PlaylistActions::PoolCodeOf &PlaylistActions::poolCodeHook()
{
    static PoolCodeOf hook;
    return hook;
}

QString PlaylistActions::subtitle(const Playlist &playlist, const std::optional<QString> &poolCode)
{
    // A link wins over a file path; a playlist with neither gets an empty subtitle.
    if (playlist.type == PlaylistType::m3u) {
        // A link carries the account (user name and password in its path or query): the tile
        // names its server only.
        if (playlist.m3uUrl && !playlist.m3uUrl->isEmpty())
            return u"M3U · "_s + QUrl(*playlist.m3uUrl).host();
        if (playlist.m3uFilePath && !playlist.m3uFilePath->isEmpty())
            return u"M3U · "_s + *playlist.m3uFilePath;
        return {};
    }
    const QString user = playlist.xtreamUsername.value_or(QString());
    if (poolCode)
        return tx(u"Kod"_s) + u' ' + *poolCode + u" · "_s + user;
    return QUrl(playlist.xtreamHost.value_or(QString())).host() + u" · "_s + user;
}

QString PlaylistActions::subtitleFor(const QString &id) const
{
    const auto p = playlistById(id);
    if (!p)
        return {};
    const PoolCodeOf &codeOf = poolCodeHook();
    // Without a hook there is no code, and the subtitle names the server instead.
    return subtitle(*p, codeOf ? codeOf(p->id) : std::nullopt);
}

PlaylistActions::PlaylistActions(QObject *parent)
    : QObject(parent)
{}

void PlaylistActions::setServices(AppState *state, DatabaseService *store)
{
    m_state = state;
    m_store = store;
}

AppState &PlaylistActions::state() const
{
    return m_state ? *m_state : AppState::instance();
}

DatabaseService &PlaylistActions::store() const
{
    return m_store ? *m_store : DatabaseService::instance();
}

std::optional<Playlist> PlaylistActions::playlistById(const QString &id) const
{
    return state().playlistsProvider()->find(id);
}

QCoro::Task<void> PlaylistActions::use(Playlist playlist)
{
    QPointer<PlaylistActions> self(this);
    // Taken before the first co_await, because state() reads a member and this object may be gone
    // afterwards.
    AppState *app = &state();
    app->setActivePlaylist(playlist);
    auto load = app->channelsProvider()->loadFromPlaylist(playlist);
    co_await std::move(load);
    if (self)
        emit message(txf(u"\"{name}\" listesine geçildi"_s, {{"name", playlist.name}}));
}

QCoro::Task<void> PlaylistActions::refresh(Playlist playlist)
{
    QPointer<PlaylistActions> self(this);
    AppState *app = &state();
    emit message(txf(u"\"{name}\" yenileniyor…"_s, {{"name", playlist.name}}));
    // The cached channels go first, so that the load below does not find them.
    auto clear = store().clearChannelCache(playlist.id);
    co_await std::move(clear);
    // Only the active playlist is loaded at once. For another one the refresh ends with the
    // cleared cache, and this initial value leads to the success message.
    auto outcome = ChannelsNotifier::LoadOutcome::Loaded;
    if (app->activePlaylist() && app->activePlaylist()->id == playlist.id) {
        auto load = app->channelsProvider()->loadFromPlaylist(playlist);
        outcome = co_await std::move(load);
    }
    if (!self)
        co_return;
    // A failed download leaves the old list on screen; say so rather than claim an update.
    if (outcome == ChannelsNotifier::LoadOutcome::Failed)
        emit message(txf(u"\"{name}\" güncellenemedi"_s, {{"name", playlist.name}}));
    else if (outcome == ChannelsNotifier::LoadOutcome::Loaded)
        emit message(txf(u"\"{name}\" güncellendi"_s, {{"name", playlist.name}}));
}

QCoro::Task<bool> PlaylistActions::rename(Playlist playlist, QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    AppState *app = &state();
    Playlist renamed = playlist;
    renamed.name = trimmed;
    // replace, not add: the playlist keeps its place in the list.
    auto save = app->playlistsProvider()->replace(renamed);
    co_await std::move(save);
    // The app state is given the renamed playlist as well, or the active one would keep its old
    // name.
    if (app->activePlaylist() && app->activePlaylist()->id == renamed.id)
        app->setActivePlaylist(renamed);
    co_return true;
}

QCoro::Task<void> PlaylistActions::deletePlaylist(Playlist playlist)
{
    QPointer<PlaylistActions> self(this);
    AppState *app = &state();
    // Noted before anything is removed; it decides at the end whether a successor is needed.
    const bool wasActive = app->activePlaylist() && app->activePlaylist()->id == playlist.id;

    // The list entry goes last, after the cache and the binding: if an earlier step throws, the
    // playlist is still listed and can be deleted again.
    auto clear = store().clearChannelCache(playlist.id);
    co_await std::move(clear);
    if (const UnbindPlaylist &unbind = unbindPlaylistHook()) {
        auto release = unbind(playlist.id);
        co_await std::move(release);
    }
    auto drop = app->playlistsProvider()->remove(playlist.id);
    co_await std::move(drop);
    if (!wasActive)
        co_return;

    const QList<Playlist> &left = app->playlistsProvider()->playlists();
    if (left.isEmpty()) {
        app->setActivePlaylist(std::nullopt);
        if (self)
            emit setupRequested();
        co_return;
    }
    // A copy, because left refers to the provider's own list, which may change while the load is
    // awaited. Deleting the active A from A, B, C makes B active.
    const Playlist next = left.first();
    // use() is a member and needs a living object. The other branch takes the same steps without
    // the message, so the app still gets an active playlist.
    if (self) {
        auto switching = use(next);
        co_await std::move(switching);
    } else {
        app->setActivePlaylist(next);
        auto load = app->channelsProvider()->loadFromPlaylist(next);
        co_await std::move(load);
    }
}

void PlaylistActions::useById(const QString &id)
{
    // The coroutine takes the playlist by value, so it does not depend on p once this returns.
    if (auto p = playlistById(id))
        runDetached(use(*p), lcState(), "playlist switch");
}

void PlaylistActions::refreshById(const QString &id)
{
    if (auto p = playlistById(id))
        runDetached(refresh(*p), lcState(), "playlist refresh");
}

bool PlaylistActions::renameById(const QString &id, const QString &name)
{
    // Checked here too, since the result of the detached rename does not reach the caller. True
    // says only that the name was not blank; saving may still be under way.
    if (name.trimmed().isEmpty())
        return false;
    if (auto p = playlistById(id))
        runDetached(rename(*p, name), lcState(), "playlist rename");
    return true;
}

void PlaylistActions::deleteById(const QString &id)
{
    if (auto p = playlistById(id))
        runDetached(deletePlaylist(*p), lcState(), "playlist delete");
}
