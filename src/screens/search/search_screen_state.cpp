/*
 * Links the search screen to the shared AppState. Typed text and filter changes are written to
 * that state, and its change signals come back to refill the result models, lay out the rows and
 * reconsider the person offer. The signals are wired once, in connectState(), which runs from
 * setDependencies() or else from the constructor's zero-delay timer. The rows are computed from
 * the counts of the three result models, so those have to be filled first.
 */
#include "screens/search/search_screen_state.h"

#include "app/content_opener.h"
#include "providers/app_provider.h"
#include "screens/search/person_photos.h"
#include "services/database_service.h"

#include <QSet>

#include <algorithm>

SearchScreenState::SearchScreenState(QObject *parent)
    : QObject(parent)
    , m_rows(new SearchRowsModel(this))
    , m_live(new ChannelListModel(this))
    , m_movies(new ChannelListModel(this))
    , m_series(new ChannelListModel(this))
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    // Reads m_text when the timer fires, so the latest text becomes the query.
    connect(&m_debounce, &QTimer::timeout, this, [this] { state().setSearchQuery(m_text); });
    // QML never hands in dependencies: it gets the process-wide ones once the object is set up.
    QTimer::singleShot(0, this, &SearchScreenState::connectState);
}

// Leaving the screen drops a pending keystroke.
SearchScreenState::~SearchScreenState() = default;

// Has to be called before the event loop runs the constructor's timer, which would connect the
// process-wide objects. The timer still fires afterwards, but connectState() then returns at once.
void SearchScreenState::setDependencies(AppState *state, DatabaseService *store, PersonPhotos *photos)
{
    Q_ASSERT(!m_connected);
    m_state = state;
    m_store = store;
    m_photos = photos;
    connectState();
}

AppState &SearchScreenState::state() const
{
    return m_state ? *m_state : AppState::instance();
}

DatabaseService &SearchScreenState::store() const
{
    return m_store ? *m_store : DatabaseService::instance();
}

PersonPhotos &SearchScreenState::photos() const
{
    return m_photos ? *m_photos : PersonPhotos::instance();
}

const SearchFilters &SearchScreenState::filters() const
{
    return state().searchFilters();
}

void SearchScreenState::connectState()
{
    if (m_connected)
        return;
    m_connected = true;
    AppState &s = state();
    // The text survives leaving and re-entering the screen.
    m_text = s.searchQuery();
    emit textChanged();
    // The setters below do not emit these signals themselves; a change made elsewhere in the
    // shared state reaches the screen the same way.
    connect(&s, &AppState::searchQueryProviderChanged, this, [this] {
        emit queryChanged();
        updatePerson();
    });
    connect(&s, &AppState::searchFiltersProviderChanged, this, [this] {
        emit filtersChanged();
        emit categoriesChanged();
        updatePerson();
    });
    connect(&s, &AppState::searchResultsProviderChanged, this, &SearchScreenState::applyResults);
    // nothingFound depends on building but is announced by resultsChanged, so both signals are
    // needed.
    connect(s.searchIndexProvider(), &SearchIndexBuilder::buildingChanged, this, [this] {
        emit buildingChanged();
        emit resultsChanged();
    });
    connect(s.searchIndexProvider(), &SearchIndexBuilder::indexChanged, this, &SearchScreenState::updatePerson);
    connect(s.channelsProvider(), &ChannelsNotifier::stateChanged, this, &SearchScreenState::categoriesChanged);
    connect(&photos(), &PersonPhotos::photoReady, this, &SearchScreenState::photoReady);
    // Bindings may have been read before the connection, so everything is announced once, and
    // results already in the shared state are shown.
    emit queryChanged();
    emit filtersChanged();
    emit buildingChanged();
    applyResults();
    updatePerson();
}

QString SearchScreenState::query() const
{
    return state().searchQuery();
}

