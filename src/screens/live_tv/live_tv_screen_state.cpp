/*
 * Keeps the lists of the live TV screen in step with the catalogue, the open category and the
 * search. A catalogue change builds an index, applying it fills the categories and favourites, and
 * recomputeList() then derives the channel list from index, category and query. Large catalogues
 * and searches are handled on a worker, and two generation counters, one for the index and one for
 * the list, drop results that a newer request has overtaken. The dependencies are connected once,
 * by setDependencies() or by a deferred call from the constructor.
 */
#include "screens/live_tv/live_tv_screen_state.h"

#include "app/content_opener.h"
#include "l10n/i18n.h"
#include "providers/app_provider.h"
#include "services/category_rules.h"
#include "services/database_service.h"
#include "utils/detached.h"
#include "utils/log.h"
#include "utils/worker.h"

LiveTvScreenState::LiveTvScreenState(QObject *parent)
    : QObject(parent)
    , m_categories(new CategoryListModel(this))
    , m_channels(new ChannelListModel(this))
    , m_recent(new ChannelListModel(this))
    , m_favorites(new ChannelListModel(this))
{
    // setSearchText() restarts this timer at each change of the text, so the query is applied only
    // after typing has paused.
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(kSearchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, &LiveTvScreenState::applyQuery);
    onLanguageChange(this, [this] { emit titleChanged(); });
    m_messageTimer.setSingleShot(true);
    m_messageTimer.setInterval(kMessageMs);
    connect(&m_messageTimer, &QTimer::timeout, this, [this] {
        m_message.clear();
        emit messageChanged();
    });
    // QML never hands in dependencies: it gets the process-wide ones once the object is set up.
    QTimer::singleShot(0, this, &LiveTvScreenState::connectState);
}

void LiveTvScreenState::setDependencies(AppState *state, DatabaseService *store)
{
    // This has to be called before the deferred connectState() runs. Once connected, a second
    // connectState() returns early and the signals would stay with the earlier objects.
    Q_ASSERT(!m_connected);
    m_state = state;
    m_store = store;
    connectState();
}

AppState &LiveTvScreenState::state() const
{
    return m_state ? *m_state : AppState::instance();
}

DatabaseService &LiveTvScreenState::store() const
{
    return m_store ? *m_store : DatabaseService::instance();
}

void LiveTvScreenState::connectState()
{
    // Both setDependencies() and the deferred call come here; the flag keeps the signals from
    // being connected twice.
    if (m_connected)
        return;
    m_connected = true;
    AppState &s = state();
    connect(s.channelsProvider(), &ChannelsNotifier::stateChanged, this, &LiveTvScreenState::catalogueChanged);
    // Every change of view (ours or the shell's back handling) starts without a search.
    connect(&s, &AppState::liveCategoryProviderChanged, this, [this] {
        // Cleared first, so that recomputeList() below does not filter the new view by the
        // previous query.
        clearSearch();
        if (!category())
            setShowGuide(false);
        emit categoryChanged();
        emit titleChanged();
        recomputeList();
    });
    // The recent row follows the shared history list (recomputed with the history and the catalogue).
    ChannelListModel *history = s.watchHistoryProvider();
    connect(history, &QAbstractItemModel::modelReset, this, &LiveTvScreenState::recomputeRecent);
    connect(history, &QAbstractItemModel::dataChanged, this, &LiveTvScreenState::recomputeRecent);
    // The state may already hold a category and a catalogue for which no further signal comes, so
    // the current values are taken over here.
    emit categoryChanged();
    catalogueChanged();
    recomputeRecent();
}

std::optional<QString> LiveTvScreenState::category() const
{
    return state().liveCategory();
}

QVariant LiveTvScreenState::categoryValue() const
{
    return state().liveCategoryValue();
}

QString LiveTvScreenState::title() const
{
    const auto c = category();
    return c ? label(*c) : tx(QStringLiteral("Canlı TV"));
}

QString LiveTvScreenState::label(const QString &category)
{
    if (category == LiveTvIndex::allId())
        return tx(QStringLiteral("Tüm kanallar"));
    return cleanCategoryName(category);
}

bool LiveTvScreenState::catalogueEmpty() const
{
    const ChannelList &data = state().channelsProvider()->data();
    return !data || data->isEmpty();
}

// --- the index ------------------------------------------------------------------------------

