/*
 * Builds a person's title list in two stages. recomputeItems() takes the rows that match the
 * person from the search index and caches what filtering and sorting need; recomputeShown()
 * filters and orders that cache and hands the rows to the movie and series models. A new name, a
 * changed index or the panel's answer runs both stages, while filter text, kind and sort run only
 * the second. Rows are positions in the item list of the index held in m_index, so the cache and
 * that index are replaced together.
 */
#include "screens/person/person_screen_state.h"

#include "providers/app_provider.h"
#include "services/database_service.h"
#include "services/panel_service.h"
#include "services/text_folding.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <QTimer>

#include <algorithm>

PersonScreenState::PersonScreenState(QObject *parent)
    : QObject(parent)
    , m_movies(new ChannelListModel(this))
    , m_series(new ChannelListModel(this))
{
    // QML never hands in dependencies: it gets the process-wide ones once the object is set up.
    QTimer::singleShot(0, this, &PersonScreenState::connectState);
}

// Has to run before the event loop reaches the zero timer of the constructor, which would
// otherwise connect to the process-wide objects first and trip the assertion.
void PersonScreenState::setDependencies(AppState *state, DatabaseService *store, Fetch fetch)
{
    Q_ASSERT(!m_connected);
    m_state = state;
    m_store = store;
    m_fetch = std::move(fetch);
    connectState();
}

AppState &PersonScreenState::state() const
{
    return m_state ? *m_state : AppState::instance();
}

DatabaseService &PersonScreenState::store() const
{
    return m_store ? *m_store : DatabaseService::instance();
}

void PersonScreenState::connectState()
{
    // Both setDependencies() and the zero timer lead here; the flag keeps the second call from
    // connecting the signals twice.
    if (m_connected)
        return;
    m_connected = true;
    SearchIndexBuilder *builder = state().searchIndexProvider();
    connect(builder, &SearchIndexBuilder::indexChanged, this, &PersonScreenState::recomputeItems);
    connect(builder, &SearchIndexBuilder::buildingChanged, this, &PersonScreenState::itemsChanged);
    recomputeItems();
}

void PersonScreenState::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
    // shownName falls back to the plain name and notifies through infoChanged, so that signal is
    // due here too.
    emit infoChanged();
    if (m_connected)
        recomputeItems();
}

void PersonScreenState::setRole(const QString &role)
{
    // Any role but "Yönetmen" counts as "Oyuncu", an empty one included.
    const QString r = role == u"Yönetmen" ? role : QStringLiteral("Oyuncu");
    if (r == m_role)
        return;
    m_role = r;
    emit nameChanged();
}

QString PersonScreenState::shownName() const
{
    return m_info && !m_info->name.isEmpty() ? m_info->name : m_name;
}

QString PersonScreenState::birthYear() const
{
    if (!m_info || m_info->birthday.size() < 4)
        return {};
    return m_info->birthday.left(4);
}

bool PersonScreenState::indexLoading() const
{
    // Counts as loading until connected, so an empty list is not taken for a final result.
    return !m_connected || state().searchIndexProvider()->building();
}

bool PersonScreenState::mixedKinds() const
{
    // Looks at all matched items, not the shown ones, so typing a filter or picking a kind does
    // not change the answer.
    bool movies = false, series = false;
    for (const Item &item : m_items) {
        movies = movies || item.streamType == StreamType::Movie;
        series = series || item.streamType == StreamType::Series;
    }
    return movies && series;
}

void PersonScreenState::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    recomputeShown();
}

void PersonScreenState::setKind(int kind)
{
    // 0 shows every kind; other values are compared with the stream type. A kind of 5 becomes 2.
    kind = std::clamp(kind, 0, 2);
    if (kind == m_kind)
        return;
    m_kind = kind;
    recomputeShown();
}

void PersonScreenState::setSort(int sort)
{
    sort = sort == kSortName ? kSortName : kSortNewest;
    if (sort == m_sort)
        return;
    m_sort = sort;
    recomputeShown();
}

