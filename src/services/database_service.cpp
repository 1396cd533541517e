#include "services/database_service.h"

#include "services/secret_box.h"
#include "services/store_keys.h"
#include "utils/clock.h"
#include "utils/json_writer.h"
#include "utils/log.h"
#include "utils/store_files.h"
#include "utils/user_error.h"
#include "utils/worker.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtConcurrent>

#include <simdjson.h>

#include <atomic>

namespace {

enum StoredType : int { TypeString = 0, TypeInt = 1, TypeBool = 2, TypeStringList = 3 };

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("zenvio_store_%1").arg(counter.fetch_add(1));
}

// The writer pool has exactly one thread that never expires, so one connection serves every job.
QSqlDatabase writerConnection(const QString &name, const QString &path)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isValid() && db.isOpen())
        return db;
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // The store holds sealed credentials and the user's history: private to the user. SQLite
    // gives its journal files the mode of the store file.
    if (!QFileInfo::exists(path)) {
        QFile created(path);
        if (created.open(QIODevice::WriteOnly))
            created.close();
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!db.open())
        throw std::runtime_error("cannot open the preferences store: " + db.lastError().text().toStdString());
    QSqlQuery q(db);
    // WAL keeps readers and the writer apart; FULL syncs every commit, so a finished write survives a kill.
    for (const char *sql :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
          "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"}) {
        if (!q.exec(QString::fromLatin1(sql)))
            throw std::runtime_error("cannot prepare the preferences store: " + q.lastError().text().toStdString());
    }
    return db;
}

QVariant decodeStored(int type, const QVariant &raw)
{
    switch (type) {
    case TypeString:
        return raw.toString();
    case TypeInt:
        return QVariant::fromValue<qint64>(raw.toLongLong());
    case TypeBool:
        return QVariant::fromValue<bool>(raw.toLongLong() != 0);
    case TypeStringList: {
        QStringList list;
        const QJsonArray arr = QJsonDocument::fromJson(raw.toString().toUtf8()).array();
        for (const QJsonValue v : arr)
            list.append(v.toString());
        return list;
    }
    default:
        return {};
    }
}

std::pair<int, QVariant> encodeStored(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return {TypeBool, QVariant::fromValue<qint64>(value.toBool() ? 1 : 0)};
    case QMetaType::LongLong:
        return {TypeInt, value};
    case QMetaType::QStringList: {
        QJsonArray arr;
        for (const QString &s : value.toStringList())
            arr.append(s);
        return {TypeStringList, QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Compact))};
    }
    default:
        return {TypeString, value.toString()};
    }
}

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

std::optional<qint64> jsonInt(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    return static_cast<qint64>(v.toDouble());
}

} // namespace

DatabaseService::DatabaseService(Options options)
    : m_options(std::move(options))
    , m_connection(nextConnectionName())
{
    if (!m_options.secrets)
        m_options.secrets = &SecretBox::instance();
    m_writer.setMaxThreadCount(1);
    m_writer.setExpiryTimeout(-1);
}

DatabaseService::~DatabaseService()
{
    drain();
}

