#pragma once

#include "models/playlist.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class AppState;
class DatabaseService;
class PanelService;

// Brings the playlists entered for this device on the panel's web page into the user's own
// list. Web playlists have ids "web_" + the web id; every playlist with such an id belongs to the
// web list, so one that is gone from there is removed here. A merge first compares the web
// revision with the one synchronised last, so an unchanged list costs one request.
class WebPlaylistSync
{
public:
    struct Dependencies
    {
        PanelService *panel = nullptr;
        AppState *state = nullptr;
        DatabaseService *store = nullptr;
        std::function<QDateTime()> now = {}; // empty: the wall clock
    };

    struct Outcome
    {
        std::optional<Playlist> added; // the first playlist added or updated
        bool changed = false;
    };

    static constexpr auto kIdPrefix = "web_";

    explicit WebPlaylistSync(Dependencies deps);
    // Over the process-wide panel client, state and store.
    static WebPlaylistSync &instance();

    // One merge. Never fails: a failure (also a merge already running anywhere in the process)
    // gives (none, false) and leaves the synchronised revision as it was, so the next trigger
    // tries again.
    QCoro::Task<Outcome> run();
    // Whether a merge is under way in this process.
    [[nodiscard]] static bool running();

    // True when replacing `existing` by `fresh` would change nothing that matters; a pool-bound
    // playlist is not replaced only because another server of its pool answered this time.
    static bool same(const Playlist &existing, const Playlist &fresh, bool existingPoolBound);

private:
    QCoro::Task<Outcome> merge();
    // The playlist a web entry stands for; none when the entry is unusable.
    QCoro::Task<std::optional<Playlist>> toPlaylist(QString id, QJsonObject entry, std::optional<Playlist> existing);
    [[nodiscard]] QDateTime now() const;

    Dependencies m_deps;
};
