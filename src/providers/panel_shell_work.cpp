#include "providers/panel_shell_work.h"

#include "providers/playlists_notifier.h"
#include "services/panel_service.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <QPointer>

#include <exception>

QCoro::Task<void> applyPanelDomainMoves(PanelService *panel, PlaylistsNotifier *playlists)
{
    QPointer<PanelService> panelAlive(panel);
    QPointer<PlaylistsNotifier> playlistsAlive(playlists);
    const QList<Playlist> stored = playlists->playlists();
    for (const Playlist &playlist : stored) {
        if (!panelAlive || !playlistsAlive)
            co_return;
        const std::optional<Playlist> moved = panel->movedPlaylist(playlist);
        if (!moved)
            continue;
        try {
            auto save = playlists->replace(*moved);
            co_await std::move(save);
        } catch (const std::exception &e) {
            qCWarning(lcPanel) << "a moved playlist could not be stored:" << e.what();
        }
    }
}

void startPanelDomainSync(PanelService &panel, const PlaylistsNotifier &playlists)
{
    runDetached(panel.syncDomains(playlists.playlists()), lcPanel(), "domain sync");
}
