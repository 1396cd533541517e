/*
 * Turns the shared state into what the home screen shows. Some rows are the shared models
 * themselves; the recent, favourite and live rows are models of its own, refilled by a follow
 * method when their source signals a change. start() connects those signals and then runs each
 * follow method once, as the sources may already hold data. Values such as view() and firstRow()
 * are computed at each call and read again by QML when their signal comes. Actions on a card go to
 * the content opener, while a removal goes to the store and then raises the history version.
 */
#include "screens/home/home_screen_state.h"

#include "app/content_opener.h"
#include "l10n/i18n.h"
#include "providers/app_provider.h"
#include "screens/home/featured_movies.h"
#include "screens/home/home_rows.h"
#include "services/database_service.h"
#include "services/featured_picks.h"
#include "services/taste_service.h"
#include "utils/detached.h"
#include "utils/log.h"

HomeScreenState::HomeScreenState(QObject *parent)
    : HomeScreenState(&AppState::instance(), &DatabaseService::instance(), &FeaturedMovies::instance(), parent)
{}

HomeScreenState::HomeScreenState(AppState *state, DatabaseService *store, FeaturedMovies *featured, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_store(store)
    , m_featured(featured)
    , m_recent(new ChannelListModel(this))
    , m_favoriteChannels(new ChannelListModel(this))
    , m_favoriteTitles(new ChannelListModel(this))
    , m_live(new ChannelListModel(this))
    , m_empty(new ChannelListModel(this))
{
    // The error text is translated when read, so a new language changes it although the channels
    // have not changed.
    onLanguageChange(this, [this] { emit errorTextChanged(); });
    start();
}

void HomeScreenState::start()
{
    AppState &st = *m_state;
    m_continue = st.continueWatchingProvider();
    m_latestMovies = st.latestMoviesProvider();
    m_latestSeries = st.latestSeriesProvider();
    // Without a source of picks the carousel gets an empty model instead of null, so the code that
    // asks for its count needs no null check.
    m_featuredPicks = m_featured ? m_featured->picks() : m_empty;

    connect(st.channelsProvider(), &ChannelsNotifier::stateChanged, this, &HomeScreenState::followChannels);
    ChannelListModel *favorites = st.favoritesProvider();
    connect(favorites, &QAbstractItemModel::modelReset, this, &HomeScreenState::followFavorites);
    connect(favorites, &QAbstractItemModel::dataChanged, this, &HomeScreenState::followFavorites);
    ChannelListModel *history = st.watchHistoryProvider();
    connect(history, &QAbstractItemModel::modelReset, this, &HomeScreenState::followHistory);
    connect(history, &QAbstractItemModel::dataChanged, this, &HomeScreenState::followHistory);
    // These three rows are shown as they are and need no refilling; the signal only makes QML ask
    // for firstRow again.
    for (ChannelListModel *row : {m_continue, m_latestMovies, m_latestSeries})
        connect(row, &QAbstractItemModel::modelReset, this, &HomeScreenState::rowsChanged);
    // firstRow() answers "" until the lists are settled, so the settling itself must be announced,
    // even if no row is reset at that moment.
    connect(&st, &AppState::derivedListsSettledChanged, this, &HomeScreenState::rowsChanged);
    // The switch changes featuredShown() and featuredSettled() without any new picks.
    connect(&st, &AppState::smartRecsProviderChanged, this, &HomeScreenState::featuredChanged);
    if (m_featured)
        connect(m_featured, &FeaturedMovies::picksChanged, this, &HomeScreenState::featuredChanged);

    followFavorites();
    followHistory();
    followChannels();
    readPeople();
}

void HomeScreenState::followFavorites()
{
    const ChannelListModel &favorites = *m_state->favoritesProvider();
    home_rows::follow(*m_favoriteChannels, favorites, true);
    home_rows::follow(*m_favoriteTitles, favorites, false);
    emit rowsChanged();
}

void HomeScreenState::followHistory()
{
    // The limit counts live entries only: movies and series in between are skipped and use up none
    // of the 20 places.
    home_rows::follow(*m_recent, *m_state->watchHistoryProvider(), true, home_rows::kRecentLimit);
    emit rowsChanged();
}

void HomeScreenState::followChannels()
{
    const ChannelList &channels = m_state->channelsProvider()->data();
    if (channels)
        m_live->update(channels, home_rows::firstLive(*channels));
    else
        m_live->clear();
    // The view, the error text and the live row all derive from the one channels notifier, so each
    // of its changes announces all three.
    emit viewChanged();
    emit errorTextChanged();
    emit rowsChanged();
}

// Called only from start(), so the people stay the same for as long as the screen exists.
void HomeScreenState::readPeople()
{
    QVariantList out;
    for (const KnownPerson &p : featured::peopleRow(m_store->knownPeople(), featured::peopleSeed())) {
        out.append(QVariantMap{
            {QStringLiteral("name"), p.name},
            {QStringLiteral("photo"), p.photo},
            {QStringLiteral("role"), p.role},
        });
    }
    m_people = out;
    emit peopleChanged();
}

HomeScreenState::View HomeScreenState::view() const
{
    const ChannelsNotifier *channels = m_state->channelsProvider();
    // Data comes before status: a failed reload that leaves the old list in place keeps the rows
    // on screen. The error view needs both no data and a failure.
    if (channels->hasData())
        return Rows;
    return channels->status() == ChannelsNotifier::Failed ? Error : Loading;
}

QString HomeScreenState::errorText() const
{
    // The prefix is removed before the translation, so that tx() gets the bare message:
    // "Exception: No connection " is looked up as "No connection".
    QString message = m_state->channelsProvider()->errorMessage();
    message.remove(QStringLiteral("Exception: "));
    return tx(message.trimmed());
}

// False while there is no data yet, so a catalogue still loading is not taken for an empty one.
bool HomeScreenState::catalogueEmpty() const
{
    const ChannelsNotifier *channels = m_state->channelsProvider();
    return channels->hasData() && channels->count() == 0;
}

bool HomeScreenState::featuredShown() const
{
    return m_featured && m_state->smartRecs() && m_featuredPicks->count() > 0;
}

QString HomeScreenState::featuredKey() const
{
    return m_featured ? m_featured->key() : QString();
}

// With no source of picks or with smart picks switched off there is nothing to wait for, which
// counts as settled.
bool HomeScreenState::featuredSettled() const
{
    return !m_featured || !m_state->smartRecs() || m_featured->settled();
}

QString HomeScreenState::firstRow() const
{
    if (!m_state->derivedListsSettled())
        return {};
    // The order decides: with "continue" and "recent" empty and two favourite channels, the answer
    // is "favoriteChannels", however many live channels there are.
    const std::pair<const char *, ChannelListModel *> order[] = {
        {"continue", m_continue},
        {"recent", m_recent},
        {"favoriteChannels", m_favoriteChannels},
        {"favoriteTitles", m_favoriteTitles},
        {"latestMovies", m_latestMovies},
        {"latestSeries", m_latestSeries},
        {"live", m_live},
    };
    for (const auto &[name, model] : order) {
        if (model->count() > 0)
            return QString::fromLatin1(name);
    }
    return {};
}

QVariantMap HomeScreenState::hero(int row) const
{
    // A row outside the current picks, such as one kept from a longer list, gives an empty map.
    if (row < 0 || row >= m_featuredPicks->count())
        return {};
    const Channel &c = m_featuredPicks->at(row);
    const featured::HeroFacts facts = featured::heroFacts(c);
    const QString plot = c.extraHeaders ? c.extraHeaders->value(u"plot").trimmed() : QString();
    // An unknown year, 0 or less, becomes an empty text instead of "0".
    return {
        {QStringLiteral("id"), c.id},
        {QStringLiteral("name"), c.displayName},
        {QStringLiteral("poster"), c.logoUrl.value_or(QString())},
        {QStringLiteral("plot"), plot},
        {QStringLiteral("isSeries"), c.streamType == StreamType::Series},
        {QStringLiteral("rating"), facts.rating},
        {QStringLiteral("year"), facts.year > 0 ? QString::number(facts.year) : QString()},
        {QStringLiteral("genres"), facts.genres},
    };
}

void HomeScreenState::watchFeatured(int row)
{
    if (row < 0 || row >= m_featuredPicks->count())
        return;
    // A copy, not a reference into the model, whose picks can be replaced by a newer set.
    const Channel c = m_featuredPicks->at(row);
    if (c.streamType == StreamType::Series) {
        ContentOpener::instance().open(c, nullptr);
        return;
    }
    TasteService::record(*m_store, c);
    ContentOpener::instance().playVod(c);
}

void HomeScreenState::openFeaturedDetail(int row)
{
    if (row < 0 || row >= m_featuredPicks->count())
        return;
    ContentOpener::instance().open(m_featuredPicks->at(row), nullptr);
}

void HomeScreenState::removeFromContinue(const QString &id)
{
    runDetached(remove(id), lcState(), "removing a title from the watch history");
}

QCoro::Task<void> HomeScreenState::remove(QString id)
{
    // Taken before the wait, because the screen may be gone after it and its members must not be
    // read then.
    QPointer<AppState> state = m_state;
    auto removing = m_store->removeWatchEntry(id);
    // The version is raised only once the store is done; raised sooner, the rows could be read
    // again with the title still in them. If the removal throws, it is not raised.
    co_await std::move(removing);
    // The shared state outlives the screen: the rows are refreshed even if it has gone.
    if (state)
        state->bumpHistoryVersion();
}

void HomeScreenState::retry()
{
    m_state->reloadActivePlaylist();
}

void HomeScreenState::openPerson(const QString &name, const QString &role)
{
    ContentOpener::instance().openPerson(name, role);
}
