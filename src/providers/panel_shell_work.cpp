/*
 * Walks a copy of the stored playlists, asks the panel client for the moved form of each and saves
 * it in place before going on to the next. Both public overloads share this loop; the one with the
 * shared state also updates the active playlist.
 */
#include "providers/panel_shell_work.h"

#include "providers/app_provider.h"
#include "providers/playlists_notifier.h"
#include "services/panel_service.h"
#include "utils/log.h"

#include <QPointer>

#include <exception>

namespace {

// `state`, when given, gets the moved form of its active playlist.
QCoro::Task<void> applyMoves(PanelService *panel, PlaylistsNotifier *playlists, QPointer<AppState> state)
{
    QPointer<PanelService> panelAlive(panel);
    QPointer<PlaylistsNotifier> playlistsAlive(playlists);
    // A copy, because replace() publishes a new list while this loop is suspended.
    const QList<Playlist> stored = playlists->playlists();
    for (const Playlist &playlist : stored) {
        // Checked on each round, as either object may have gone during the previous save.
        if (!panelAlive || !playlistsAlive)
            co_return;
        const std::optional<Playlist> moved = panel->movedPlaylist(playlist);
        if (!moved)
            continue;
        try {
            auto save = playlists->replace(*moved);
            co_await std::move(save);
            // The active playlist is looked up after the save, so a playlist the user switched to
            // meanwhile is not overwritten.
            if (state && state->activePlaylist() && state->activePlaylist()->id == moved->id)
                state->setActivePlaylist(*moved);
        } catch (const std::exception &e) {
            qCWarning(lcPanel) << "a moved playlist could not be stored:" << e.what();
        }
    }
}

} // namespace

QCoro::Task<void> applyPanelDomainMoves(PanelService *panel, PlaylistsNotifier *playlists)
{
    co_await applyMoves(panel, playlists, nullptr);
}

QCoro::Task<void> applyPanelDomainMoves(PanelService *panel, AppState *state)
{
    co_await applyMoves(panel, state->playlistsProvider(), QPointer<AppState>(state));
}
