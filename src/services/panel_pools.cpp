#include "services/panel_service.h"

#include "services/database_service.h"
#include "services/store_keys.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>

namespace {

const QString kResolveFile = QStringLiteral("resolve.php");
const QString kUnreachable = QStringLiteral("Kod doğrulama sunucusuna ulaşılamadı. İnternet bağlantını kontrol et.");

QString jsonText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isNull() || v.isUndefined() || v.isArray() || v.isObject())
        return {};
    return v.toVariant().toString();
}

} // namespace

// --- codes and stored pools ----------------------------------------------------------------------

bool PanelService::isPoolCode(const QString &text)
{
    static const QRegularExpression codeRe(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,32}")));
    return codeRe.match(text.trimmed()).hasMatch();
}

QString PanelService::swapScheme(const QString &server)
{
    static const QString https = QStringLiteral("https://");
    static const QString http = QStringLiteral("http://");
    if (server.startsWith(https))
        return http + server.mid(https.size());
    if (server.startsWith(http))
        return https + server.mid(http.size());
    return server;
}

QString PanelService::trimSlash(const QString &server)
{
    QString s = server.trimmed();
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QStringList PanelService::cleanServers(const QJsonValue &servers)
{
    QStringList out;
    const QJsonArray list = servers.toArray();
    for (const QJsonValue entry : list) {
        const QString s = trimSlash(jsonText(entry));
        if (!s.isEmpty())
            out.append(s);
    }
    return out;
}

QStringList PanelService::splitLines(const std::optional<QString> &text)
{
    if (!text)
        return {};
    return text->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

OrderedStringMap PanelService::pools() const
{
    return OrderedStringMap::fromJson(m_store.getString(StoreKeys::playlistPools));
}

QStringList PanelService::poolServers(const QString &code) const
{
    return splitLines(m_store.getString(StoreKeys::poolPrefix + code));
}

QStringList PanelService::knownServers(const QString &code) const
{
    QStringList known = splitLines(m_store.getString(StoreKeys::knownPrefix + code));
    known.removeDuplicates();
    return known;
}

std::optional<QString> PanelService::poolCodeOf(const QString &playlistId) const
{
    return pools().value(playlistId);
}

std::optional<QString> PanelService::serverFor(const QString &playlistId) const
{
    const auto code = poolCodeOf(playlistId);
    if (!code)
        return std::nullopt;
    if (auto active = m_store.getString(StoreKeys::activePrefix + *code))
        return active;
    const QStringList servers = poolServers(*code);
    if (servers.isEmpty())
        return std::nullopt;
    return servers.first();
}

// --- resolving and saving ------------------------------------------------------------------------

QCoro::Task<QStringList> PanelService::resolvePool(QString code)
{
    const QueryItems query{{QStringLiteral("code"), code}};
    QPointer<PanelService> self(this);
    const auto answer = co_await m_api.get(kResolveFile, query, kPanelTimeout);
    if (!self) // destroyed while asking: nothing of it is left to read or store
        throw UserError(kUnreachable);
    if (!answer) {
        QStringList stored = poolServers(code);
        if (!stored.isEmpty())
            co_return stored;
        throw UserError(kUnreachable);
    }
    if (answer->status == 400 || answer->status == 404)
        throw PoolNotFoundException(code);
    if (answer->status != 200)
        throw UserError(QStringLiteral("Kod doğrulanamadı (HTTP %1)").arg(answer->status));

    const QStringList servers = cleanServers(answer->json().object().value(QStringLiteral("servers")));
    if (servers.isEmpty())
        throw PoolNotFoundException(code);
    co_await savePool(code, servers);
    co_return servers;
}

QCoro::Task<void> PanelService::savePool(QString code, QStringList servers)
{
    QStringList known = knownServers(code);
    for (const QString &s : servers) {
        if (!known.contains(s))
            known.append(s);
    }
    co_await m_store.setString(StoreKeys::poolPrefix + code, servers.join(QLatin1Char('\n')));
    co_await m_store.setString(StoreKeys::knownPrefix + code, known.join(QLatin1Char('\n')));

    const auto active = m_store.getString(StoreKeys::activePrefix + code);
    if (active && !servers.contains(*active) && !servers.contains(swapScheme(*active)))
        co_await m_store.setString(StoreKeys::activePrefix + code, servers.first());
}

// --- binding -------------------------------------------------------------------------------------

QCoro::Task<void> PanelService::bindPlaylist(QString playlistId, QString code)
{
    OrderedStringMap map = pools();
    map.insert(playlistId, code);
    co_await m_store.setString(StoreKeys::playlistPools, map.toJson());
}

QCoro::Task<void> PanelService::unbindPlaylist(QString playlistId)
{
    OrderedStringMap map = pools();
    if (!map.remove(playlistId))
        co_return;
    m_credentials.remove(playlistId);
    co_await m_store.setString(StoreKeys::playlistPools, map.toJson());
}

void PanelService::useCredentials(const QString &playlistId, const QString &username, const QString &password)
{
    m_credentials.insert(playlistId, {username, password});
}

// --- server selection ----------------------------------------------------------------------------

QCoro::Task<bool> PanelService::probe(QString server, QString username, QString password)
{
    const QueryItems query{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
    const QUrl url = withQuery(QUrl(server + QStringLiteral("/player_api.php")), query);
    const auto answer = co_await m_api.getUrl(url, kProbeTimeout);
    if (!answer || answer->status != 200)
        co_return false;
    const QJsonValue userInfo = answer->json().object().value(QStringLiteral("user_info"));
    if (!userInfo.isObject())
        co_return false;
    co_return jsonText(userInfo.toObject().value(QStringLiteral("auth"))) == QLatin1String("1");
}

QCoro::Task<std::optional<QString>> PanelService::selectServer(QString code, QString username, QString password,
                                                               QSet<QString> exclude)
{
    QStringList candidates;
    for (const QString &server : poolServers(code)) {
        const QString twin = swapScheme(server);
        if (!exclude.contains(server))
            candidates.append(server);
        if (!exclude.contains(twin))
            candidates.append(twin);
    }
    if (candidates.isEmpty())
        co_return std::nullopt;

    // Tasks start eagerly, so every probe is on the wire before the first is awaited.
    std::vector<QCoro::Task<bool>> probes;
    probes.reserve(static_cast<size_t>(candidates.size()));
    for (const QString &c : std::as_const(candidates))
        probes.push_back(probe(c, username, password));
    QPointer<PanelService> self(this);
    std::optional<QString> winner;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const bool ok = co_await std::move(probes[static_cast<size_t>(i)]);
        if (ok && !winner)
            winner = candidates.at(i);
    }
    if (!winner || !self)
        co_return winner;
    qCDebug(lcPanel) << "pool" << code << "now uses" << QUrl(*winner).host();
    co_await m_store.setString(StoreKeys::activePrefix + code, *winner);
    co_return winner;
}

// --- failover ------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> PanelService::failover(QString playlistId)
{
    const qint64 now = Clock::nowMs();
    for (auto it = m_failovers.begin(); it != m_failovers.end();) {
        if (it->finishedAtMs && now - *it->finishedAtMs >= kFailoverKeepMs)
            it = m_failovers.erase(it);
        else
            ++it;
    }
    if (!m_failovers.contains(playlistId)) {
        auto promise = std::make_shared<QPromise<Result>>();
        promise->start();
        m_failovers.insert(playlistId, Failover{promise->future(), std::nullopt, promise.get()});
        [[maybe_unused]] auto running = runFailover(playlistId, promise);
    }
    // Every caller, the first included, waits on the one shared result.
    const QFuture<Result> shared = m_failovers.value(playlistId).result;
    co_return co_await shared;
}

QCoro::Task<void> PanelService::runFailover(QString playlistId, std::shared_ptr<QPromise<Result>> promise)
{
    QPointer<PanelService> self(this);
    Result result;
    try {
        result = co_await failoverSelection(playlistId);
    } catch (const std::exception &e) {
        qCWarning(lcPanel) << "failover failed:" << e.what();
    }
    promise->addResult(result);
    promise->finish();
    if (!self)
        co_return;
    auto it = m_failovers.find(playlistId);
    if (it != m_failovers.end() && it->token == promise.get())
        it->finishedAtMs = Clock::nowMs();
}

QCoro::Task<std::optional<QString>> PanelService::failoverSelection(QString playlistId)
{
    const auto code = poolCodeOf(playlistId);
    const auto credentials = m_credentials.constFind(playlistId);
    if (!code || credentials == m_credentials.constEnd())
        co_return std::nullopt;
    QSet<QString> exclude;
    if (const auto current = serverFor(playlistId))
        exclude.insert(*current);
    co_return co_await selectServer(*code, credentials->first, credentials->second, exclude);
}

QCoro::Task<std::optional<QString>> PanelService::failoverActive()
{
    const auto id = m_store.getString(StoreKeys::activePlaylistId);
    if (!id)
        co_return std::nullopt;
    co_return co_await failover(*id);
}