void LiveTvScreenState::catalogueChanged()
{
    const ChannelList data = state().channelsProvider()->data();
    // A status change with the same list (a reload that keeps the list on screen) changes nothing.
    if (data == m_index.base || data == m_indexing)
        return;
    // Remembers the list being indexed, so that a repeated signal for it does not start a second
    // build.
    m_indexing = data;
    // Raised for inline builds too, so that a worker still busy with an older catalogue has its
    // result dropped.
    const quint64 generation = ++m_indexGeneration;
    if (!data || data->size() <= kInlineLimit) {
        applyIndex(LiveTvIndex::build(data));
        return;
    }
    runDetached(indexLater(generation, data), lcState(), "live TV index");
}

QCoro::Task<void> LiveTvScreenState::indexLater(quint64 generation, ChannelList catalogue)
{
    // The object may be destroyed while the coroutine waits. The guard is made before the wait,
    // members are reached only through it afterwards, and the worker gets its own handle to the
    // catalogue.
    QPointer<LiveTvScreenState> self(this);
    auto building = worker::run([catalogue] { return LiveTvIndex::build(catalogue); });
    LiveTvIndex built = co_await std::move(building);
    if (!self || self->m_indexGeneration != generation)
        co_return;
    self->applyIndex(std::move(built));
}

void LiveTvScreenState::applyIndex(LiveTvIndex index)
{
    // The index is replaced before the models are filled, since their rows refer to its base. The
    // channel list comes last because it is derived from the new index.
    m_index = std::move(index);
    m_indexing.reset();
    // The live count is passed even when it is 0, so the tile for all channels is present in that
    // case too.
    m_categories->reset(m_index.categories, m_index.live.size());
    m_favorites->update(m_index.base, m_index.favorites);
    emit indexChanged();
    recomputeList();
}

// --- the list of the view -------------------------------------------------------------------

void LiveTvScreenState::recomputeList()
{
    const auto c = category();
    if (!c && !searching()) {
        // With neither a category nor a search the list is empty. The counter still rises, so that
        // a search left on the worker cannot fill it afterwards.
        ++m_listGeneration;
        setListPending(false);
        m_channels->clear();
        return;
    }
    // A search without an open category covers all live channels.
    const QList<qsizetype> rows = c ? m_index.rowsOf(*c) : m_index.live;
    const QStringList words = searchWords(m_query);
    const quint64 generation = ++m_listGeneration;
    // Without words there is nothing to match, so the rows are taken over directly whatever their
    // number. A query that folds to nothing ends up here as well.
    if (words.isEmpty() || rows.size() <= kInlineLimit) {
        setListPending(false);
        m_channels->update(m_index.base, filterRows(m_index.foldedNames, rows, words));
        return;
    }
    setListPending(true);
    // The names are passed by value, so the worker's list stays intact if the index is replaced
    // meanwhile. Qt's implicit sharing avoids a deep copy.
    runDetached(filterLater(generation, m_index.foldedNames, rows, words), lcState(), "live TV search");
}

QCoro::Task<void> LiveTvScreenState::filterLater(quint64 generation, QStringList folded, QList<qsizetype> rows,
                                                 QStringList words)
{
    QPointer<LiveTvScreenState> self(this);
    auto filtering = worker::run([folded, rows, words] { return filterRows(folded, rows, words); });
    QList<qsizetype> found = co_await std::move(filtering);
    if (!self || self->m_listGeneration != generation)
        co_return;
    self->setListPending(false);
    // The rows still fit m_index.base here: applyIndex() calls recomputeList(), which raises the
    // counter, so a replaced index would have ended this coroutine above.
    self->m_channels->update(self->m_index.base, std::move(found));
}

void LiveTvScreenState::setListPending(bool pending)
{
    if (pending == m_listPending)
        return;
    m_listPending = pending;
    emit listPendingChanged();
}

void LiveTvScreenState::recomputeRecent()
{
    const ChannelListModel *history = state().watchHistoryProvider();
    QList<Channel> live;
    // Takes live entries in the order of the history and stops as soon as kRecentLimit is reached.
    for (int i = 0; i < history->count() && live.size() < kRecentLimit; ++i) {
        if (history->at(i).streamType == StreamType::Live)
            live.append(history->at(i));
    }
    // A history change may leave this row as it was, for example when only a film was added; the
    // comparison then avoids a model reset.
    if (live != m_recent->toList())
        m_recent->reset(std::move(live));
}

// --- search ---------------------------------------------------------------------------------

void LiveTvScreenState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    m_searchDelay.start();
}

