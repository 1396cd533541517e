/*
 * Keeps playlist addresses usable when a provider changes domain or server. syncDomains asks the
 * panel about each new host and gives the answer to applyPoolInfo, which saves servers, domain
 * moves and playlist bindings. Later, moveUrl rewrites a host from the saved moves, and resolveUrl
 * does that first and then swaps a known pool server for the active one. The store links the two
 * halves, so addresses are rewritten without asking the panel.
 */
#include "services/panel_service.h"

#include "services/database_service.h"
#include "services/store_keys.h"
#include "utils/log.h"

#include <QJsonDocument>
#include <QUrl>

namespace {

const QString kDomainFile = QStringLiteral("domain.php");

bool isIpv4(const QString &host)
{
    for (const QChar c : host) {
        if (!c.isDigit() && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

} // namespace

OrderedStringMap PanelService::moves() const
{
    return OrderedStringMap::fromJson(m_store.getString(StoreKeys::domainMoves));
}

std::optional<QString> PanelService::movedHost(const QString &host) const
{
    const QString h = host.toLower();
    const OrderedStringMap map = moves();
    const OrderedStringMap::Entry *best = nullptr;
    for (const auto &entry : map.entries()) {
        const QString &old = entry.first;
        // The longest matching domain wins: for a.tv.example.com an entry for tv.example.com beats
        // one for example.com, whatever their order in the map.
        if (old.isEmpty() || (best && old.size() <= best->first.size()))
            continue;
        // The dot keeps the match on a label boundary, so notexample.com is not taken for a
        // subdomain of example.com.
        if (h == old || h.endsWith(QLatin1Char('.') + old))
            best = &entry;
    }
    if (!best)
        return std::nullopt;
    // Subdomains survive the move: with old.com moved to new.com, a.old.com keeps its first two
    // characters and becomes a.new.com. One lookup is enough because applyPoolInfo redirects
    // earlier moves when it saves a new one.
    return h.left(h.size() - best->first.size()) + best->second;
}

QString PanelService::moveUrl(const QString &url) const
{
    // Spares the parsing of every address while no move has been saved.
    if (!m_store.containsKey(StoreKeys::domainMoves))
        return url;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return url;
    const QString host = parsed.host().toLower();
    const auto moved = movedHost(host);
    if (!moved)
        return url;
    const qsizetype schemeEnd = url.indexOf(QStringLiteral("://"));
    if (schemeEnd < 0)
        return url;
    // The host is replaced inside the original text, so port, path, query and their encoding stay
    // exactly as written. If QUrl spells the host differently from the text, the search finds
    // nothing and the address is left alone.
    const qsizetype at = url.toLower().indexOf(host, schemeEnd + 3);
    if (at < 0)
        return url;
    return url.left(at) + *moved + url.mid(at + host.size());
}

QString PanelService::resolveUrl(const QString &url) const
{
    const QString u = moveUrl(url);
    // Several playlists may share a code; each code is tried once, in the order of the bindings.
    QStringList codes;
    const OrderedStringMap bindings = pools();
    for (const auto &entry : bindings.entries()) {
        if (!codes.contains(entry.second))
            codes.append(entry.second);
    }
    for (const QString &code : std::as_const(codes)) {
        const auto active = m_store.getString(StoreKeys::activePrefix + code);
        if (!active)
            continue;
        if (u.startsWith(*active + QLatin1Char('/')))
            continue;
        QStringList servers = knownServers(code);
        for (const QString &s : poolServers(code)) {
            if (!servers.contains(s))
                servers.append(s);
        }
        for (const QString &s : std::as_const(servers)) {
            for (const QString &prefix : {s, swapScheme(s)}) {
                if (u.startsWith(prefix + QLatin1Char('/')))
                    return *active + u.mid(prefix.size());
            }
        }
    }
    return u;
}

std::optional<QString> PanelService::hostOf(const Playlist &playlist)
{
    const std::optional<QString> &source =
        playlist.type == PlaylistType::xtream ? playlist.xtreamHost : playlist.m3uUrl;
    if (!source)
        return std::nullopt;
    const QUrl url(source->trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host().toLower();
    // Local names and bare IPv4 addresses yield no host, so syncDomains never asks the panel about
    // them.
    if (host.isEmpty() || host == QLatin1String("localhost") || !host.contains(QLatin1Char('.')) || isIpv4(host))
        return std::nullopt;
    return host;
}

std::optional<Playlist> PanelService::movedPlaylist(const Playlist &playlist) const
{
    Playlist copy = playlist;
    bool changed = false;
    for (std::optional<QString> *field : {&copy.xtreamHost, &copy.m3uUrl, &copy.xtreamEpgUrl}) {
        if (!*field)
            continue;
        const QString moved = moveUrl(**field);
        if (moved != **field) {
            *field = moved;
            changed = true;
        }
    }
    // An empty result tells the caller that there is nothing to save.
    if (!changed)
        return std::nullopt;
    const auto oldHost = hostOf(playlist);
    const auto newHost = hostOf(copy);
    // Only a name that is exactly the old host follows the move; a title chosen by the user stays.
    if (oldHost && newHost && playlist.name == *oldHost)
        copy.name = *newHost;
    return copy;
}

// The parameters are taken by value because the coroutine can outlive the caller's variables
// across its waits.
QCoro::Task<void> PanelService::applyPoolInfo(QJsonObject info, QStringList playlistIds)
{
    const QJsonValue codeValue = info.value(QStringLiteral("code"));
    // The code may arrive as text or as a number: 1234 becomes "1234". Any other type gives an
    // empty code, and nothing is applied.
    const QString code = codeValue.isString()   ? codeValue.toString()
                         : codeValue.isDouble() ? codeValue.toVariant().toString()
                                                : QString();
    if (code.isEmpty())
        co_return;

    const QStringList servers = cleanServers(info.value(QStringLiteral("servers")));
    // An empty list does not overwrite the servers already saved.
    if (!servers.isEmpty())
        co_await savePool(code, servers);

    const QString from = info.value(QStringLiteral("moved_from")).toString().toLower();
    const QString to = info.value(QStringLiteral("domain")).toString().toLower();
    if (!from.isEmpty() && !to.isEmpty() && from != to) {
        OrderedStringMap map = moves();
        // Earlier moves onto the old domain follow it to the new one; a move back cancels the
        // entry that would otherwise send the new domain away again.
        for (auto &entry : map.entries()) {
            if (entry.second == from)
                entry.second = to;
        }
        // With a to b saved, a move from b to c leaves a to c and b to c. A move from b back to a
        // first turns the old entry into a to a, which the removal then drops, leaving only b to
        // a.
        map.insert(from, to);
        map.remove(to);
        co_await m_store.setString(StoreKeys::domainMoves, map.toJson());
    }

    for (const QString &id : std::as_const(playlistIds)) {
        if (poolCodeOf(id) != code)
            co_await bindPlaylist(id, code);
    }
}

QCoro::Task<void> PanelService::syncDomains(QList<Playlist> playlists)
{
    QStringList hosts;
    QHash<QString, QStringList> idsByHost;
    for (const Playlist &p : std::as_const(playlists)) {
        const auto host = hostOf(p);
        // A host the panel has already answered for is not asked about again by this object.
        if (!host || m_queriedHosts.contains(*host))
            continue;
        if (!idsByHost.contains(*host))
            hosts.append(*host);
        // Playlists on the same host share one request. The separate list keeps their order, which
        // QHash does not.
        idsByHost[*host].append(p.id);
    }

    QPointer<PanelService> self(this);
    for (const QString &host : std::as_const(hosts)) {
        if (!self) // destroyed during the previous host's work
            co_return;
        // Inside the loop, so that a failure with one host does not keep the others from being
        // checked.
        try {
            const QueryItems query{{QStringLiteral("host"), host}};
            const auto answer = co_await m_api.get(kDomainFile, query, kPanelTimeout);
            if (!self)
                co_return;
            if (!answer)
                continue; // asked again on the next run
            const QStringList ids = idsByHost.value(host);
            if (answer->status == 200) {
                const QJsonDocument doc = answer->json();
                // A 200 without a JSON object does not mark the host as asked, so the next run
                // tries again.
                if (!doc.isObject())
                    continue;
                // Marked before the wait, so the host counts as asked even if applying its answer
                // throws.
                m_queriedHosts.insert(host);
                co_await applyPoolInfo(doc.object(), ids);
            } else {
                m_queriedHosts.insert(host);
                if (answer->status == 404) {
                    for (const QString &id : ids) {
                        const auto code = poolCodeOf(id);
                        // On a 404 a playlist loses its binding only when no servers are saved for
                        // its code; otherwise resolveUrl can still use them.
                        if (code && poolServers(*code).isEmpty())
                            co_await unbindPlaylist(id);
                    }
                }
            }
        } catch (const std::exception &e) {
            qCWarning(lcPanel) << "domain check failed:" << e.what();
        }
    }
}
