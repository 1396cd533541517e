/*
 * Keeps the movie or series browser's list in step with the catalogue, the chosen category, the
 * search and the sort order. Catalogue changes lead through catalogueChanged() to applyIndex(),
 * and from there, as for every filter or order change, to recompute(), which fills the item model.
 * Large inputs are handled on a worker. Two generation counters, one for the index and one for the
 * list, let a late worker result be recognised and dropped.
 */
#include "screens/vod/vod_screen_state.h"

#include "app/content_opener.h"
#include "l10n/i18n.h"
#include "providers/app_provider.h"
#include "screens/live_tv/live_tv_index.h"
#include "services/category_rules.h"
#include "utils/detached.h"
#include "utils/log.h"
#include "utils/worker.h"

namespace {

// The last index built for each stream type: a tab shown again over the same catalogue starts
// from it instead of folding and sorting every title again. Touched on the UI thread only.
VodIndex &lastIndex(int streamType)
{
    // One slot per stream type, so switching between movies and series does not push out the
    // other's index.
    static VodIndex movies;
    static VodIndex series;
    return streamType == StreamType::Series ? series : movies;
}

} // namespace

VodScreenState::VodScreenState(QObject *parent)
    : QObject(parent)
    , m_items(new ChannelListModel(this))
{
    // Each edit restarts the timer, so a burst of typing leads to one search after the last
    // change.
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(kSearchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, &VodScreenState::applySearch);
    // The texts are translated when read, so a language change needs these signals but no new
    // index or filter run.
    onLanguageChange(this, [this] {
        emit contentTypeChanged();
        emit itemsChanged();
        emit categoryChanged();
        emit sortChanged();
    });
    // QML never hands in dependencies: it gets the process-wide ones once the object is set up.
    QTimer::singleShot(0, this, &VodScreenState::connectState);
}

void VodScreenState::setDependencies(AppState *state)
{
    // The constructor's zero timer connects on the first turn of the event loop, so dependencies
    // have to be set before that. The timer's later call then finds the state connected and does
    // nothing.
    Q_ASSERT(!m_connected);
    m_state = state;
    connectState();
}

AppState &VodScreenState::state() const
{
    return m_state ? *m_state : AppState::instance();
}

void VodScreenState::connectState()
{
    if (m_connected)
        return;
    m_connected = true;
    connect(state().channelsProvider(), &ChannelsNotifier::stateChanged, this, &VodScreenState::catalogueChanged);
    // Picks up a catalogue that was loaded before the connection existed and will send no signal
    // of its own.
    catalogueChanged();
}

void VodScreenState::setContentType(int streamType)
{
    streamType = streamType == StreamType::Series ? StreamType::Series : StreamType::Movie;
    if (streamType == m_streamType)
        return;
    m_streamType = streamType;
    emit contentTypeChanged();
    // Before the connection the type is just remembered; connectState() builds the index for it
    // later.
    if (!m_connected)
        return;
    // Another type is another list: start over from the catalogue.
    m_index = VodIndex();
    // The same snapshot may be in work for the previous type. Left set, it would make
    // catalogueChanged() take the list as already handled and return without indexing the new
    // type.
    m_indexing.reset();
    catalogueChanged();
}

QString VodScreenState::title() const
{
    return tx(m_streamType == StreamType::Series ? QStringLiteral("Diziler") : QStringLiteral("Filmler"));
}

QString VodScreenState::searchHint() const
{
    return tx(m_streamType == StreamType::Series ? QStringLiteral("Bu listede dizi ara")
                                                 : QStringLiteral("Bu listede film ara"));
}

QString VodScreenState::pickerTitle() const
{
    return tx(m_streamType == StreamType::Series ? QStringLiteral("Dizi kategorileri")
                                                 : QStringLiteral("Film kategorileri"));
}

QString VodScreenState::countText() const
{
    return txf(QStringLiteral("{n} içerik"), {{"n", QString::number(m_items->count())}});
}

QVariant VodScreenState::categoryValue() const
{
    return m_category ? QVariant(*m_category) : QVariant();
}

QString VodScreenState::categoryLabel() const
{
    return m_category ? cleanCategoryName(*m_category) : tx(QStringLiteral("Kategori"));
}

void VodScreenState::chooseCategory(const QVariant &choice)
{
    if (!choice.isValid() || choice.isNull())
        return;
    // An empty string stands for all groups, while the invalid or null value rejected above leaves
    // the current choice as it is.
    const QString group = choice.toString();
    std::optional<QString> next = group.isEmpty() ? std::nullopt : std::optional<QString>(group);
    if (next == m_category)
        return;
    m_category = std::move(next);
    emit categoryChanged();
    recompute();
}

void VodScreenState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // The field's text changes at once, but the list follows m_query, which applySearch() updates
    // after the delay.
    m_searchDelay.start();
}

void VodScreenState::applySearch()
{
    // A direct call must also end a running delay, or the timer would fire again for the same
    // text.
    m_searchDelay.stop();
    // Typing "ab" and going back to "a" within the delay ends here when "a" is already the query.
    if (m_query == m_searchText)
        return;
    m_query = m_searchText;
    emit queryChanged();
    recompute();
}

void VodScreenState::setSort(int sort)
{
    // The value is later cast to VodIndex::Sort and indexes the array of orders, so anything
    // outside 0 to 3 must stop here.
    if (sort < 0 || sort >= VodIndex::kSortCount || sort == m_sort)
        return;
    m_sort = sort;
    emit sortChanged();
    recompute();
}

QString VodScreenState::sortLabel() const
{
    return sortLabels().value(m_sort);
}