void LiveTvScreenState::applyQuery()
{
    // Text that was changed and changed back within the delay leaves the query as it was, and
    // nothing is recomputed.
    if (m_query == m_searchText)
        return;
    m_query = m_searchText;
    emit queryChanged();
    recomputeList();
}

void LiveTvScreenState::clearSearch()
{
    m_searchDelay.stop();
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        emit searchTextChanged();
    }
    // Text and query are cleared separately because the query lags behind: during the delay there
    // can be text while the query is still empty.
    if (!m_query.isEmpty()) {
        m_query.clear();
        emit queryChanged();
    }
}

// --- moving between the views ---------------------------------------------------------------

void LiveTvScreenState::open(const QString &category)
{
    clearSearch();
    state().setLiveCategory(category);
    // Opening the view that is already open still shows it unfiltered.
    recomputeList();
}

void LiveTvScreenState::back()
{
    clearSearch();
    setShowGuide(false);
    state().setLiveCategory(std::nullopt);
    // Recomputed here without relying on the category signal, since a search can also be left when
    // no category was open.
    recomputeList();
}

void LiveTvScreenState::setShowGuide(bool on)
{
    if (on == m_showGuide)
        return;
    m_showGuide = on;
    emit showGuideChanged();
}

// --- actions --------------------------------------------------------------------------------

void LiveTvScreenState::refresh()
{
    if (m_refreshing || !state().activePlaylist())
        return;
    runDetached(runRefresh(), lcState(), "playlist reload");
}

QCoro::Task<void> LiveTvScreenState::runRefresh()
{
    const std::optional<Playlist> playlist = state().activePlaylist();
    if (m_refreshing || !playlist)
        co_return;
    QPointer<LiveTvScreenState> self(this);
    m_refreshing = true;
    emit refreshingChanged();
    ChannelsNotifier *channels = state().channelsProvider();
    // The notifier is watched separately, as it too can go away during a wait.
    QPointer<ChannelsNotifier> notifier(channels);
    // Failed is the starting value, so an exception or a vanished notifier counts as a failed
    // reload.
    auto outcome = ChannelsNotifier::LoadOutcome::Failed;
    try {
        auto clearing = store().clearChannelCache(playlist->id);
        co_await std::move(clearing);
        if (notifier) {
            auto loading = notifier->loadFromPlaylist(*playlist);
            outcome = co_await std::move(loading);
        }
    } catch (const std::exception &e) {
        qCWarning(lcState) << "playlist reload failed:" << e.what();
    }
    // The object may be gone after the waits, so this test comes before its members are used
    // again.
    if (!self)
        co_return;
    m_refreshing = false;
    emit refreshingChanged();
    // The list on screen stays after a failed reload; the user is told it is not a new one.
    if (outcome == ChannelsNotifier::LoadOutcome::Failed) {
        showMessage(tx(QStringLiteral("Liste yenilenemedi")));
        emit refreshFailed();
    }
}

void LiveTvScreenState::toggleFavorite(ChannelListModel *list, int row)
{
    if (!list || row < 0 || row >= list->count())
        return;
    const Channel &channel = list->at(row);
    if (channel.isFavorite)
        showMessage(txf(QStringLiteral("{name} favorilerden çıkarıldı"), {{"name", channel.displayName}}));
    else
        showMessage(txf(QStringLiteral("{name} favorilere eklendi"), {{"name", channel.displayName}}));
    // Requested last, because the message above is chosen by the favourite flag as it was before
    // the toggle.
    state().channelsProvider()->requestToggleFavorite(channel.id);
}

void LiveTvScreenState::play(ChannelListModel *list, int row)
{
    ContentOpener::instance().play(list, row);
}

QVariantList LiveTvScreenState::categoryPairs() const
{
    // Built from the index and not from the category model, so the tile for all channels is not
    // among the pairs.
    QVariantList out;
    out.reserve(m_index.categories.size());
    for (const LiveTvIndex::Category &c : m_index.categories)
        out.append(QVariant(QVariantList{c.groupTitle, static_cast<int>(c.count)}));
    return out;
}

void LiveTvScreenState::openMultiview()
{
    state().setMultiview(kMultiviewSlots);
}

void LiveTvScreenState::showMessage(const QString &text)
{
    m_message = text;
    emit messageChanged();
    // Starting a running timer restarts it, so a message that replaces another gets its full time.
    m_messageTimer.start();
}