void DatabaseService::drain()
{
    const QString name = m_connection;
    (void)QtConcurrent::run(&m_writer, [name] {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    m_writer.waitForDone();
}

DatabaseService &DatabaseService::instance()
{
    static DatabaseService *service = [] {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        return new DatabaseService({dir + QStringLiteral("/preferences.sqlite"), dir, &SecretBox::instance()});
    }();
    return *service;
}

QCoro::Task<void> DatabaseService::init()
{
    const QString name = m_connection;
    const QString path = m_options.storePath;
    const QString dataDir = m_options.dataDir;
    // Named before awaiting: g++ 12 destroys a lambda temporary inside co_await twice.
    auto load = [name, path, dataDir] {
        store_files::makePrivateDir(QFileInfo(path).absolutePath());
        store_files::makePrivateDir(dataDir);
        QSqlDatabase db = writerConnection(name, path);
        QHash<QString, QVariant> values;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT key, type, value FROM kv")))
            throw std::runtime_error("cannot read the preferences store: " + q.lastError().text().toStdString());
        while (q.next()) {
            QVariant v = decodeStored(q.value(1).toInt(), q.value(2));
            if (v.isValid())
                values.insert(q.value(0).toString(), v);
        }
        return values;
    };
    m_values = co_await worker::runOn(&m_writer, std::move(load));
    qCDebug(lcStore) << "store loaded with" << m_values.size() << "values";
}

// --- generic access ----------------------------------------------------------------------------

template <typename T> std::optional<T> DatabaseService::typedValue(const QString &key) const
{
    // A value stored with another type reads as absent: callers fall back to their default.
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it->metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return it->value<T>();
}

std::optional<QString> DatabaseService::getString(const QString &key) const
{
    return typedValue<QString>(key);
}

std::optional<qint64> DatabaseService::getInt(const QString &key) const
{
    return typedValue<qint64>(key);
}

std::optional<bool> DatabaseService::getBool(const QString &key) const
{
    return typedValue<bool>(key);
}

std::optional<QStringList> DatabaseService::getStringList(const QString &key) const
{
    return typedValue<QStringList>(key);
}

QVariant DatabaseService::getValue(const QString &key) const
{
    return m_values.value(key);
}

bool DatabaseService::containsKey(const QString &key) const
{
    return m_values.contains(key);
}

QCoro::Task<void> DatabaseService::persist(QString key, QVariant value)
{
    // Memory first, so every synchronous read after this call sees the new value at once; a
    // failed write puts the old value back, so memory never shows what a restart would not.
    const QVariant before = m_values.value(key);
    if (value.isValid())
        m_values.insert(key, value);
    else
        m_values.remove(key);
    ++m_pendingWrites[key];
    const QString name = m_connection;
    const QString path = m_options.storePath;
    // Named before awaiting: g++ 12 destroys a lambda temporary inside co_await twice.
    auto write = [name, path, key, value] {
        QSqlDatabase db = writerConnection(name, path);
        QSqlQuery q(db);
        if (value.isValid()) {
            const auto [type, stored] = encodeStored(value);
            q.prepare(QStringLiteral("INSERT OR REPLACE INTO kv (key, type, value) VALUES (?, ?, ?)"));
            q.addBindValue(key);
            q.addBindValue(type);
            q.addBindValue(stored);
        } else {
            q.prepare(QStringLiteral("DELETE FROM kv WHERE key = ?"));
            q.addBindValue(key);
        }
        if (!q.exec())
            throw store_files::WriteError(
                store_files::writeFailureMessage(QStringLiteral("Ayar"), q.lastError().text()));
    };
    auto writing = worker::runOn(&m_writer, std::move(write));
    const std::weak_ptr<const bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The write itself is finished by the destructor, but this continuation may run after it.
    if (alive.expired()) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    if (--m_pendingWrites[key] == 0) {
        m_pendingWrites.remove(key);
        if (failure) {
            if (before.isValid())
                m_values.insert(key, before);
            else
                m_values.remove(key);
        }
    }
    if (failure) {
        qCWarning(lcStore) << "a store write failed; memory keeps the stored value";
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> DatabaseService::setString(const QString &key, const QString &value)
{
    return persist(key, QVariant(value));
}

QCoro::Task<void> DatabaseService::setInt(const QString &key, qint64 value)
{
    return persist(key, QVariant::fromValue<qint64>(value));
}

QCoro::Task<void> DatabaseService::setBool(const QString &key, bool value)
{
    return persist(key, QVariant::fromValue<bool>(value));
}

QCoro::Task<void> DatabaseService::setStringList(const QString &key, const QStringList &value)
{
    return persist(key, QVariant(value));
}

QCoro::Task<void> DatabaseService::remove(const QString &key)
{
    return persist(key, QVariant());
}

// --- settings -----------------------------------------------------------------------------------

QString DatabaseService::getSetting(const QString &name, const QString &def) const
{
    return getString(StoreKeys::settingPrefix + name).value_or(def);
}

qint64 DatabaseService::getSetting(const QString &name, qint64 def) const
{
    return getInt(StoreKeys::settingPrefix + name).value_or(def);
}

int DatabaseService::getSetting(const QString &name, int def) const
{
    return static_cast<int>(getInt(StoreKeys::settingPrefix + name).value_or(def));
}

bool DatabaseService::getSetting(const QString &name, bool def) const
{
    return getBool(StoreKeys::settingPrefix + name).value_or(def);
}

QCoro::Task<void> DatabaseService::setSetting(const QString &name, const QString &value)
{
    return setString(StoreKeys::settingPrefix + name, value);
}

QCoro::Task<void> DatabaseService::setSetting(const QString &name, qint64 value)
{
    return setInt(StoreKeys::settingPrefix + name, value);
}

QCoro::Task<void> DatabaseService::setSetting(const QString &name, int value)
{
    return setInt(StoreKeys::settingPrefix + name, value);
}

QCoro::Task<void> DatabaseService::setSetting(const QString &name, bool value)
{
    return setBool(StoreKeys::settingPrefix + name, value);
}

QString DatabaseService::audioLang() const
{
    return getSetting(Settings::audioLang, QStringLiteral("tr"));
}

QString DatabaseService::subLang() const
{
    return getSetting(Settings::subLang, QStringLiteral("tr"));
}

int DatabaseService::liveBuffer() const
{
    const int v = getSetting(Settings::liveBuffer, 6);
    return (v == 2 || v == 6 || v == 12 || v == 20) ? v : 6;
}

bool DatabaseService::miniOnExit() const
{
    return getSetting(Settings::miniOnExit, true);
}

int DatabaseService::videoFit() const
{
    return std::clamp(getSetting(Settings::videoFit, 2), 0, 2);
}

// --- playlists ----------------------------------------------------------------------------------

QString DatabaseService::sealedText(const QString &clear) const
{
    return m_options.secrets->sealText(clear);
}

std::optional<QString> DatabaseService::openedText(const QString &stored) const
{
    try {
        return m_options.secrets->openText(stored);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "a protected value could not be opened:" << e.what();
        return std::nullopt;
    }
}

QList<Playlist> DatabaseService::playlistsSync() const
{
    QList<Playlist> out;
    const auto raw = getString(StoreKeys::playlists);
    if (!raw)
        return out;
    const QJsonArray arr = QJsonDocument::fromJson(raw->toUtf8()).array();
    for (const QJsonValue v : arr) {
        try {
            Playlist p = Playlist::fromJson(v.toObject());
            if (p.xtreamPassword)
                p.xtreamPassword = openedText(*p.xtreamPassword);
            if (p.m3uUrl)
                p.m3uUrl = openedText(*p.m3uUrl);
            out.append(std::move(p));
        } catch (const ArgumentError &e) {
            qCWarning(lcStore) << "skipping an unreadable stored playlist:" << e.message();
        }
    }
    return out;
}

QCoro::Task<QList<Playlist>> DatabaseService::getPlaylists() const
{
    co_return playlistsSync();
}

QCoro::Task<void> DatabaseService::savePlaylist(Playlist playlist)
{
    // Only the saved entry is written anew; every other stored entry goes back as it is, so an
    // entry this build cannot read, or a password that cannot be opened right now, survives.
    // The password, and the M3U link that carries the account in its address, are sealed.
    if (playlist.xtreamPassword)
        playlist.xtreamPassword = sealedText(*playlist.xtreamPassword);
    if (playlist.m3uUrl && !playlist.m3uUrl->isEmpty())
        playlist.m3uUrl = sealedText(*playlist.m3uUrl);
    const QByteArray saved = playlist.toJson();
    bool replaced = false;
    JsonWriter w;
    w.beginArray();
    if (const auto raw = getString(StoreKeys::playlists)) {
        for (const QJsonValue v : QJsonDocument::fromJson(raw->toUtf8()).array()) {
            if (!replaced && v.toObject().value(QLatin1String("id")) == QJsonValue(playlist.id)) {
                w.raw(saved);
                replaced = true;
                continue;
            }
            w.raw(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        }
    }
    if (!replaced)
        w.raw(saved);
    w.endArray();
    co_await setString(StoreKeys::playlists, QString::fromUtf8(w.data()));
}

QCoro::Task<void> DatabaseService::deletePlaylist(QString id)
{
    const auto raw = getString(StoreKeys::playlists);
    if (!raw)
        co_return;
    // Works on the stored objects (passwords stay sealed), so entries this build cannot read are kept.
    JsonWriter w;
    w.beginArray();
    for (const QJsonValue v : QJsonDocument::fromJson(raw->toUtf8()).array()) {
        if (v.toObject().value(QLatin1String("id")) == QJsonValue(id))
            continue;
        try {
            w.raw(Playlist::fromJson(v.toObject()).toJson());
        } catch (const ArgumentError &) {
            w.raw(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        }
    }
    w.endArray();
    co_await setString(StoreKeys::playlists, QString::fromUtf8(w.data()));
}

std::optional<QString> DatabaseService::activePlaylistId() const
{
    return getString(StoreKeys::activePlaylistId);
}

QCoro::Task<void> DatabaseService::setActivePlaylistId(QString id)
{
    co_await setString(StoreKeys::activePlaylistId, id);
}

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
    co_await remove(StoreKeys::channelsPrefix + playlistId + QStringLiteral("_ts"));
    co_await remove(StoreKeys::channelsPrefix + playlistId);
}

QCoro::Task<void> DatabaseService::clearAllChannelCaches()
{
    for (const Playlist &p : playlistsSync())
        co_await clearChannelCache(p.id);
}

// --- favourites and switches ----------------------------------------------------------------

QSet<QString> DatabaseService::favoriteIdsSync() const
{
    const QStringList list = getStringList(StoreKeys::favorites).value_or(QStringList());
    return QSet<QString>(list.begin(), list.end());
}

QCoro::Task<QSet<QString>> DatabaseService::getFavoriteIds() const
{
    co_return favoriteIdsSync();
}

QCoro::Task<void> DatabaseService::toggleFavorite(QString id)
{
    QStringList list = getStringList(StoreKeys::favorites).value_or(QStringList());
    if (list.contains(id))
        list.removeAll(id);
    else
        list.append(id);
    co_await setStringList(StoreKeys::favorites, list);
}

bool DatabaseService::hideAdultContent() const
{
    return getBool(StoreKeys::hideAdult).value_or(true);
}

QCoro::Task<void> DatabaseService::setHideAdultContent(bool value)
{
    co_await setBool(StoreKeys::hideAdult, value);
}

bool DatabaseService::onboarded() const
{
    return getBool(StoreKeys::onboarded).value_or(false);
}

QCoro::Task<void> DatabaseService::setOnboarded()
{
    co_await setBool(StoreKeys::onboarded, true);
}

bool DatabaseService::smartRecs() const
{
    return getBool(StoreKeys::smartRecs).value_or(true);
}

QCoro::Task<void> DatabaseService::setSmartRecs(bool value)
{
    co_await setBool(StoreKeys::smartRecs, value);
}

// --- parental PIN ---------------------------------------------------------------------------

QString DatabaseService::hashPin(const QString &pin)
{
    quint32 h = 0;
    for (const QChar c : pin)
        h = h * 31U + c.unicode();
    return QString::number(h, 16);
}

bool DatabaseService::hasParentalPin() const
{
    return getString(StoreKeys::parentalPinHash).has_value();
}

QCoro::Task<void> DatabaseService::setParentalPin(QString pin)
{
    co_await setString(StoreKeys::parentalPinHash, hashPin(pin));
}

bool DatabaseService::verifyParentalPin(const QString &pin) const
{
    const auto stored = getString(StoreKeys::parentalPinHash);
    return !stored || *stored == hashPin(pin);
}

// --- watch history ----------------------------------------------------------------------------

QList<WatchEntry> &DatabaseService::history()
{
    if (m_historyCache)
        return *m_historyCache;
    m_historyCache.emplace();
    const auto raw = getString(StoreKeys::watchHistory);
    if (!raw)
        return *m_historyCache;
    for (const QJsonValue v : QJsonDocument::fromJson(raw->toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        if (!o.value(QLatin1String("id")).isString())
            continue;
        WatchEntry e;
        e.id = o.value(QLatin1String("id")).toString();
        e.ts = jsonInt(o.value(QLatin1String("ts"))).value_or(0);
        e.pos = jsonInt(o.value(QLatin1String("pos")));
        e.dur = jsonInt(o.value(QLatin1String("dur")));
        if (o.value(QLatin1String("item")).isObject()) {
            QJsonObject item = o.value(QLatin1String("item")).toObject();
            // The stream address of an Xtream item carries the account password: kept sealed on disk.
            const QJsonValue url = item.value(QLatin1String("url"));
            if (url.isString()) {
                if (auto clear = openedText(url.toString())) {
                    if (SecretBox::isSealedText(url.toString()))
                        m_sealedUrls.insert(*clear, url.toString());
                    item.insert(QLatin1String("url"), *clear);
                } else
                    item.remove(QLatin1String("url"));
            }
            e.item = item;
        }
        m_historyCache->append(std::move(e));
    }
    return *m_historyCache;
}

QCoro::Task<void> DatabaseService::writeHistory()
{
    // Each address is sealed once and the sealed form reused: a position save must not reseal
    // the whole history (on Windows that is one system call per entry).
    QHash<QString, QString> sealedUrls;
    JsonWriter w;
    w.beginArray();
    for (const WatchEntry &e : history()) {
        w.beginObject();
        w.key("id");
        w.value(QStringView(e.id));
        w.key("ts");
        w.value(e.ts);
        if (e.pos) {
            w.key("pos");
            w.value(*e.pos);
        }
        if (e.dur) {
            w.key("dur");
            w.value(*e.dur);
        }
        if (e.item) {
            QJsonObject item = *e.item;
            const QJsonValue url = item.value(QLatin1String("url"));
            if (url.isString()) {
                const QString clear = url.toString();
                QString sealed = m_sealedUrls.value(clear);
                if (sealed.isEmpty())
                    sealed = sealedText(clear);
                sealedUrls.insert(clear, sealed);
                item.insert(QLatin1String("url"), sealed);
            }
            w.key("item");
            w.raw(QJsonDocument(item).toJson(QJsonDocument::Compact));
        }
        w.endObject();
    }
    w.endArray();
    m_sealedUrls = std::move(sealedUrls);
    co_await setString(StoreKeys::watchHistory, QString::fromUtf8(w.data()));
}

QCoro::Task<QList<WatchEntry>> DatabaseService::getWatchHistory()
{
    co_return history();
}

QList<WatchEntry> DatabaseService::watchEntryList()
{
    return history();
}

std::optional<WatchEntry> DatabaseService::watchEntry(const QString &id)
{
    for (const WatchEntry &e : history()) {
        if (e.id == id)
            return e;
    }
    return std::nullopt;
}

std::optional<double> DatabaseService::progressOf(const QString &id)
{
    const auto e = watchEntry(id);
    if (!e || !e->pos || !e->dur || *e->dur <= 0)
        return std::nullopt;
    return std::clamp(static_cast<double>(*e->pos) / static_cast<double>(*e->dur), 0.0, 1.0);
}

bool DatabaseService::isWatched(const QString &id)
{
    return progressOf(id).value_or(0.0) >= kWatchedAt;
}

QCoro::Task<std::optional<qint64>> DatabaseService::getLastPosition(QString id)
{
    if (isWatched(id))
        co_return std::nullopt;
    const auto e = watchEntry(id);
    co_return e ? e->pos : std::nullopt;
}

QCoro::Task<void> DatabaseService::saveLastWatched(QString id, WatchUpdate update)
{
    QList<WatchEntry> &list = history();
    const auto old = watchEntry(id);
    list.removeIf([&id](const WatchEntry &e) { return e.id == id; });
    WatchEntry e;
    e.id = id;
    e.ts = Clock::nowMs();
    e.pos = update.positionSecs ? update.positionSecs : old ? old->pos : std::nullopt;
    e.dur = update.durationSecs ? update.durationSecs : old ? old->dur : std::nullopt;
    e.item = update.item ? update.item : old ? old->item : std::nullopt;
    list.prepend(std::move(e));
    if (list.size() > kHistoryCap)
        list.resize(kHistoryCap);
    co_await writeHistory();
}

QCoro::Task<void> DatabaseService::removeWatchEntry(QString id)
{
    history().removeIf([&id](const WatchEntry &e) { return e.id == id; });
    co_await writeHistory();
}

QCoro::Task<void> DatabaseService::clearWatchHistory()
{
    m_historyCache.emplace();
    co_await remove(StoreKeys::watchHistory);
}

// --- people -------------------------------------------------------------------------------------

QList<KnownPerson> DatabaseService::knownPeople() const
{
    QList<KnownPerson> out;
    const auto raw = getString(StoreKeys::knownPeople);
    if (!raw)
        return out;
    for (const QJsonValue v : QJsonDocument::fromJson(raw->toUtf8()).array()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        out.append({o.value(QLatin1String("n")).toString(), o.value(QLatin1String("p")).toString(),
                    o.value(QLatin1String("r")).toString()});
    }
    return out;
}

QCoro::Task<void> DatabaseService::saveKnownPerson(QString name, QString role, QString photo)
{
    if (photo.isEmpty())
        co_return;
    QList<KnownPerson> list{{name, photo, role}};
    for (const KnownPerson &p : knownPeople()) {
        if (p.name != name)
            list.append(p);
    }
    if (list.size() > kKnownPeopleCap)
        list.resize(kKnownPeopleCap);
    JsonWriter w;
    w.beginArray();
    for (const KnownPerson &p : list) {
        w.beginObject();
        w.key("n");
        w.value(QStringView(p.name));
        w.key("r");
        w.value(QStringView(p.role));
        w.key("p");
        w.value(QStringView(p.photo));
        w.endObject();
    }
    w.endArray();
    co_await setString(StoreKeys::knownPeople, QString::fromUtf8(w.data()));
}

void DatabaseService::loadVodPeople()
{
    if (m_vodPeopleOrder)
        return;
    m_vodPeopleOrder.emplace();
    m_vodPeople.clear();
    const auto raw = getString(StoreKeys::vodPeople);
    if (!raw)
        return;
    // QJsonObject sorts its keys; the order of insertion matters here (oldest are dropped first).
    const QByteArray utf8 = raw->toUtf8();
    simdjson::dom::parser parser;
    simdjson::dom::object obj;
    if (parser.parse(utf8.constData(), static_cast<size_t>(utf8.size()), true).get(obj) != simdjson::SUCCESS)
        return; // a damaged map reads as empty; the next save replaces it
    QStringList order;
    QHash<QString, QString> map;
    for (simdjson::dom::key_value_pair field : obj) {
        std::string_view v;
        if (field.value.get_string().get(v) != simdjson::SUCCESS)
            return;
        const QString key = QString::fromUtf8(field.key.data(), static_cast<qsizetype>(field.key.size()));
        if (map.contains(key))
            order.removeAll(key);
        order.append(key);
        map.insert(key, QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())));
    }
    *m_vodPeopleOrder = std::move(order);
    m_vodPeople = std::move(map);
}

QHash<QString, QString> DatabaseService::vodPeople()
{
    loadVodPeople();
    return m_vodPeople;
}

QCoro::Task<void> DatabaseService::saveVodPeople(QString id, QString text)
{
    if (QString(text).remove(QLatin1Char('|')).trimmed().isEmpty())
        co_return;
    loadVodPeople();
    const auto it = m_vodPeople.constFind(id);
    if (it != m_vodPeople.constEnd() && *it == text)
        co_return;
    m_vodPeopleOrder->removeAll(id);
    m_vodPeopleOrder->append(id);
    m_vodPeople.insert(id, text);
    while (m_vodPeopleOrder->size() > kVodPeopleCap)
        m_vodPeople.remove(m_vodPeopleOrder->takeFirst());
    JsonWriter w(m_vodPeopleOrder->size() * 64);
    w.beginObject();
    for (const QString &key : *m_vodPeopleOrder) {
        w.key(QStringView(key));
        w.value(QStringView(m_vodPeople.value(key)));
    }
    w.endObject();
    co_await setString(StoreKeys::vodPeople, QString::fromUtf8(w.data()));
}