QStringList VodScreenState::sortLabels()
{
    // In the order of VodIndex::Sort.
    return {tx(QStringLiteral("Son eklenen")), tx(QStringLiteral("A → Z")), tx(QStringLiteral("Yıl (yeni)")),
            tx(QStringLiteral("Puan"))};
}

bool VodScreenState::catalogueEmpty() const
{
    const ChannelList &data = state().channelsProvider()->data();
    return !data || data->isEmpty();
}

bool VodScreenState::loading() const
{
    // An empty list counts as loading while the catalogue has nothing or its first index is being
    // built. With an index in place, an empty list is a filter result.
    return m_items->count() == 0 && (catalogueEmpty() || (m_indexing && !m_index.base));
}

// --- the index ------------------------------------------------------------------------------

void VodScreenState::catalogueChanged()
{
    const ChannelList data = state().channelsProvider()->data();
    // A status change with the same list (a reload that keeps the list on screen) changes nothing.
    if ((data == m_index.base && m_index.base) || (data && data == m_indexing))
        return;
    const VodIndex &cached = lastIndex(m_streamType);
    // The null test matters: an unused cache slot has a null base too and would otherwise match a
    // missing catalogue.
    if (data && cached.base == data && cached.streamType == m_streamType) {
        applyIndex(cached);
        return;
    }
    // Makes any index still being built for an earlier snapshot stale before the new work starts.
    const quint64 generation = ++m_indexGeneration;
    // A missing catalogue also goes this way: build() returns an empty index for it, which empties
    // the list.
    if (!data || data->size() <= kInlineLimit) {
        applyIndex(VodIndex::build(data, m_streamType));
        return;
    }
    // Marks the snapshot as in work, so a repeated state change with the same list starts no
    // second build. The previous index stays in use meanwhile.
    m_indexing = data;
    // The rows are unchanged, but loading() depends on m_indexing and may now give another answer.
    emit itemsChanged();
    runDetached(indexLater(generation, data, m_streamType), lcState(), "movie index");
}

QCoro::Task<void> VodScreenState::indexLater(quint64 generation, ChannelList catalogue, int streamType)
{
    QPointer<VodScreenState> self(this);
    // The worker gets copies and no pointer to this object, which may be destroyed while it runs.
    auto building = worker::run([catalogue, streamType] { return VodIndex::build(catalogue, streamType); });
    VodIndex built = co_await std::move(building);
    // The generation also catches a switch from movies to series and back, where the stream type
    // alone would match again.
    if (!self || self->m_indexGeneration != generation || self->m_streamType != streamType)
        co_return;
    self->applyIndex(std::move(built));
}

void VodScreenState::applyIndex(VodIndex index)
{
    // Counted here too, so an index taken from the cache or built inline outdates a worker that is
    // still running.
    ++m_indexGeneration;
    m_index = std::move(index);
    m_indexing.reset();
    // An index without a catalogue is not stored, so the cached one survives a moment without
    // data.
    if (m_index.base)
        lastIndex(m_streamType) = m_index;
    emit indexChanged();
    recompute();
}

// --- the list -------------------------------------------------------------------------------

void VodScreenState::recompute()
{
    const QStringList words = searchWords(m_query);
    // A group that the catalogue no longer has shows nothing, but stays chosen.
    const int group = m_category ? m_index.groupIndex(*m_category) : -1;
    // Raised before any path is chosen, so even an inline result outdates a filter still on the
    // worker.
    const quint64 generation = ++m_listGeneration;
    const auto sort = static_cast<VodIndex::Sort>(m_sort);
    // select() reads -1 as all groups, so a chosen group that is missing has to be handled before
    // calling it.
    if (m_category && group < 0) {
        setPending(false);
        m_items->clear();
        emit itemsChanged();
        return;
    }
    // Without words select() at most compares group numbers, which is cheap at any size; just word
    // matching over many items goes to the worker.
    if (words.isEmpty() || m_index.itemCount() <= kInlineLimit) {
        setPending(false);
        m_items->update(m_index.base, m_index.select(sort, group, words));
        emit itemsChanged();
        return;
    }
    setPending(true);
    // The index is passed by value, so the worker keeps reading its own tables if m_index is
    // replaced meanwhile.
    runDetached(filterLater(generation, m_index, sort, group, words), lcState(), "movie filter");
}

QCoro::Task<void> VodScreenState::filterLater(quint64 generation, VodIndex index, VodIndex::Sort sort, int group,
                                              QStringList words)
{
    QPointer<VodScreenState> self(this);
    auto filtering = worker::run([index, sort, group, words] { return index.select(sort, group, words); });
    QList<qsizetype> found = co_await std::move(filtering);
    // The found rows are positions in index.base and would point at other items in a different
    // snapshot.
    if (!self || self->m_listGeneration != generation || self->m_index.base != index.base)
        co_return;
    self->setPending(false);
    self->m_items->update(self->m_index.base, std::move(found));
    emit self->itemsChanged();
}

void VodScreenState::setPending(bool pending)
{
    if (pending == m_pending)
        return;
    m_pending = pending;
    emit pendingChanged();
}

QVariantList VodScreenState::categoryPairs() const
{
    QVariantList out;
    out.reserve(m_index.categories.size());
    // Each entry is a pair of title and count. The title stays raw because chooseCategory() stores
    // it and groupIndex() compares it exactly; categoryLabel() cleans it for display.
    for (const VodIndex::Category &c : m_index.categories)
        out.append(QVariant(QVariantList{c.groupTitle, static_cast<int>(c.count)}));
    return out;
}

qreal VodScreenState::maxTileWidth(qreal screenWidth)
{
    return screenWidth >= kWideFrom ? kWideTile : kNarrowTile;
}

void VodScreenState::open(int row)
{
    // The row counts within the filtered and sorted model, not within the catalogue.
    ContentOpener::instance().openContent(m_items, row, false);
}
