#pragma once

#include "models/channel.h"
#include "models/playlist.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>

#include <atomic>
#include <memory>
#include <optional>

class SecretBox;

// A cached channel list and whether it is older than six hours.
struct ChannelCache
{
    QList<Channel> channels;
    bool stale = false;
};

// One entry of the watch history, newest first in the list.
struct WatchEntry
{
    QString id;
    qint64 ts = 0;
    std::optional<qint64> pos;
    std::optional<qint64> dur;
    // What the player needs to show and reopen the item: "name", "url", optional "logo".
    std::optional<QJsonObject> item;

    friend bool operator==(const WatchEntry &, const WatchEntry &) = default;
};

// The optional values of a watch record; absent ones keep what the previous record had.
struct WatchUpdate
{
    std::optional<qint64> positionSecs = std::nullopt;
    std::optional<qint64> durationSecs = std::nullopt;
    std::optional<QJsonObject> item = std::nullopt;
};

struct KnownPerson
{
    QString name;
    QString photo;
    QString role;

    friend bool operator==(const KnownPerson &, const KnownPerson &) = default;
};

// Everything the application keeps across runs: a key-value store (SQLite, loaded into memory
// at open, written behind on one writer thread) and the channel cache files.
//
// The implementation is split by concern: database_service.cpp (the key-value core: connection,
// writer, loading, persisting, sealing), store_preferences.cpp (settings, favourites and switches,
// parental PIN), store_playlists.cpp (playlists, active playlist), store_channel_cache.cpp (the
// channel cache files), store_history.cpp (watch history), store_people.cpp (known people, movie
// cast and crew).
class DatabaseService
{
public:
    struct Options
    {
        QString storePath; // the SQLite file
        QString dataDir;   // application-support directory (cache files)
        SecretBox *secrets = nullptr;
    };

    explicit DatabaseService(Options options);
    ~DatabaseService();
    DatabaseService(const DatabaseService &) = delete;
    DatabaseService &operator=(const DatabaseService &) = delete;

    // The process-wide store in the application data directory.
    static DatabaseService &instance();
    // The SQLite file (what a failed start offers to move aside).
    [[nodiscard]] const QString &storePath() const { return m_options.storePath; }

    static constexpr qint64 kCacheStaleAfterMs = 21'600'000;
    static constexpr int kHistoryCap = 300;
    static constexpr int kKnownPeopleCap = 150;
    static constexpr int kVodPeopleCap = 5000;
    static constexpr double kWatchedAt = 0.92;

    // Opens the store and loads every value into memory. Call once before anything else.
    QCoro::Task<void> init();
    [[nodiscard]] QString dataDir() const { return m_options.dataDir; }

    // --- generic access (reads are synchronous, from memory) ---
    [[nodiscard]] std::optional<QString> getString(const QString &key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString &key) const;
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const;
    [[nodiscard]] std::optional<QStringList> getStringList(const QString &key) const;
    [[nodiscard]] QVariant getValue(const QString &key) const;
    [[nodiscard]] bool containsKey(const QString &key) const;
    QCoro::Task<void> setString(const QString &key, const QString &value);
    QCoro::Task<void> setInt(const QString &key, qint64 value);
    QCoro::Task<void> setBool(const QString &key, bool value);
    QCoro::Task<void> setStringList(const QString &key, const QStringList &value);
    QCoro::Task<void> remove(const QString &key);

    // "setting_" + name. A value of another type than the default's reads as the default.
    [[nodiscard]] QString getSetting(const QString &name, const QString &def) const;
    [[nodiscard]] qint64 getSetting(const QString &name, qint64 def) const;
    [[nodiscard]] int getSetting(const QString &name, int def) const;
    [[nodiscard]] bool getSetting(const QString &name, bool def) const;
    QCoro::Task<void> setSetting(const QString &name, const QString &value);
    QCoro::Task<void> setSetting(const QString &name, qint64 value);
    QCoro::Task<void> setSetting(const QString &name, int value);
    QCoro::Task<void> setSetting(const QString &name, bool value);

    // The known settings with their defaults and accepted ranges.
    [[nodiscard]] QString audioLang() const;
    [[nodiscard]] QString subLang() const;
    [[nodiscard]] int liveBuffer() const; // 2, 6, 12 or 20
    [[nodiscard]] bool miniOnExit() const;
    [[nodiscard]] int videoFit() const; // 0..2

