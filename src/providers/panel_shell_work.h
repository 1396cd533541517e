#pragma once

#include <QCoroTask>

class AppState;
class PanelService;
class PlaylistsNotifier;

// The panel's share of the shell's start, kept apart from start-up so it can be tested with a
// panel client and a store of the test's own.

// Rewrites every stored playlist the panel's domain moves reach (see
// PanelService::movedPlaylist) and stores it in its place. A playlist that cannot be stored is
// logged and left as it was; the start goes on.
QCoro::Task<void> applyPanelDomainMoves(PanelService *panel, PlaylistsNotifier *playlists);

// The same over the shared state's playlists; when the active playlist moved, the shared state
// gets its moved form too (its channels are not reloaded: playback rewrites moved addresses).
QCoro::Task<void> applyPanelDomainMoves(PanelService *panel, AppState *state);