const QList<SearchScreenState::YearRange> &SearchScreenState::yearRanges()
{
    // The position in this list is the row number that yearRow() returns and setYearRow() takes.
    // Both ends are inclusive, so the last entry reaches up to 1989.
    static const QList<YearRange> ranges{
        {std::nullopt, std::nullopt}, {2024, std::nullopt}, {2020, 2023}, {2010, 2019}, {2000, 2009}, {1990, 1999},
        {std::nullopt, 1989}};
    return ranges;
}

// Compares both ends exactly; a range that is not in the menu shows as row 0, all years.
int SearchScreenState::yearRow() const
{
    const SearchFilters &f = filters();
    const auto &ranges = yearRanges();
    for (int i = 0; i < ranges.size(); ++i) {
        if (ranges[i].min == f.minYear && ranges[i].max == f.maxYear)
            return i;
    }
    return 0;
}

bool SearchScreenState::building() const
{
    return m_connected && state().searchIndexProvider()->building();
}

bool SearchScreenState::idle() const
{
    return query().trimmed().isEmpty() && !filters().listing();
}

bool SearchScreenState::nothingFound() const
{
    return !idle() && !building() && m_live->count() + m_movies->count() + m_series->count() == 0;
}

void SearchScreenState::setColumns(int columns)
{
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    emit columnsChanged();
    // Only the poster lines change: 18 posters take 3 rows at 6 columns and 5 rows at 4, while the
    // result models stay as they are.
    applyRows();
}

QString SearchScreenState::shortcutRole() const
{
    return filters().field == SearchField::Director ? QStringLiteral("Yönetmen") : QStringLiteral("Oyuncu");
}

// --- editing ------------------------------------------------------------------------------------

void SearchScreenState::search(const QString &text, bool now)
{
    // Each call ends the running pause. Keystrokes at 0 and 200 ms give one query at about 550 ms,
    // and with `now` no older timer can fire afterwards.
    m_debounce.stop();
    if (text != m_text) {
        m_text = text;
        emit textChanged();
    }
    if (now)
        state().setSearchQuery(text);
    else
        m_debounce.start();
}

void SearchScreenState::clear()
{
    search(QString(), true);
}

void SearchScreenState::setFilters(const SearchFilters &filters)
{
    state().setSearchFilters(filters);
}

void SearchScreenState::setType(int type)
{
    SearchFilters f = filters();
    // Out-of-range numbers go to the nearest end, so -1 selects the first type.
    f.type = static_cast<SearchType>(std::clamp(type, 0, int(SearchType::Series)));
    // Group titles are collected per type, so the old choice may not exist in the new list.
    f.category.reset();
    setFilters(f);
}

void SearchScreenState::setSort(int sort)
{
    SearchFilters f = filters();
    f.sort = static_cast<SearchSort>(std::clamp(sort, 0, int(SearchSort::Rating)));
    setFilters(f);
}

void SearchScreenState::setField(int field)
{
    SearchFilters f = filters();
    f.field = static_cast<SearchField>(std::clamp(field, 0, int(SearchField::Genre)));
    setFilters(f);
}

void SearchScreenState::setCategory(const QVariant &category)
{
    SearchFilters f = filters();
    if (!category.isValid() || category.isNull() || category.toString().isEmpty())
        f.category.reset();
    else
        f.category = category.toString();
    setFilters(f);
}

void SearchScreenState::setYearRow(int row)
{
    const auto &ranges = yearRanges();
    // An unknown row is ignored here, not clamped, and leaves the filters untouched.
    if (row < 0 || row >= ranges.size())
        return;
    SearchFilters f = filters();
    f.minYear = ranges[row].min;
    f.maxYear = ranges[row].max;
    setFilters(f);
}

QStringList SearchScreenState::categories()
{
    return categoriesFor(filters().type);
}

