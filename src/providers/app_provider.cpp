/*
 * Holds the application's shared state and the lists derived from it, signalling when an entry
 * changes. Services, models and cached values are created at first request, and recomputing skips
 * a list nobody has asked for. A new channel snapshot arrives in channelsChanged(), which passes
 * it to the guide and search index and refreshes the lists; history, category and search setters
 * refresh just what depends on them. The latest and continue-watching scans run on a worker, and
 * generation counters let only the newest result reach the models.
 */
#include "providers/app_provider.h"

#include "l10n/locale_notifier.h"
#include "providers/derived_lists.h"
#include "services/database_service.h"
#include "services/panel_service.h"
#include "utils/detached.h"
#include "utils/log.h"
#include "utils/worker.h"

#include <QPointer>

#include <utility>

namespace {

// No text becomes an explicit null, which QML sees as null rather than undefined, and stays
// distinct from an empty string.
QVariant optionalText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant::fromValue(nullptr);
}

// The reverse of optionalText(): both undefined and null from QML mean no text, while an empty
// string is kept as a value.
std::optional<QString> textOrNone(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Static, so channelData() can return a reference even when there is no snapshot.
const QList<Channel> &noChannels()
{
    static const QList<Channel> empty;
    return empty;
}

} // namespace

AppState::AppState(Dependencies deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_locale(m_deps.locale ? m_deps.locale : &LocaleNotifier::instance())
{
    // The store is used without a null check in most places below; the other dependencies have
    // fallbacks.
    Q_ASSERT(m_deps.store);
}

AppState::~AppState() = default;

AppState &AppState::instance()
{
    // Created at the first call and not deleted, so it is not torn down among the other statics at
    // exit. The panel service is reached through functions that run when the values are first
    // read, not here.
    static auto *state = [] {
        auto *s = new AppState(Dependencies{&DatabaseService::instance(),
                                            &LocaleNotifier::instance(),
                                            {},
                                            [] { return PanelService::instance().blocked(); },
                                            [] { return PanelService::instance().announcement(); }});
        s->setInboxSource([] { return PanelService::instance().inbox(); });
        return s;
    }();
    return *state;
}

ChannelsNotifier *AppState::channelsProvider()
{
    if (!m_channels) {
        m_channels = new ChannelsNotifier(*m_deps.store, m_deps.channelSource, this);
        // The only place channelsChanged() is connected, so it can rely on m_channels being set.
        connect(m_channels, &ChannelsNotifier::stateChanged, this, &AppState::channelsChanged);
    }
    return m_channels;
}

PlaylistsNotifier *AppState::playlistsProvider()
{
    if (!m_playlists) {
        m_playlists = new PlaylistsNotifier(*m_deps.store, this);
        // Catches up with a playlist chosen before the model existed; later choices reach it from
        // setActivePlaylist().
        m_playlists->model()->setActiveId(m_activePlaylist ? m_activePlaylist->id : QString());
    }
    return m_playlists;
}

EpgService *AppState::epgServiceProvider()
{
    if (!m_epg) {
        m_epg = new EpgService(this);
        // With no data directory the guide gets no store path.
        if (m_deps.store && !m_deps.store->dataDir().isEmpty())
            m_epg->setStorePath(m_deps.store->dataDir() + QStringLiteral("/epg.sqlite"));
        // Creates the channel notifier if need be. Later snapshots are handed over by
        // channelsChanged(), together with the playlist active at that time.
        m_epg->setSource(m_activePlaylist, channelsProvider()->data());
    }
    return m_epg;
}

// --- settable entries ---------------------------------------------------------------------------

void AppState::setActivePlaylist(std::optional<Playlist> playlist)
{
    // Choosing a playlist does not load it; reloadActivePlaylist() starts that.
    if (playlist == m_activePlaylist)
        return;
    m_activePlaylist = std::move(playlist);
    if (m_playlists)
        m_playlists->model()->setActiveId(m_activePlaylist ? m_activePlaylist->id : QString());
    emit activePlaylistProviderChanged();
}

// Empty when no playlist is active; optional fields that are unset become empty strings.
QVariantMap AppState::activePlaylistMap() const
{
    if (!m_activePlaylist)
        return {};
    const Playlist &p = *m_activePlaylist;
    // Never the password: QML has no use for it.
    return {{QStringLiteral("id"), p.id},
            {QStringLiteral("name"), p.name},
            {QStringLiteral("type"), playlistTypeToJson(p.type)},
            {QStringLiteral("m3uUrl"), p.m3uUrl.value_or(QString())},
            {QStringLiteral("m3uFilePath"), p.m3uFilePath.value_or(QString())},
            {QStringLiteral("xtreamHost"), p.xtreamHost.value_or(QString())},
            {QStringLiteral("xtreamUsername"), p.xtreamUsername.value_or(QString())}};
}

// The number stands for a change in the stored watch history: a new one makes both history lists
// read the store again. An equal one is ignored, so callers must pass a different value after
// changing the history.
void AppState::setHistoryVersion(int version)
{
    if (version == m_historyVersion)
        return;
    m_historyVersion = version;
    emit historyVersionProviderChanged();
    recomputeWatchHistory();
    recomputeContinueWatching();
}

void AppState::setNowPlaying(std::optional<Channel> channel)
{
    if (channel == m_nowPlaying)
        return;
    m_nowPlaying = std::move(channel);
    emit nowPlayingProviderChanged();
}

// Follows activePlaylistMap(): an empty map when nothing plays, empty strings for a missing logo
// or group.
QVariantMap AppState::nowPlayingMap() const
{
    if (!m_nowPlaying)
        return {};
    const Channel &c = *m_nowPlaying;
    return {{QStringLiteral("id"), c.id},
            {QStringLiteral("name"), c.name},
            {QStringLiteral("displayName"), c.displayName},
            {QStringLiteral("logoUrl"), c.logoUrl.value_or(QString())},
            {QStringLiteral("groupTitle"), c.groupTitle.value_or(QString())},
            {QStringLiteral("streamType"), c.streamType}};
}

void AppState::setPipMode(bool on)
{
    if (on == m_pipMode)
        return;
    m_pipMode = on;
    emit pipModeProviderChanged();
}

void AppState::setMultiview(int count)
{
    if (count == m_multiview)
        return;
    m_multiview = count;
    emit multiviewProviderChanged();
}

// No list here is filtered by this one, so nothing is recomputed, unlike with
// setSelectedCategory().
void AppState::setLiveCategory(std::optional<QString> category)
{
    if (category == m_liveCategory)
        return;
    m_liveCategory = std::move(category);
    emit liveCategoryProviderChanged();
}

QVariant AppState::liveCategoryValue() const
{
    return optionalText(m_liveCategory);
}

void AppState::setLiveCategoryValue(const QVariant &value)
{
    setLiveCategory(textOrNone(value));
}

void AppState::setSelectedCategory(std::optional<QString> category)
{
    if (category == m_selectedCategory)
        return;
    m_selectedCategory = std::move(category);
    emit selectedCategoryProviderChanged();
    // Of the derived lists, just the filtered one depends on the selected category.
    recomputeFiltered();
}

QVariant AppState::selectedCategoryValue() const
{
    return optionalText(m_selectedCategory);
}

void AppState::setSelectedCategoryValue(const QVariant &value)
{
    setSelectedCategory(textOrNone(value));
}

void AppState::setSearchQuery(const QString &query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    emit searchQueryProviderChanged();
    // Does nothing until the results have been read once, so typing costs no search while nobody
    // shows them.
    recomputeSearchResults();
}

void AppState::setSearchFilters(const SearchFilters &filters)
{
    if (filters == m_searchFilters)
        return;
    m_searchFilters = filters;
    emit searchFiltersProviderChanged();
    recomputeSearchResults();
}

SearchIndexBuilder *AppState::searchIndexProvider()
{
    if (!m_searchIndex) {
        m_searchIndex = new SearchIndexBuilder(this);
        // Connected before the first rebuild, so its result is caught whether it comes at once or
        // later.
        connect(m_searchIndex, &SearchIndexBuilder::indexChanged, this, &AppState::recomputeSearchResults);
        m_searchIndex->rebuild(channelsProvider()->data(), m_deps.store->vodPeople());
    }
    return m_searchIndex;
}

SearchIndex::Ptr AppState::searchIndex()
{
    return searchIndexProvider()->index();
}

// The reference points into the cache, which a new query, filter or index overwrites; callers
// should not hold on to it across such changes.
const SearchResults &AppState::searchResults()
{
    if (!m_searchResults)
        m_searchResults = searchIndex()->search(m_searchQuery, m_searchFilters);
    return *m_searchResults;
}

void AppState::recomputeSearchResults()
{
    // Nobody has asked yet: the first read computes them.
    if (!m_searchResults)
        return;
    // Also runs on indexChanged, so an unchanged query is searched again once the index has new
    // content.
    m_searchResults = searchIndex()->search(m_searchQuery, m_searchFilters);
    emit searchResultsProviderChanged();
}

// Read from the store once, then answered from the cache.
bool AppState::smartRecs()
{
    if (!m_smartRecs)
        m_smartRecs = m_deps.store->smartRecs();
    return *m_smartRecs;
}

void AppState::setSmartRecs(bool on)
{
    // An unset cache equals neither true nor false, so the first call stores and signals even when
    // the value matches what the store holds. The store itself is not written here.
    if (m_smartRecs == on)
        return;
    m_smartRecs = on;
    emit smartRecsProviderChanged();
}

// Asks the dependency at the first read and counts as not blocked when there is none. Later
// changes must come through setBlocked().
bool AppState::blocked()
{
    if (!m_blocked)
        m_blocked = m_deps.blocked ? m_deps.blocked() : false;
    return *m_blocked;
}

void AppState::setBlocked(bool on)
{
    if (m_blocked == on)
        return;
    m_blocked = on;
    emit blockedProviderChanged();
}

const QList<PanelNotification> &AppState::inbox()
{
    // Without a source the inbox starts empty. If setInbox() came first, the source is not asked
    // at all.
    if (!m_inbox)
        m_inbox = m_inboxSource ? m_inboxSource() : QList<PanelNotification>();
    return *m_inbox;
}

void AppState::setInbox(QList<PanelNotification> list)
{
    if (m_inbox == list)
        return;
    m_inbox = std::move(list);
    emit inboxProviderChanged();
}

QVariantList AppState::inboxList()
{
    QVariantList out;
    for (const PanelNotification &n : inbox())
        out.append(n.toMap());
    return out;
}

// Counted afresh at each call, so it cannot drift from the list.
int AppState::unreadCount()
{
    const QList<PanelNotification> &list = inbox();
    return static_cast<int>(
        std::count_if(list.cbegin(), list.cend(), [](const PanelNotification &n) { return !n.read; }));
}

QString AppState::announcement()
{
    // An empty text is cached too, so the source is asked once even when it has nothing to
    // announce.
    if (!m_announcement)
        m_announcement = m_deps.announcement ? m_deps.announcement() : QString();
    return *m_announcement;
}

void AppState::setAnnouncement(const QString &text)
{
    if (m_announcement == text)
        return;
    m_announcement = text;
    emit announcementProviderChanged();
}

void AppState::reloadActivePlaylist()
{
    if (m_activePlaylist)
        channelsProvider()->startLoading(*m_activePlaylist);
}

// --- derived entries ----------------------------------------------------------------------------

void AppState::channelsChanged()
{
    // A status change that keeps the same snapshot (a refresh with the list on screen) leaves
    // the derived lists alone.
    if (m_channels->data() == m_seenChannels)
        return;
    // Recorded before the lists are rebuilt, so a status signal raised during the rebuild sees the
    // same snapshot and returns.
    m_seenChannels = m_channels->data();
    if (m_epg)
        m_epg->setSource(m_activePlaylist, m_seenChannels);
    recomputeFavorites();
    recomputeWatchHistory();
    recomputeFiltered();
    recomputeLatest();
    recomputeContinueWatching();
    // An index not yet built needs nothing: searchIndexProvider() starts it from the current
    // snapshot.
    if (m_searchIndex)
        m_searchIndex->rebuild(m_seenChannels, m_deps.store->vodPeople());
}

// A missing snapshot reads as an empty list. The reference lives no longer than the notifier's
// snapshot.
const QList<Channel> &AppState::channelData()
{
    const ChannelList &data = channelsProvider()->data();
    return data ? *data : noChannels();
}

ChannelListModel *AppState::favoritesProvider()
{
    if (!m_favorites) {
        // Set before the recompute, which returns without work while the pointer is null; the
        // other list getters follow the same order.
        m_favorites = new ChannelListModel(this);
        recomputeFavorites();
    }
    return m_favorites;
}

ChannelListModel *AppState::watchHistoryProvider()
{
    if (!m_watchHistory) {
        m_watchHistory = new ChannelListModel(this);
        recomputeWatchHistory();
    }
    return m_watchHistory;
}

ChannelListModel *AppState::filteredChannelsProvider()
{
    if (!m_filtered) {
        m_filtered = new ChannelListModel(this);
        recomputeFiltered();
    }
    return m_filtered;
}

ChannelListModel *AppState::latestMoviesProvider()
{
    if (!m_latestMovies) {
        m_latestMovies = new ChannelListModel(this);
        // One scan fills both lists, and recomputeLatest() tests just the movie model before
        // resetting both, so the two must be created together.
        m_latestSeries = m_latestSeries ? m_latestSeries : new ChannelListModel(this);
        recomputeLatest();
    }
    return m_latestMovies;
}

ChannelListModel *AppState::latestSeriesProvider()
{
    if (!m_latestSeries) {
        m_latestSeries = new ChannelListModel(this);
        // The same pairing from the other side: asking for series first also creates the movie
        // model.
        m_latestMovies = m_latestMovies ? m_latestMovies : new ChannelListModel(this);
        recomputeLatest();
    }
    return m_latestSeries;
}

ChannelListModel *AppState::continueWatchingProvider()
{
    if (!m_continueWatching) {
        m_continueWatching = new ChannelListModel(this);
        recomputeContinueWatching();
    }
    return m_continueWatching;
}

void AppState::recomputeFavorites()
{
    // Rows are picked from the same snapshot the model receives; rows from another one could point
    // at the wrong channels.
    if (m_favorites)
        m_favorites->reset(channelsProvider()->data(), derived::favoriteRows(channelData()));
}

void AppState::recomputeWatchHistory()
{
    if (m_watchHistory)
        m_watchHistory->reset(channelsProvider()->data(),
                              derived::historyRows(channelData(), m_deps.store->watchEntryList()));
}

void AppState::recomputeFiltered()
{
    if (m_filtered)
        m_filtered->reset(channelsProvider()->data(), derived::liveRows(channelData(), m_selectedCategory));
}

// Runs a change to the counters and models and signals only if derivedListsSettled() answers
// differently afterwards, so a change that leaves the answer alone stays silent.
template <typename Change> void AppState::changeDerived(Change change)
{
    const bool wasSettled = derivedListsSettled();
    change();
    if (wasSettled != derivedListsSettled())
        emit derivedListsSettledChanged();
}

// Both scans read every record of the catalogue (tens of milliseconds at 100,000 titles), so
// they run on a worker; an empty catalogue is answered at once.
void AppState::recomputeLatest()
{
    if (!m_latestMovies)
        return;
    changeDerived([this] {
        const quint64 generation = ++m_latestGeneration;
        const ChannelList &channels = channelsProvider()->data();
        if (channels && !channels->isEmpty()) {
            // The models keep their old rows until the scan is done, and m_latestApplied stays
            // behind m_latestGeneration meanwhile.
            runDetached(computeLatest(channels, generation), lcState(), "finding the latest titles");
            return;
        }
        // This answer took a new generation as well, so a scan still running for an earlier
        // catalogue cannot refill the emptied lists.
        m_latestApplied = generation;
        m_latestMovies->reset(channels, {});
        m_latestSeries->reset(channels, {});
    });
}

// Takes the snapshot by value: the caller holds a reference into the notifier, which may move to
// another snapshot while the scan runs.
QCoro::Task<void> AppState::computeLatest(ChannelList channels, quint64 generation)
{
    QPointer<AppState> self(this);
    // Captures the snapshot alone, so the worker does not touch this object.
    auto finding = worker::run([channels] {
        return std::pair{derived::latestRows(*channels, StreamType::Movie),
                         derived::latestRows(*channels, StreamType::Series)};
    });
    const auto rows = co_await std::move(finding);
    // The object is checked first, since reading the counter needs it alive. If scans 5 and 6
    // overlap, 5 finds the counter at 6 and is dropped, whichever ends first.
    if (!self || generation != m_latestGeneration)
        co_return;
    changeDerived([&] {
        m_latestApplied = generation;
        // Uses the scanned snapshot, not the notifier's present one, because the rows belong to
        // it.
        m_latestMovies->reset(channels, rows.first);
        m_latestSeries->reset(channels, rows.second);
    });
}

void AppState::recomputeContinueWatching()
{
    if (!m_continueWatching)
        return;
    changeDerived([this] {
        // Counted apart from the latest titles, so starting one scan does not discard the other.
        const quint64 generation = ++m_continueGeneration;
        const ChannelList &channels = channelsProvider()->data();
        // Read here, before the worker starts, so the scan gets a fixed copy and does not touch
        // the store.
        QList<WatchEntry> history = m_deps.store->watchEntryList();
        if (channels && !channels->isEmpty() && !history.isEmpty()) {
            runDetached(computeContinueWatching(channels, std::move(history), generation), lcState(),
                        "finding the titles to continue");
            return;
        }
        // Without a catalogue the entries' own items still make the row.
        m_continueApplied = generation;
        // The model takes whole channels here rather than rows of a snapshot, as an item may be
        // absent from the catalogue.
        m_continueWatching->reset(derived::continueWatching(channelData(), history));
    });
}

QCoro::Task<void> AppState::computeContinueWatching(ChannelList channels, QList<WatchEntry> history, quint64 generation)
{
    QPointer<AppState> self(this);
    auto finding =
        worker::run([channels, history = std::move(history)] { return derived::continueWatching(*channels, history); });
    const QList<Channel> rows = co_await std::move(finding);
    // As in computeLatest(): a result for a destroyed object or an outdated history is dropped.
    if (!self || generation != m_continueGeneration)
        co_return;
    changeDerived([&] {
        // Updated inside changeDerived() together with the model, so listeners told of the settled
        // state find the new rows in place.
        m_continueApplied = generation;
        m_continueWatching->reset(rows);
    });
}