int PersonScreenState::yearOf(const Channel &channel)
{
    const QString date = channel.extraHeaders ? channel.extraHeaders->value(u"releaseDate") : QString();
    // The date stands first so that its year wins over one in the name; the space keeps the digits
    // of the two apart.
    return firstYear(QString(date + QLatin1Char(' ') + channel.name));
}

// --- the panel ----------------------------------------------------------------------------------

void PersonScreenState::load()
{
    // A blank name returns before the flag is set, so a later call with a name can still load.
    if (m_loadStarted || m_name.trimmed().isEmpty())
        return;
    m_loadStarted = true;
    runDetached(runLoad(), lcPanel(), "person page");
}

QCoro::Task<void> PersonScreenState::runLoad()
{
    QPointer<PersonScreenState> self(this);
    // What the answer needs once the page may be gone.
    DatabaseService *db = &store();
    const QString name = m_name;
    const QString role = m_role;
    Fetch fetch = m_fetch ? m_fetch : Fetch([](QString n, bool director) {
        return PanelService::instance().fetchPerson(std::move(n), director);
    });
    const std::optional<PersonInfo> info = co_await fetch(name, role == u"Yönetmen");
    // Saved before the check on self, so the answer is stored even if the page has closed; that is
    // why name, role and store were copied before the wait.
    if (info)
        co_await db->saveKnownPerson(info->name.isEmpty() ? name : info->name, role, info->photo);
    if (!self)
        co_return;
    m_info = info;
    m_loading = false;
    emit infoChanged();
    // The panel's credits can match titles that the name alone did not, so the rows are looked up
    // again.
    recomputeItems();
}

// --- the list -----------------------------------------------------------------------------------

void PersonScreenState::recomputeItems()
{
    m_index = state().searchIndex();
    m_items.clear();
    // While the index is being built the list stays empty; indexChanged brings another pass.
    if (!state().searchIndexProvider()->building() && m_index->size() > 0) {
        const QList<PersonCredit> credits = m_info ? m_info->credits : QList<PersonCredit>();
        const QList<qsizetype> rows = m_index->byPersonRows(m_name, credits, store().vodPeople());
        m_items.reserve(rows.size());
        const QList<Channel> &base = *m_index->items();
        for (const qsizetype row : rows) {
            const Channel &c = base[row];
            // The name is folded once here, so a keystroke in the filter only has to fold the
            // filter text.
            m_items.push_back({row, c.streamType, yearOf(c), normalizeForSearch(c.displayName)});
        }
    }
    emit itemsChanged();
    recomputeShown();
}

void PersonScreenState::recomputeShown()
{
    const QString filter = normalizeForSearch(m_filterText);
    // Points into m_items, which must not change until this method is done.
    std::vector<const Item *> shown;
    shown.reserve(m_items.size());
    for (const Item &item : m_items) {
        if (m_kind != 0 && item.streamType != m_kind)
            continue;
        if (!filter.isEmpty() && !item.folded.contains(filter))
            continue;
        shown.push_back(&item);
    }
    // Before the first connection there is no index and base is an empty list; m_items is empty
    // then too, so no row is read from it.
    const QList<Channel> &base = m_index && m_index->items() ? *m_index->items() : QList<Channel>();
    if (m_sort == kSortName) {
        std::stable_sort(shown.begin(), shown.end(), [&base](const Item *a, const Item *b) {
            return base[a->row].displayName < base[b->row].displayName;
        });
    } else {
        // Newest first, with unknown years (0) at the end: 2010, 0, 2021 becomes 2021, 2010, 0.
        // Equal years keep the order of the index lookup.
        std::stable_sort(shown.begin(), shown.end(), [](const Item *a, const Item *b) { return a->year > b->year; });
    }
    QList<qsizetype> movies, series;
    for (const Item *item : shown) {
        if (item->streamType == StreamType::Movie)
            movies.append(item->row);
        else if (item->streamType == StreamType::Series)
            series.append(item->row);
    }
    const ChannelList base_ = m_index ? m_index->items() : ChannelList();
    m_movies->reset(base_, movies);
    m_series->reset(base_, series);
    emit shownChanged();
}