    // --- playlists ---
    [[nodiscard]] QList<Playlist> playlistsSync() const;
    QCoro::Task<QList<Playlist>> getPlaylists() const;
    QCoro::Task<void> savePlaylist(Playlist playlist);
    QCoro::Task<void> deletePlaylist(QString id);
    [[nodiscard]] std::optional<QString> activePlaylistId() const;
    QCoro::Task<void> setActivePlaylistId(QString id);

    // --- channel cache ---
    // Path of a playlist's cache file; ids that are not plain file-name parts are encoded.
    [[nodiscard]] QString cacheFilePath(const QString &playlistId) const;
    QCoro::Task<void> cacheChannels(QString playlistId, QList<Channel> channels);
    // Fails (throws) when the file does not decode.
    QCoro::Task<std::optional<ChannelCache>> getCachedChannels(QString playlistId) const;
    QCoro::Task<void> clearChannelCache(QString playlistId);
    QCoro::Task<void> clearAllChannelCaches();

    // --- favourites and switches ---
    [[nodiscard]] QSet<QString> favoriteIdsSync() const;
    QCoro::Task<QSet<QString>> getFavoriteIds() const;
    QCoro::Task<void> toggleFavorite(QString id);
    [[nodiscard]] bool hideAdultContent() const;
    QCoro::Task<void> setHideAdultContent(bool value);
    [[nodiscard]] bool onboarded() const;
    QCoro::Task<void> setOnboarded();
    [[nodiscard]] bool smartRecs() const;
    QCoro::Task<void> setSmartRecs(bool value);

    // --- parental PIN ---
    static QString hashPin(const QString &pin);
    [[nodiscard]] bool hasParentalPin() const;
    QCoro::Task<void> setParentalPin(QString pin);
    [[nodiscard]] bool verifyParentalPin(const QString &pin) const;

    // --- watch history ---
    QCoro::Task<QList<WatchEntry>> getWatchHistory();
    [[nodiscard]] QList<WatchEntry> watchEntryList();
    [[nodiscard]] std::optional<WatchEntry> watchEntry(const QString &id);
    [[nodiscard]] std::optional<double> progressOf(const QString &id);
    [[nodiscard]] bool isWatched(const QString &id);
    QCoro::Task<std::optional<qint64>> getLastPosition(QString id);
    QCoro::Task<void> saveLastWatched(QString id, WatchUpdate update = {});
    QCoro::Task<void> removeWatchEntry(QString id);
    QCoro::Task<void> clearWatchHistory();

    // --- people ---
    [[nodiscard]] QList<KnownPerson> knownPeople() const;
    QCoro::Task<void> saveKnownPerson(QString name, QString role, QString photo);
    // Movie id -> cast + "|" + director.
    [[nodiscard]] QHash<QString, QString> vodPeople();
    QCoro::Task<void> saveVodPeople(QString id, QString text);

    // Finishes every queued write and closes the store's connection; blocks. Called once the
    // event loop has ended (the process-wide store is never destroyed) so nothing queued at quit
    // is lost and the connection is gone before Qt's SQL layer is torn down.
    void drain();

private:
    template <typename T> [[nodiscard]] std::optional<T> typedValue(const QString &key) const;
    QCoro::Task<void> persist(QString key, QVariant value);
    QCoro::Task<void> writeHistory();
    QList<WatchEntry> &history();
    void loadVodPeople();
    [[nodiscard]] QString sealedText(const QString &clear) const;
    [[nodiscard]] std::optional<QString> openedText(const QString &stored) const;

    Options m_options;
    QString m_connection;
    QHash<QString, QVariant> m_values;
    QThreadPool m_writer;
    // Per key, how many writes are in flight: a failed write restores memory only when no later
    // write of the same key is pending (that one then decides what the key holds).
    QHash<QString, int> m_pendingWrites;
    // Expires with the service: a write's continuation checks it before touching the service.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    // Per playlist, the number of the latest cache write asked for; an older one not yet started
    // is skipped, so a superseded download never replaces a newer cache.
    QHash<QString, std::shared_ptr<std::atomic<quint64>>> m_cacheWrites;
    std::optional<QList<WatchEntry>> m_historyCache;
    // Clear history address -> its sealed form as stored.
    QHash<QString, QString> m_sealedUrls;
    // "vod_people" in insertion order (oldest first) plus a lookup.
    std::optional<QStringList> m_vodPeopleOrder;
    QHash<QString, QString> m_vodPeople;
};
