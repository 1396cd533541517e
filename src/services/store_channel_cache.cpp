// DatabaseService: each playlist's channel list cached in a sealed file, with its age in the store.
#include "services/database_service.h"

#include "services/secret_box.h"
#include "services/store_keys.h"
#include "utils/clock.h"
#include "utils/store_files.h"
#include "utils/user_error.h"
#include "utils/worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <simdjson.h>

#include <atomic>

namespace {

// Ids from outside (the panel's "web_…" ids among them) become part of a file name: anything
// but letters, digits, "_" and "-" is percent-encoded, so no id can name another path.
QString encodeFileNamePart(const QString &id)
{
    QString out;
    out.reserve(id.size());
    const QByteArray utf8 = id.toUtf8();
    for (const char ch : utf8) {
        const auto u = static_cast<unsigned char>(ch);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-')
            out.append(QLatin1Char(ch));
        else
            out.append(QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper());
    }
    return out;
}

} // namespace

// --- channel cache ------------------------------------------------------------------------------

QString DatabaseService::cacheFilePath(const QString &playlistId) const
{
    const QString part = encodeFileNamePart(playlistId);
    if (part.isEmpty() || part.size() > 200)
        throw ArgumentError(QStringLiteral("Playlist id cannot name a cache file"));
    return QDir::toNativeSeparators(m_options.dataDir + QLatin1Char('/') + StoreKeys::channelsPrefix + part +
                                    QStringLiteral(".json"));
}

QCoro::Task<void> DatabaseService::cacheChannels(QString playlistId, QList<Channel> channels)
{
    const QString path = cacheFilePath(playlistId);
    SecretBox *secrets = m_options.secrets;
    auto &latest = m_cacheWrites[playlistId];
    if (!latest)
        latest = std::make_shared<std::atomic<quint64>>(0);
    const std::shared_ptr<std::atomic<quint64>> newest = latest;
    const quint64 mine = newest->fetch_add(1) + 1;
    // Cache writes run one after another on the store's writer: a playlist has one writer, and a
    // write overtaken by a newer one for the same playlist before it started is skipped.
    auto write = [path, channels = std::move(channels), secrets, newest, mine] {
        if (newest->load() != mine)
            return false;
        store_files::writeAtomically(path, secrets->sealBytes(Channel::listToJson(channels)));
        return true;
    };
    auto writing = worker::runOn(&m_writer, std::move(write));
    const std::weak_ptr<const bool> alive = m_alive;
    if (!co_await std::move(writing) || alive.expired())
        co_return;
    co_await setInt(StoreKeys::channelsPrefix + playlistId + QStringLiteral("_ts"), Clock::nowMs());
}

QCoro::Task<std::optional<ChannelCache>> DatabaseService::getCachedChannels(QString playlistId) const
{
    const auto ts = getInt(StoreKeys::channelsPrefix + playlistId + QStringLiteral("_ts"));
    if (!ts)
        co_return std::nullopt;
    const QString path = cacheFilePath(playlistId);
    if (!QFileInfo::exists(path))
        co_return std::nullopt;
    SecretBox *secrets = m_options.secrets;
    auto read = [path, secrets] { return Channel::listFromJson(secrets->openFile(path, simdjson::SIMDJSON_PADDING)); };
    QList<Channel> channels = co_await worker::run(std::move(read));
    co_return ChannelCache{std::move(channels), Clock::nowMs() - *ts > kCacheStaleAfterMs};
}

QCoro::Task<void> DatabaseService::clearChannelCache(QString playlistId)
{
    const QString path = cacheFilePath(playlistId);
    if (QFileInfo::exists(path))
        QFile::remove(path);
    const std::weak_ptr<const bool> alive = m_alive;
    co_await remove(StoreKeys::channelsPrefix + playlistId + QStringLiteral("_ts"));
    if (alive.expired())
        co_return;
    co_await remove(StoreKeys::channelsPrefix + playlistId);
}

QCoro::Task<void> DatabaseService::clearAllChannelCaches()
{
    const std::weak_ptr<const bool> alive = m_alive;
    for (const Playlist &p : playlistsSync()) {
        co_await clearChannelCache(p.id);
        if (alive.expired())
            co_return;
    }
}
