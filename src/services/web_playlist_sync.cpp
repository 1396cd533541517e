#include "services/web_playlist_sync.h"

#include "providers/app_provider.h"
#include "services/database_service.h"
#include "services/panel_service.h"
#include "utils/json_text.h"
#include "utils/log.h"

#include <QJsonValue>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <exception>

namespace {

// The panel's pairing panel and the shell's heartbeat may both start a merge; one runs at a
// time in the whole process.
bool g_running = false;

// Released on every way out of a merge, also when it throws.
class RunningFlag
{
public:
    RunningFlag() { g_running = true; }
    ~RunningFlag() { g_running = false; }
    RunningFlag(const RunningFlag &) = delete;
    RunningFlag &operator=(const RunningFlag &) = delete;
};

QString textOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString() || value.isDouble() || value.isBool())
        return jsontext::of(value).trimmed();
    return {};
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

WebPlaylistSync::WebPlaylistSync(Dependencies deps)
    : m_deps(std::move(deps))
{
    Q_ASSERT(m_deps.panel && m_deps.state && m_deps.store);
}

WebPlaylistSync &WebPlaylistSync::instance()
{
    static auto *sync = new WebPlaylistSync(
        Dependencies{&PanelService::instance(), &AppState::instance(), &DatabaseService::instance()});
    return *sync;
}

bool WebPlaylistSync::running()
{
    return g_running;
}

QDateTime WebPlaylistSync::now() const
{
    return m_deps.now ? m_deps.now() : QDateTime::currentDateTimeUtc();
}

bool WebPlaylistSync::same(const Playlist &existing, const Playlist &fresh, bool existingPoolBound)
{
    return existing.name == fresh.name && existing.type == fresh.type && existing.m3uUrl == fresh.m3uUrl &&
           existing.xtreamUsername == fresh.xtreamUsername && existing.xtreamPassword == fresh.xtreamPassword &&
           (existingPoolBound || existing.xtreamHost == fresh.xtreamHost);
}

QCoro::Task<WebPlaylistSync::Outcome> WebPlaylistSync::run()
{
    if (g_running)
        co_return Outcome{};
    RunningFlag flag;
    try {
        co_return co_await merge();
    } catch (const std::exception &e) {
        qCInfo(lcPanel) << "web playlist merge failed:" << e.what();
    }
    co_return Outcome{};
}

QCoro::Task<WebPlaylistSync::Outcome> WebPlaylistSync::merge()
{
    PanelService *panel = m_deps.panel;
    AppState *state = m_deps.state;
    PlaylistsNotifier *playlists = state->playlistsProvider();

    const PanelService::WebPlaylists web = co_await panel->fetchWebPlaylists();
    if (web.rev == panel->syncedWebRev())
        co_return Outcome{};

    Outcome outcome;
    QSet<QString> seen;
    for (const QJsonObject &entry : web.playlists) {
        const QString webId = textOf(entry, QStringLiteral("id"));
        if (webId.isEmpty())
            continue; // without an id the entry cannot be told apart from the others
        const QString id = QLatin1String(kIdPrefix) + webId;
        seen.insert(id);
        const std::optional<Playlist> existing = playlists->find(id);
        const std::optional<Playlist> fresh = co_await toPlaylist(id, entry, existing);
        if (!fresh)
            continue;
        if (existing) {
            if (same(*existing, *fresh, panel->poolCodeOf(id).has_value()))
                continue;
            co_await m_deps.store->clearChannelCache(id);
        }
        co_await playlists->add(*fresh);
        outcome.changed = true;
        if (!outcome.added)
            outcome.added = fresh;
    }

    const QList<Playlist> before = playlists->playlists();
    for (const Playlist &p : before) {
        if (!p.id.startsWith(QLatin1String(kIdPrefix)) || seen.contains(p.id))
            continue;
        co_await playlists->remove(p.id);
        co_await m_deps.store->clearChannelCache(p.id);
        co_await panel->unbindPlaylist(p.id);
        outcome.changed = true;
        const std::optional<Playlist> &active = state->activePlaylist();
        if (active && active->id == p.id) {
            const QList<Playlist> &left = playlists->playlists();
            if (left.isEmpty()) {
                state->setActivePlaylist(std::nullopt);
            } else {
                state->setActivePlaylist(left.first());
                state->channelsProvider()->startLoading(left.first());
            }
        }
    }

    const std::optional<Playlist> &active = state->activePlaylist();
    if (!active && outcome.added) {
        state->setActivePlaylist(*outcome.added);
        state->channelsProvider()->startLoading(*outcome.added);
    } else if (active && outcome.added && active->id == outcome.added->id) {
        state->setActivePlaylist(*outcome.added);
        state->channelsProvider()->startLoading(*outcome.added);
    }

    // Last, and only now: a merge cut short above is tried again on the next trigger.
    co_await panel->setSyncedWebRev(web.rev);
    co_return outcome;
}

QCoro::Task<std::optional<Playlist>> WebPlaylistSync::toPlaylist(QString id, QJsonObject entry,
                                                                 std::optional<Playlist> existing)
{
    PanelService *panel = m_deps.panel;
    const QDateTime created = existing ? existing->createdAt : now();
    const QString name = textOf(entry, QStringLiteral("name"));
    // Every web playlist arrives active; the merge decides which one stays so.
    const auto make = [&id, &name, &created](PlaylistType type) {
        Playlist p;
        p.id = id;
        p.name = name;
        p.type = type;
        p.createdAt = created;
        p.isActive = true;
        return p;
    };
    QString host = textOf(entry, QStringLiteral("host"));
    QString username = textOf(entry, QStringLiteral("username"));
    QString password = textOf(entry, QStringLiteral("password"));

    if (textOf(entry, QStringLiteral("type")) == QLatin1String("m3u")) {
        const QString link = textOf(entry, QStringLiteral("m3u_url"));
        const QUrl url(link);
        if (link.isEmpty() || !isWebAddress(url))
            co_return std::nullopt;
        const QUrlQuery query(url);
        if (query.hasQueryItem(QStringLiteral("username")) && query.hasQueryItem(QStringLiteral("password"))) {
            // An Xtream account given as its M3U link: the account works better than the list.
            host = url.scheme() + QStringLiteral("://") + url.authority();
            username = query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
            password = query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
        } else {
            Playlist p = make(PlaylistType::m3u);
            p.m3uUrl = link;
            co_return p;
        }
    }

    if (host.isEmpty() || username.isEmpty() || password.isEmpty())
        co_return std::nullopt;

    if (PanelService::isPoolCode(host)) {
        try {
            const QStringList servers = co_await panel->resolvePool(host);
            co_await panel->bindPlaylist(id, host);
            const std::optional<QString> server = co_await panel->selectServer(host, username, password);
            if (server)
                host = *server;
            else if (!servers.isEmpty())
                host = servers.first();
            else
                co_return std::nullopt;
        } catch (const std::exception &e) {
            qCInfo(lcPanel) << "web playlist" << id << "skipped:" << e.what();
            co_return std::nullopt;
        }
    } else {
        // A host typed without a scheme is a plain HTTP server, as in the setup form; any other
        // scheme (file:, ftp:, …) is not a server the player talks to.
        if (!host.contains(QLatin1String("://")))
            host.prepend(QStringLiteral("http://"));
        if (!isWebAddress(QUrl(host)))
            co_return std::nullopt;
        co_await panel->unbindPlaylist(id);
    }

    Playlist p = make(PlaylistType::xtream);
    p.xtreamHost = host;
    p.xtreamUsername = username;
    p.xtreamPassword = password;
    co_return p;
}
