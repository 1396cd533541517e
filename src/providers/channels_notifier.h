#pragma once

#include "models/channel.h"
#include "models/playlist.h"
#include "providers/channel_source.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

class DatabaseService;

// The channel list of the active playlist: loading, data or error. Loads come from the cache
// file when there is one and from the source when it is missing or stale. Loads may overlap;
// each carries a generation number and only the one that started last may publish.
class ChannelsNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool loading READ isLoading NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool hasData READ hasData NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString loadedId READ loadedId NOTIFY stateChanged FINAL)

public:
    enum Status { Loading, Ready, Failed };
    Q_ENUM(Status)

    // How a load ended, for callers that report it (a refresh tells the user).
    enum class LoadOutcome { Loaded, Failed, Superseded };

    // An empty source means the real one (defaultChannelSource).
    explicit ChannelsNotifier(DatabaseService &db, ChannelSource source = {}, QObject *parent = nullptr);

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] bool isLoading() const { return m_status == Loading; }
    [[nodiscard]] bool hasData() const { return m_data != nullptr; }
    // The shown list; null while loading or failed.
    [[nodiscard]] const ChannelList &data() const { return m_data; }
    [[nodiscard]] QString errorMessage() const { return m_error; }
    [[nodiscard]] int count() const { return m_data ? static_cast<int>(m_data->size()) : 0; }
    [[nodiscard]] QString loadedId() const { return m_loadedId; }

    // Makes the playlist the active one in the store and loads its channels. Never throws:
    // failures end up in the state (or are dropped while data is shown).
    QCoro::Task<LoadOutcome> loadFromPlaylist(Playlist playlist);
    // The same, started without waiting.
    void startLoading(const Playlist &playlist);

    // Flips the favourite mark of every channel with this id, in the store and in the state.
    QCoro::Task<void> toggleFavorite(QString id);
    Q_INVOKABLE void requestToggleFavorite(const QString &id);

    // The marking of a list as shown: adult groups dropped when hidden, favourites marked.
    static QList<Channel> mark(QList<Channel> channels, bool hideAdult, const QSet<QString> &favoriteIds);

signals:
    // Status, data or error changed.
    void stateChanged();

private:
    QCoro::Task<QList<Channel>> fetch(Playlist playlist);
    QCoro::Task<QList<Channel>> withFavorites(QList<Channel> channels);

    void setLoading();
    void setData(QList<Channel> channels);
    void setError(const QString &message);

    DatabaseService &m_db;
    ChannelSource m_source;
    Status m_status = Loading;
    ChannelList m_data;
    QString m_error;
    QString m_loadedId;
    quint64 m_generation = 0;
};