QStringList SearchScreenState::categoriesFor(SearchType type)
{
    if (type == SearchType::All)
        return {};
    const ChannelList &base = state().channelsProvider()->data();
    // One result is cached, for the last list and type. Asking for another type replaces it, and a
    // new channel list makes it stale.
    if (base == m_categoriesBase && type == m_categoriesType)
        return m_categories;
    m_categoriesBase = base;
    m_categoriesType = type;
    m_categories.clear();
    if (base) {
        // Stream types count from 0 without an entry for all, so type 1 matches stream type 0.
        const int wanted = int(type) - 1;
        QSet<QString> seen;
        for (const Channel &c : *base) {
            if (c.streamType != wanted || !c.groupTitle || c.groupTitle->isEmpty() || seen.contains(*c.groupTitle))
                continue;
            seen.insert(*c.groupTitle);
            m_categories.append(*c.groupTitle);
        }
        // Plain QString order, which compares character codes and not by locale.
        std::sort(m_categories.begin(), m_categories.end());
    }
    return m_categories;
}

void SearchScreenState::openLive(int item)
{
    if (item < 0 || item >= m_live->count())
        return;
    ContentOpener::instance().play(m_live->at(item), m_live);
}

// --- results ------------------------------------------------------------------------------------

void SearchScreenState::applyResults()
{
    // All three models are reset before applyRows(), which reads their counts, and before the
    // signal that makes QML reread nothingFound.
    const SearchResults &r = state().searchResults();
    m_live->reset(r.base, r.live);
    m_movies->reset(r.base, r.movies);
    m_series->reset(r.base, r.series);
    applyRows();
    emit resultsChanged();
}

void SearchScreenState::applyRows()
{
    // The caps hold only while all types are mixed; a single type lists everything it found.
    const bool all = filters().type == SearchType::All;
    m_rows->setRows(SearchRowsModel::layout(m_live->count(), m_movies->count(), m_series->count(), all ? kLiveCap : -1,
                                            all ? kPosterCap : -1, m_columns));
}

// Decides between the person card, the shortcut and neither. A card needs 4 characters, a ready
// index and a match; the shortcut needs 3 characters, the cast or director field and no card. With
// the cast field, a 3-letter query gives the shortcut, and a fourth letter can turn it into a
// card.
void SearchScreenState::updatePerson()
{
    const QString trimmed = query().trimmed();
    const SearchField field = filters().field;
    const SearchIndex::Ptr index = state().searchIndex();
    std::optional<PersonMatch> person;
    // An index that is empty or being rebuilt offers nobody.
    const bool indexReady = !state().searchIndexProvider()->building() && index->size() > 0;
    if (field != SearchField::Genre && trimmed.size() >= 4 && indexReady) {
        // The same query over the same index gives the same person: ask once.
        if (trimmed != m_personQuery || index != m_personIndex) {
            // A miss is remembered as well, so a query without a match is not searched again on
            // every signal.
            m_personFound = index->findPerson(trimmed, store().vodPeople());
            m_personQuery = trimmed;
            m_personIndex = index;
        }
        person = m_personFound;
    }
    const bool shortcut =
        !person && (field == SearchField::Cast || field == SearchField::Director) && trimmed.size() >= 3;
    // This runs on query, filter and index signals alike; without a difference nothing is emitted
    // and no photo is requested.
    const bool changed = person != m_person || shortcut != m_shortcut;
    m_person = person;
    m_shortcut = shortcut;
    if (changed) {
        // Without a person the photo becomes empty, so the previous portrait does not stay behind.
        const QString photo = m_person ? photos().photoFor(m_person->name) : QString();
        if (photo != m_personPhoto) {
            m_personPhoto = photo;
            emit personPhotoChanged();
        }
        // The answer arrives later through photoReady(), which compares it with the m_person set
        // above.
        if (m_person && photo.isEmpty())
            photos().request(m_person->name, m_person->director);
        emit personChanged();
    }
}

void SearchScreenState::photoReady(const QString &name, const QString &photo)
{
    // The photo cache outlives the screen and answers may come late, so a photo for somebody no
    // longer offered is dropped.
    if (!m_person || m_person->name != name || photo == m_personPhoto)
        return;
    m_personPhoto = photo;
    emit personPhotoChanged();
}
