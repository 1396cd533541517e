#pragma once

#include "models/channel.h"
#include "providers/channel_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AppState;
class DatabaseService;

// The featured titles of the home carousel, recomputed when the catalogue changes: the taste
// picks when there are at least three, else five well-rated movies shuffled with the process
// seed. The work runs off the UI thread; a result that a newer catalogue overtook is dropped.
class FeaturedMovies : public QObject
{
    Q_OBJECT

public:
    // Asks for the taste picks of a catalogue; may throw.
    using Recommender = std::function<QCoro::Task<QList<Channel>>(ChannelList, quint64)>;

    FeaturedMovies(AppState &state, DatabaseService &store, Recommender recommender = {}, quint64 seed = 0,
                   QObject *parent = nullptr);
    // The process-wide picks over the shared state; made at first use.
    static FeaturedMovies &instance();

    [[nodiscard]] ChannelListModel *picks() const { return m_picks; }
    // The ids of the picks joined with "|": a new set of picks is a new key.
    [[nodiscard]] QString key() const { return m_key; }
    // The picks of the current catalogue are known (false while they are computed).
    [[nodiscard]] bool settled() const { return m_settled; }

signals:
    void picksChanged();

private:
    void channelsChanged();
    QCoro::Task<void> compute(ChannelList channels, quint64 generation);
    void publish(const QList<Channel> &picks);

    AppState &m_state;
    DatabaseService &m_store;
    Recommender m_recommend;
    quint64 m_seed;
    ChannelListModel *m_picks;
    ChannelList m_seen;
    QString m_key;
    quint64 m_generation = 0;
    bool m_settled = false;
};
