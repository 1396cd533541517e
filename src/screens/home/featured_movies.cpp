/*
 * Chooses the carousel's titles for the current catalogue and publishes them in one model. Each
 * new catalogue raises a generation number; a filled one also starts a coroutine, which asks the
 * recommender and draws from the catalogue itself when too few picks come back. After each wait
 * the coroutine checks that the object still exists and that its generation is the newest before
 * it goes on. An absent or empty catalogue publishes an empty set at once.
 */
#include "screens/home/featured_movies.h"

#include "providers/app_provider.h"
#include "services/database_service.h"
#include "services/featured_picks.h"
#include "services/taste_service.h"
#include "utils/detached.h"
#include "utils/log.h"
#include "utils/worker.h"

FeaturedMovies::FeaturedMovies(AppState &state, DatabaseService &store, Recommender recommender, quint64 seed,
                               QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_store(store)
    , m_recommend(std::move(recommender))
    , m_seed(seed != 0 ? seed : featured::processSeed())
    , m_picks(new ChannelListModel(this))
{
    if (!m_recommend) {
        m_recommend = [this](ChannelList channels, quint64 s) {
            return TasteService::recommend(m_store, std::move(channels), s);
        };
    }
    connect(m_state.channelsProvider(), &ChannelsNotifier::stateChanged, this, &FeaturedMovies::channelsChanged);
    channelsChanged();
}

FeaturedMovies &FeaturedMovies::instance()
{
    static auto *featured = new FeaturedMovies(AppState::instance(), DatabaseService::instance());
    return *featured;
}

void FeaturedMovies::channelsChanged()
{
    const ChannelList &channels = m_state.channelsProvider()->data();
    // The same list again starts no new work, even while its picks are being computed. An absent
    // list passes once, while m_settled is still false, so that the empty result is announced.
    if (channels == m_seen && (channels || m_settled))
        return;
    m_seen = channels;
    // Raised for an empty catalogue too, so that a computation still running for the former one
    // cannot overwrite the empty result.
    const quint64 generation = ++m_generation;
    if (!channels || channels->isEmpty()) {
        m_settled = true;
        publish({});
        return;
    }
    m_settled = false;
    runDetached(compute(channels, generation), lcState(), "choosing the featured titles");
}

QCoro::Task<void> FeaturedMovies::compute(ChannelList channels, quint64 generation)
{
    QPointer<FeaturedMovies> self(this);
    QList<Channel> picks;
    try {
        auto asking = m_recommend(channels, m_seed);
        picks = co_await std::move(asking);
    } catch (const std::exception &e) {
        qCInfo(lcState) << "taste picks failed, the well-rated movies stand in:" << e.what();
        picks.clear();
    }
    if (!self || generation != m_generation)
        co_return;
    if (picks.size() < featured::kMinTastePicks) {
        // Copied into the lambda along with the list, so that the worker does not read this
        // object, which may go while it runs.
        const quint64 seed = m_seed;
        auto drawing = worker::run([channels, seed]() { return featured::fallbackRows(*channels, seed); });
        const QList<qsizetype> rows = co_await std::move(drawing);
        if (!self || generation != m_generation)
            co_return;
        picks.clear();
        for (const qsizetype row : rows)
            picks.append((*channels)[row]);
    }
    m_settled = true;
    publish(picks);
}

void FeaturedMovies::publish(const QList<Channel> &picks)
{
    QStringList ids;
    for (const Channel &c : picks)
        ids.append(c.id);
    const QString key = ids.join(QLatin1Char('|'));
    // The same titles again (a favourite toggled, say): the carousel keeps its page.
    if (key != m_key || m_picks->count() != picks.size()) {
        m_key = key;
        m_picks->reset(picks);
    }
    emit picksChanged();
}
