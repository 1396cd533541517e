/*
 * Builds an in-memory index over a channel list and answers text searches and person lookups from
 * it. gather copies the needed strings out of the channels, prepare folds and ranks them, on a
 * worker thread except in buildNow, and assemble joins the outcome with the list. A row number
 * means the same channel in the list, in the columns and in the results. Each text column is one
 * long byte string with a newline after every entry, so a search scans it in one pass and maps the
 * hit offset back to a row. The builder publishes only its newest run.
 */
#include "services/search_index.h"

#include "services/text_folding.h"
#include "utils/detached.h"
#include "utils/log.h"
#include "utils/worker.h"

#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

using Column = SearchIndex::Prepared::Column;

// Offset of needle in hay at or after from, or npos. glibc's memmem is much faster than a
// byte loop over a megabyte of titles.
std::size_t findBytes(std::string_view hay, std::string_view needle, std::size_t from)
{
    // The second test subtracts because from is known to be within hay by then, so it cannot wrap,
    // while from + needle.size() could.
    if (from > hay.size() || needle.size() > hay.size() - from)
        return std::string_view::npos;
#if defined(__GLIBC__)
    const void *at = memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
    return at ? static_cast<std::size_t>(static_cast<const char *>(at) - hay.data()) : std::string_view::npos;
#else
    return hay.find(needle, from);
#endif
}

bool contains(std::string_view hay, std::string_view needle)
{
    return findBytes(hay, needle, 0) != std::string_view::npos;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool isWordEdge(char c)
{
    return c == ' ' || c == '\n';
}

// " " + text + " " holds " " + word + " ": word stands whole in text (word has no edge blanks).
bool holdsWords(std::string_view text, std::string_view words)
{
    std::size_t from = 0;
    while (true) {
        const std::size_t at = findBytes(text, words, from);
        if (at == std::string_view::npos)
            return false;
        // The ends of the text count as blanks: "lee" is found in "bruce lee" but not in "leeds".
        const bool left = at == 0 || text[at - 1] == ' ';
        const bool right = at + words.size() == text.size() || text[at + words.size()] == ' ';
        if (left && right)
            return true;
        // Goes on one byte after the hit, not behind it, since hits can overlap. For "a a" in "ba
        // a a" the hit at 1 fails on its left side and the one at 3 succeeds.
        from = at + 1;
    }
}

// The folded texts are ASCII by construction (a-z, 0-9 and single blanks).
QByteArray asciiOf(const QString &folded)
{
    return folded.toLatin1();
}

void appendEntry(Column &column, const QString &folded)
{
    // The start is taken before the text is appended. The newline keeps a match from running into
    // the next entry, as a folded query holds none. Offsets are 32-bit, so a column must stay
    // below 4 GiB.
    column.starts.push_back(static_cast<quint32>(column.text.size()));
    column.text.append(asciiOf(folded));
    column.text.append('\n');
}

void finish(Column &column)
{
    // A closing start gives the last entry an end too: "ab" and "c" become "ab\nc\n" with the
    // starts 0, 3 and 5. Call this once, after the last appendEntry, because readers rely on
    // starts[row + 1].
    column.starts.push_back(static_cast<quint32>(column.text.size()));
    column.text.squeeze();
}

QString joined(const QString &a, const QString &b)
{
    if (b.isEmpty())
        return a;
    return a + QLatin1Char(' ') + b;
}

QString metadata(const Channel &c, QStringView key)
{
    return c.extraHeaders ? c.extraHeaders->value(key) : QString();
}

// The stored value is "cast|director[|…]"; a value without "|" is both parts whole.
QString castPart(const QString &stored)
{
    const qsizetype bar = stored.indexOf(QLatin1Char('|'));
    return bar < 0 ? stored : stored.left(bar);
}

QString directorPart(const QString &stored)
{
    const qsizetype bar = stored.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return stored;
    // In "a|b|c" the bars are at 1 and 3, so mid(2, 1) gives "b"; what follows a second bar is
    // dropped.
    const qsizetype next = stored.indexOf(QLatin1Char('|'), bar + 1);
    return next < 0 ? stored.mid(bar + 1) : stored.mid(bar + 1, next - bar - 1);
}

double parseDecimal(const QString &text)
{
    bool ok = false;
    // The C locale reads "7.5" alike under any system language. Text that does not parse gives 0,
    // and so does nan, which would break the ordering the rating sort needs.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

qint64 parseInteger(const QString &text)
{
    // Text that is no whole number, or one too large for 64 bits, gives 0 and so sorts behind
    // every positive value under Newest.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

bool isJsWordChar(QChar c)
{
    // The same set as \w in a JavaScript regular expression. An accented letter is not in it and
    // counts as an edge, so firstYear finds 1999 in "é1999".
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// The returned views point into q, so the bytes behind q must outlive them. Runs of blanks give no
// empty tokens.
std::vector<std::string_view> splitTokens(std::string_view q)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < q.size()) {
        std::size_t end = q.find(' ', start);
        if (end == std::string_view::npos)
            end = q.size();
        if (end > start)
            out.push_back(q.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Index of the entry that holds byte offset `at`, searching from entry `from` on.
qsizetype entryAt(const Column &column, std::size_t at, qsizetype from)
{
    // Finds the first start beyond the offset; the entry before it holds the byte. With the starts
    // 0, 3 and 5, offset 3 finds the 5 at index 2 and gives entry 1. from must not lie past the
    // entry sought, which callers ensure by scanning forward.
    const auto it = std::upper_bound(column.starts.begin() + from, column.starts.end(), static_cast<quint32>(at));
    return static_cast<qsizetype>(it - column.starts.begin()) - 1;
}

} // namespace

// Finds the first year from 1930 to 2049 that stands alone as a word, or gives 0. In "2024-05-01"
// the dash is an edge, so 2024 is found; "S2024" and "1080p" give 0, since a letter touches the
// digits.
int firstYear(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype p = 0; p + 4 <= n; ++p) {
        if (p > 0 && isJsWordChar(text[p - 1]))
            continue;
        if (p + 4 < n && isJsWordChar(text[p + 4]))
            continue;
        const char16_t a = text[p].unicode(), b = text[p + 1].unicode(), c = text[p + 2].unicode(),
                       d = text[p + 3].unicode();
        const auto digit = [](char16_t u) { return u >= u'0' && u <= u'9'; };
        if (!digit(c) || !digit(d))
            continue;
        int year = 0;
        if (a == u'1' && b == u'9' && c >= u'3')
            year = 1900 + (c - u'0') * 10 + (d - u'0');
        else if (a == u'2' && b == u'0' && c <= u'4')
            year = 2000 + (c - u'0') * 10 + (d - u'0');
        if (year)
            return year;
    }
    return 0;
}

QVariant SearchFilters::categoryValue() const
{
    // A variant holding nullptr reaches QML as null, where an invalid one would arrive as
    // undefined.
    return category ? QVariant(*category) : QVariant::fromValue(nullptr);
}

QVariant SearchFilters::minYearValue() const
{
    return minYear ? QVariant(*minYear) : QVariant::fromValue(nullptr);
}

QVariant SearchFilters::maxYearValue() const
{
    return maxYear ? QVariant(*maxYear) : QVariant::fromValue(nullptr);
}

QList<Channel> SearchResults::channels(const QList<qsizetype> &rows) const
{
    QList<Channel> out;
    out.reserve(rows.size());
    for (const qsizetype row : rows)
        out.append(at(row));
    return out;
}

// --- building -----------------------------------------------------------------------------------

SearchIndex::Ptr SearchIndex::empty()
{
    // One shared instance for the whole process. SearchIndexBuilder::rebuild compares pointers
    // with it to tell whether there is anything to clear.
    static const Ptr none = [] {
        auto index = std::shared_ptr<SearchIndex>(new SearchIndex());
        index->m_items = std::make_shared<const QList<Channel>>();
        // Even without entries the columns need their closing start, so that starts is never
        // empty.
        for (Column *c : {&index->m_data.titles, &index->m_data.casts, &index->m_data.directors, &index->m_data.genres})
            finish(*c);
        return Ptr(std::move(index));
    }();
    return none;
}

// Copies just the strings that prepare needs, so that prepare can run on another thread without
// reading the channels.
SearchIndex::Raw SearchIndex::gather(const QList<Channel> &channels, const People &vodPeople)
{
    Raw raw;
    raw.reserve(static_cast<std::size_t>(channels.size()));
    const bool havePeople = !vodPeople.isEmpty();
    for (const Channel &c : channels) {
        RawItem &r = raw.emplace_back();
        r.title = c.displayName;
        r.name = c.name;
        if (havePeople) {
            // The extra people are looked up by channel id, so rows that share an id get the same
            // text.
            const auto stored = vodPeople.constFind(c.id);
            if (stored != vodPeople.cend() && !stored->isEmpty()) {
                r.castExtra = castPart(*stored);
                r.directorExtra = directorPart(*stored);
            }
        }
        if (!c.extraHeaders)
            continue;
        // One pass over the headers replaces a lookup for each key; keys not named here are
        // ignored.
        for (const auto &[key, value] : c.extraHeaders->entries()) {
            if (key == u"cast")
                r.cast = value;
            else if (key == u"director")
                r.director = value;
            else if (key == u"genre")
                r.genre = value;
            else if (key == u"releaseDate")
                r.date = value;
            else if (key == u"rating")
                r.rating = value;
            else if (key == u"added")
                r.added = value;
        }
    }
    return raw;
}

// Works on its argument alone and uses no member, which is what lets build and the builder call it
// on a worker thread.
SearchIndex::Prepared SearchIndex::prepare(Raw raw)
{
    Prepared out;
    const qsizetype n = static_cast<qsizetype>(raw.size());
    for (Column *c : {&out.titles, &out.casts, &out.directors, &out.genres}) {
        c->starts.reserve(n + 1);
        // Only a starting guess: the text grows past it when needed, and finish gives spare room
        // back.
        c->text.reserve(n * 16);
    }
    out.years.reserve(n);
    out.ratings.reserve(n);
    out.addedAt.reserve(n);
    out.cleanTitles.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const RawItem &r = raw[static_cast<std::size_t>(i)];
        appendEntry(out.titles, normalizeForSearch(r.title));
        // The metadata text, one blank, then the stored part: folding joins them with one blank.
        appendEntry(out.casts, normalizeForSearch(joined(r.cast, r.castExtra)));
        appendEntry(out.directors, normalizeForSearch(joined(r.director, r.directorExtra)));
        appendEntry(out.genres, normalizeForSearch(r.genre));
        // The date first, so that a year in the name serves only when the date has none (a year
        // never spans the "|" that would join them).
        int year = firstYear(r.date);
        if (year == 0)
            year = firstYear(r.name);
        out.years.push_back(year);
        out.ratings.push_back(r.rating.isEmpty() ? 0.0 : parseDecimal(r.rating));
        out.addedAt.push_back(r.added.isEmpty() ? 0 : parseInteger(r.added));
        out.cleanTitles.append(::cleanTitle(r.title));
    }
    for (Column *c : {&out.titles, &out.casts, &out.directors, &out.genres})
        finish(*c);

    // Title order once, so that sorting a result compares integers, never texts.
    std::vector<quint32> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0u);
    // Equal titles fall back to the row number. That makes the order total, so each row has a rank
    // of its own and a rank leads back to exactly one row.
    std::sort(order.begin(), order.end(), [&out](quint32 a, quint32 b) {
        const int c = out.titles.at(a).compare(out.titles.at(b));
        return c != 0 ? c < 0 : a < b;
    });
    out.titleRank.resize(static_cast<std::size_t>(n));
    // titleRank and rowByRank are inverses: if row 7 sorts third, titleRank[7] is 2 and
    // rowByRank[2] is 7.
    for (std::size_t r = 0; r < order.size(); ++r)
        out.titleRank[order[r]] = static_cast<quint32>(r);
    out.rowByRank = std::move(order);
    return out;
}

SearchIndex::Ptr SearchIndex::assemble(ChannelList channels, Prepared prepared)
{
    if (!channels || channels->isEmpty())
        return empty();
    auto index = std::shared_ptr<SearchIndex>(new SearchIndex());
    index->m_size = channels->size();
    index->m_streamTypes.reserve(static_cast<std::size_t>(index->m_size));
    // Clamped before the cast so that a large value is not wrapped into a small one: 257 becomes
    // 100, where a bare cast to qint8 would give 1.
    for (const Channel &c : *channels)
        index->m_streamTypes.push_back(static_cast<qint8>(std::clamp(c.streamType, -1, 100)));
    // The size and the loop above read through channels, so the move has to come after them.
    index->m_items = std::move(channels);
    index->m_data = std::move(prepared);
    // Tested in debug builds only. prepared must stem from the same list in the same order, or
    // rows would point at the wrong channels.
    Q_ASSERT(index->m_data.years.size() == static_cast<std::size_t>(index->m_size));
    return index;
}

QCoro::Task<SearchIndex::Ptr> SearchIndex::build(ChannelList channels, People vodPeople)
{
    if (!channels || channels->isEmpty())
        co_return empty();
    // gather runs before the co_await, so the worker gets strings of its own and does not touch
    // channels.
    Raw raw = gather(*channels, vodPeople);
    Prepared prepared = co_await worker::run([raw = std::move(raw)]() mutable { return prepare(std::move(raw)); });
    co_return assemble(std::move(channels), std::move(prepared));
}

// Does the work of build in one blocking call on the caller's thread.
SearchIndex::Ptr SearchIndex::buildNow(ChannelList channels, const People &vodPeople)
{
    if (!channels || channels->isEmpty())
        return empty();
    return assemble(channels, prepare(gather(*channels, vodPeople)));
}

// --- search -------------------------------------------------------------------------------------

int SearchIndex::score(qsizetype i, std::string_view q, const std::vector<std::string_view> &tokens,
                       SearchField field) const
{
    // Lower is better and -1 is no match. For the query "star wars", the title "star wars" scores
    // 0, "star wars 2" scores 1, "the star wars" scores 2 and "wars of star" scores 3.
    if (field == SearchField::Title) {
        const std::string_view t = title(i);
        for (const std::string_view token : tokens) {
            if (!contains(t, token))
                return -1;
        }
        if (t == q)
            return 0;
        if (startsWith(t, q))
            return 1;
        // front() needs at least one token; search calls score only when it has one. "star of
        // wars" gets its 2 here.
        if (startsWith(t, tokens.front()))
            return 2;
        // A blank followed by q.
        std::size_t from = 0;
        while (true) {
            const std::size_t at = findBytes(t, q, from);
            if (at == std::string_view::npos)
                return 3;
            if (at > 0 && t[at - 1] == ' ')
                return 2;
            // A hit inside a word does not count, but a later one may: "ar" in "star art" is found
            // at 2 and then, behind a blank, at 5.
            from = at + 1;
        }
    }
    const std::string_view p = field == SearchField::Cast       ? cast(i)
                               : field == SearchField::Director ? director(i)
                                                                : genre(i);
    if (p.empty())
        return -1;
    // These fields score only 0 or 2: 0 when the query stands as whole words in a row, 2 when each
    // token occurs somewhere, even inside a word. For "tom hanks", the text "hanks tom" scores 2.
    if (holdsWords(p, q))
        return 0;
    for (const std::string_view token : tokens) {
        if (!contains(p, token))
            return -1;
    }
    return 2;
}

SearchResults SearchIndex::search(const QString &query, const SearchFilters &filters) const
{
    SearchResults results;
    // The results hold row numbers, which mean something only together with this list, so they
    // share it.
    results.base = m_items;
    const QByteArray folded = asciiOf(normalizeForSearch(query));
    // q, the tokens and the driver below are views into folded, which must live until the search
    // is done.
    const std::string_view q(folded.constData(), static_cast<std::size_t>(folded.size()));
    const std::vector<std::string_view> tokens = splitTokens(q);
    // A query that folds to nothing gives no rows unless filters.listing() holds; then the rows
    // that pass the filters are listed.
    if (tokens.empty() && !filters.listing())
        return results;

    // The filter enum runs one ahead of the stream types, hence the minus one; -1 stands for no
    // restriction.
    const int wantedType = filters.type == SearchType::All ? -1 : static_cast<int>(filters.type) - 1;
    const auto passes = [&](qsizetype i) {
        if (wantedType >= 0 && m_streamTypes[i] != wantedType)
            return false;
        if (filters.category && (*m_items)[i].groupTitle != filters.category)
            return false;
        // A year of 0 is unknown and passes both bounds; such rows are moved to the back after
        // sorting.
        const int y = m_data.years[i];
        if (y != 0 && filters.minYear && y < *filters.minYear)
            return false;
        if (y != 0 && filters.maxYear && y > *filters.maxYear)
            return false;
        return true;
    };

    std::vector<qsizetype> kept;
    std::vector<quint8> scores; // by row, only read for kept rows
    if (tokens.empty()) {
        for (qsizetype i = 0; i < m_size; ++i) {
            if (passes(i))
                kept.push_back(i);
        }
    } else {
        scores.assign(static_cast<std::size_t>(m_size), 0);
        // Candidates come from the longest word (the rarest, as a rule) found in the whole
        // column at once; the other words and the score are checked per candidate.
        const Column &column = filters.field == SearchField::Title      ? m_data.titles
                               : filters.field == SearchField::Cast     ? m_data.casts
                               : filters.field == SearchField::Director ? m_data.directors
                                                                        : m_data.genres;
        // A matching row has to hold every token, so scanning for just one of them loses none. Of
        // several equally long tokens the first is taken.
        const std::string_view driver =
            *std::max_element(tokens.begin(), tokens.end(), [](auto a, auto b) { return a.size() < b.size(); });
        const std::string_view text(column.text.constData(), static_cast<std::size_t>(column.text.size()));
        std::size_t from = 0;
        qsizetype entry = 0;
        while (true) {
            const std::size_t at = findBytes(text, driver, from);
            if (at == std::string_view::npos)
                break;
            entry = entryAt(column, at, entry);
            // Jumps to the next entry, so a row is scored once however often the word occurs in
            // it, and kept stays in row order. After the last row this is the end of the text, and
            // the next findBytes gives npos.
            from = column.starts[entry + 1];
            if (!passes(entry))
                continue;
            const int s = score(entry, q, tokens, filters.field);
            if (s < 0)
                continue;
            scores[entry] = static_cast<quint8>(s);
            kept.push_back(entry);
        }
    }

    sortRows(kept, scores, filters.sort);
    if (filters.minYear || filters.maxYear) {
        // The partition is stable, so rows with a known year and those without each keep the order
        // just sorted.
        std::stable_partition(kept.begin(), kept.end(), [this](qsizetype i) { return m_data.years[i] != 0; });
    }
    // Rows are dealt out in sorted order, which leaves each of the three lists sorted. A type that
    // is neither live nor movie goes to the series.
    for (const qsizetype i : kept) {
        switch (m_streamTypes[i]) {
        case StreamType::Live:
            results.live.append(i);
            break;
        case StreamType::Movie:
            results.movies.append(i);
            break;
        default:
            results.series.append(i);
            break;
        }
    }
    return results;
}

void SearchIndex::sortRows(std::vector<qsizetype> &rows, const std::vector<quint8> &scores, SearchSort sort) const
{
    const auto &rank = m_data.titleRank;
    switch (sort) {
    case SearchSort::Relevance: {
        // One integer per row: the score above the title rank.
        std::vector<quint64> keys;
        keys.reserve(rows.size());
        for (const qsizetype i : rows) {
            // Without query words scores is empty; all rows then share score 0 and come out by
            // title.
            const quint64 s = scores.empty() ? 0 : scores[i];
            // Score 2 with rank 5 gives 2 * 2^32 + 5, which is above every key of score 1; within
            // one score the rank decides.
            keys.push_back((s << 32) | rank[i]);
        }
        // Ranks are unique, so no two keys are equal and a sort that is not stable still gives one
        // fixed order.
        std::sort(keys.begin(), keys.end());
        // The rank gives the row back.
        for (std::size_t k = 0; k < keys.size(); ++k)
            rows[k] = m_data.rowByRank[static_cast<std::size_t>(keys[k] & 0xffffffffu)];
        return;
    }
    case SearchSort::Az:
        std::sort(rows.begin(), rows.end(), [&rank](qsizetype a, qsizetype b) { return rank[a] < rank[b]; });
        return;
    case SearchSort::Newest:
        // Stable, here and in the two cases below, so that rows with equal values keep the list
        // order in which search collected them.
        std::stable_sort(rows.begin(), rows.end(),
                         [this](qsizetype a, qsizetype b) { return m_data.addedAt[a] > m_data.addedAt[b]; });
        return;
    case SearchSort::Year:
        std::stable_sort(rows.begin(), rows.end(),
                         [this](qsizetype a, qsizetype b) { return m_data.years[a] > m_data.years[b]; });
        return;
    case SearchSort::Rating:
        std::stable_sort(rows.begin(), rows.end(),
                         [this](qsizetype a, qsizetype b) { return m_data.ratings[a] > m_data.ratings[b]; });
        return;
    }
}

// --- people -------------------------------------------------------------------------------------

const QHash<QString, QList<qsizetype>> &SearchIndex::titleMap() const
{
    // Filled on first use, and only once even when several threads ask together. The reference
    // stays good as long as the index lives.
    std::call_once(m_titleMapOnce, [this] {
        for (qsizetype i = 0; i < m_size; ++i) {
            // Live rows are left out, so a film credit can never lead to a live channel. Several
            // rows may share one clean title, hence a list for each key.
            if (m_streamTypes[i] == StreamType::Live || m_data.cleanTitles[i].isEmpty())
                continue;
            m_titleMap[m_data.cleanTitles[i]].append(i);
        }
    });
    return m_titleMap;
}

const QHash<QString, QList<qsizetype>> &SearchIndex::rowsById() const
{
    // An id can occur in several rows, so each key holds all of them in ascending order.
    std::call_once(m_idMapOnce, [this] {
        for (qsizetype i = 0; i < m_size; ++i) {
            if (m_streamTypes[i] != StreamType::Live)
                m_rowsById[(*m_items)[i].id].append(i);
        }
    });
    return m_rowsById;
}

// Gathers rows from the indexed cast and director texts, from names that run from one into the
// other, from vodPeople and from credits. These sources overlap, and taken keeps a row from being
// added twice. Live rows are left out of each source.
QList<qsizetype> SearchIndex::byPersonRows(const QString &name, const QList<PersonCredit> &credits,
                                           const People &vodPeople) const
{
    const QByteArray folded = asciiOf(normalizeForSearch(name));
    if (folded.isEmpty() || m_size == 0)
        return {};
    const std::string_view n(folded.constData(), static_cast<std::size_t>(folded.size()));
    std::vector<bool> taken(static_cast<std::size_t>(m_size), false);
    QList<qsizetype> rows;
    const auto add = [&](qsizetype i) {
        if (!taken[i]) {
            taken[i] = true;
            rows.append(i);
        }
    };

    // " " + cast + " " + director + " " holds " " + n + " ": a whole-word hit in either text, or
    // one that runs from the end of the cast into the start of the director text.
    for (const Column *column : {&m_data.casts, &m_data.directors}) {
        const std::string_view text(column->text.constData(), static_cast<std::size_t>(column->text.size()));
        std::size_t from = 0;
        qsizetype entry = 0;
        while (true) {
            const std::size_t at = findBytes(text, n, from);
            if (at == std::string_view::npos)
                break;
            // One byte on and not to the next entry, because a hit inside a longer word can be
            // followed by a whole one in the same entry.
            from = at + 1;
            if (at > 0 && !isWordEdge(text[at - 1]))
                continue;
            if (!isWordEdge(text[at + n.size()])) // every entry ends with '\n'
                continue;
            entry = entryAt(*column, at, entry);
            if (m_streamTypes[entry] != StreamType::Live)
                add(entry);
        }
    }
    // Tries every place where the name can be cut: "anna maria lee" gives "anna" with "maria lee",
    // then "anna maria" with "lee". The head must end the cast entry, hence the test for a
    // newline, and the tail must begin the director entry of the same row.
    for (std::size_t blank = n.find(' '); blank != std::string_view::npos; blank = n.find(' ', blank + 1)) {
        const std::string_view head = n.substr(0, blank);
        const std::string_view tail = n.substr(blank + 1);
        const Column &casts = m_data.casts;
        const std::string_view text(casts.text.constData(), static_cast<std::size_t>(casts.text.size()));
        std::size_t from = 0;
        qsizetype entry = 0;
        while (true) {
            const std::size_t at = findBytes(text, head, from);
            if (at == std::string_view::npos)
                break;
            from = at + 1;
            if ((at > 0 && !isWordEdge(text[at - 1])) || text[at + head.size()] != '\n')
                continue;
            entry = entryAt(casts, at, entry);
            const std::string_view d = director(entry);
            // The tail has to end at a word edge: for "lee" the director text "lee ang" passes and
            // "leeds" does not.
            if (m_streamTypes[entry] != StreamType::Live && startsWith(d, tail) &&
                (d.size() == tail.size() || d[tail.size()] == ' '))
                add(entry);
        }
    }

    // The columns hold only the people given to gather; the map passed here can differ from that
    // one, so it is searched as well.
    if (!vodPeople.isEmpty()) {
        const auto &byId = rowsById();
        for (auto it = vodPeople.cbegin(); it != vodPeople.cend(); ++it) {
            const auto rowsOfId = byId.constFind(it.key());
            if (rowsOfId == byId.cend())
                continue;
            const QByteArray entry = asciiOf(normalizeForSearch(it.value()));
            if (!holdsWords(std::string_view(entry.constData(), static_cast<std::size_t>(entry.size())), n))
                continue;
            for (const qsizetype i : *rowsOfId)
                add(i);
        }
    }

    if (!credits.isEmpty()) {
        const auto &map = titleMap();
        for (const PersonCredit &credit : credits) {
            const int wanted = credit.isTv ? StreamType::Series : StreamType::Movie;
            QStringList keys;
            for (const QString &t : {credit.title, credit.original}) {
                const QString clean = ::cleanTitle(t);
                // A clean title of fewer than two characters is not looked up, and when title and
                // original clean to the same text it is looked up once.
                if (clean.size() >= 2 && !keys.contains(clean))
                    keys.append(clean);
            }
            for (const QString &key : std::as_const(keys)) {
                const auto found = map.constFind(key);
                if (found == map.cend())
                    continue;
                for (const qsizetype i : *found) {
                    if (m_streamTypes[i] != wanted)
                        continue;
                    const int y = m_data.years[i];
                    // One year of difference is accepted: a credit of 1999 matches a row of 2000
                    // but not one of 2001. An unknown year on either side excludes nothing.
                    if (credit.year != 0 && y != 0 && std::abs(credit.year - y) > 1)
                        continue;
                    add(i);
                }
            }
        }
    }

    // Newest first, with unknown years last. Title ranks are unique, so the result does not depend
    // on which source found a row first.
    std::sort(rows.begin(), rows.end(), [this](qsizetype a, qsizetype b) {
        if (m_data.years[a] != m_data.years[b])
            return m_data.years[a] > m_data.years[b];
        return m_data.titleRank[a] < m_data.titleRank[b];
    });
    return rows;
}

QList<Channel> SearchIndex::byPerson(const QString &name, const QList<PersonCredit> &credits,
                                     const People &vodPeople) const
{
    QList<Channel> out;
    const QList<qsizetype> rows = byPersonRows(name, credits, vodPeople);
    out.reserve(rows.size());
    for (const qsizetype i : rows)
        out.append((*m_items)[i]);
    return out;
}

// Guesses which person the query is the beginning of. Two cursors walk the cast and director
// columns in row order, the names of each row they stop at are counted as written, and the most
// frequent one wins. The walk ends after kPersonHitLimit rows, so the counts cover only the first
// matching rows of the list.
std::optional<PersonMatch> SearchIndex::findPerson(const QString &query, const People &vodPeople) const
{
    const QString qText = normalizeForSearch(query);
    if (qText.size() < 4 || m_size == 0)
        return std::nullopt;
    const QByteArray qBytes = asciiOf(qText);
    const std::string_view q(qBytes.constData(), static_cast<std::size_t>(qBytes.size()));

    // Next row at or after `row` whose column entry has a word starting with q, or m_size.
    struct Cursor
    {
        const Column &column;
        std::size_t from = 0;
        qsizetype entry = 0;
    };
    const auto next = [&](Cursor &c, qsizetype row) -> qsizetype {
        const std::string_view text(c.column.text.constData(), static_cast<std::size_t>(c.column.text.size()));
        // A cursor moves only forward, which also keeps its entry a valid starting point for
        // entryAt.
        c.from = std::max<std::size_t>(c.from, c.column.starts[row]);
        while (true) {
            const std::size_t at = findBytes(text, q, c.from);
            // m_size is larger than any row, so std::min picks the other cursor once this one has
            // run out.
            if (at == std::string_view::npos) {
                c.from = text.size();
                return m_size;
            }
            // Only the left edge is tested, so a name typed in part is found as well: "tom h"
            // leads to "tom hanks".
            if (at == 0 || isWordEdge(text[at - 1])) {
                c.entry = entryAt(c.column, at, c.entry);
                c.from = c.column.starts[c.entry];
                return c.entry;
            }
            c.from = at + 1;
        }
    };

    QStringList names; // as written, in order of first count
    QHash<QString, QPair<int, bool>> tally;
    // The folded columns have lost their commas, so the single names are taken from the original
    // texts again.
    const auto take = [&](const QString &text, bool director) {
        static const QRegularExpression separators(QStringLiteral("[,;/]"));
        for (const QString &piece : text.split(separators)) {
            const QString name = piece.trimmed();
            const QString folded = normalizeForSearch(name);
            if (folded.isEmpty())
                continue;
            // For "hank", "Tom Hanks" is counted and "Meg Ryan" from the same row is not. A column
            // hit that spans two neighbouring names counts neither of them.
            if (!(folded.startsWith(qText) || folded.contains(QLatin1Char(' ') + qText)))
                continue;
            auto it = tally.find(name);
            // Names are counted by their exact spelling, so "Tom Hanks" and "TOM HANKS" are
            // tallied apart. The director flag stays as it was at the first sighting.
            if (it == tally.end()) {
                names.append(name);
                it = tally.insert(name, {0, director});
            }
            ++it->first;
        }
    };

    Cursor castCursor{m_data.casts};
    Cursor directorCursor{m_data.directors};
    qsizetype castRow = next(castCursor, 0);
    qsizetype directorRow = next(directorCursor, 0);
    int hits = 0;
    while (hits < kPersonHitLimit) {
        // Takes the nearer of the two rows. A row that matches in both columns is one hit, but
        // both of its texts are read.
        const qsizetype row = std::min(castRow, directorRow);
        if (row >= m_size)
            break;
        ++hits;
        const Channel &c = (*m_items)[row];
        const QString stored = vodPeople.value(c.id);
        if (row == castRow)
            take(metadata(c, u"cast") + QLatin1Char(',') + (stored.isEmpty() ? QString() : castPart(stored)), false);
        if (row == directorRow) {
            const QStringList parts = stored.split(QLatin1Char('|'));
            take(metadata(c, u"director") + QLatin1Char(',') + (parts.size() >= 2 ? parts[1] : QString()), true);
        }
        // Only a cursor that stood on this row moves on; the other keeps its pending row for a
        // later round.
        if (row == castRow)
            castRow = row + 1 < m_size ? next(castCursor, row + 1) : m_size;
        if (row == directorRow)
            directorRow = row + 1 < m_size ? next(directorCursor, row + 1) : m_size;
    }

    std::optional<PersonMatch> best;
    for (const QString &name : std::as_const(names)) {
        const auto &[count, director] = tally.value(name);
        // Only a higher count replaces the best, so among equals the name seen first wins. Walking
        // names instead of the hash keeps this the same from run to run.
        if (!best || count > best->count)
            best = PersonMatch{name, count, director};
    }
    return best;
}

// --- builder ------------------------------------------------------------------------------------

SearchIndexBuilder::SearchIndexBuilder(QObject *parent)
    : QObject(parent)
    , m_index(SearchIndex::empty())
{}

void SearchIndexBuilder::rebuild(ChannelList channels, SearchIndex::People vodPeople)
{
    // Even a call with no channels takes a new number, so a run still under way finds itself
    // outdated and its result is dropped.
    const quint64 generation = ++m_generation;
    if (!channels || channels->isEmpty()) {
        setBuilding(false);
        // When the index is the shared empty one already, there is nothing to clear and no signal
        // goes out.
        if (m_index != SearchIndex::empty()) {
            m_index = SearchIndex::empty();
            emit indexChanged();
        }
        return;
    }
    setBuilding(true);
    runDetached(run(generation, std::move(channels), std::move(vodPeople)), lcState(), "search index");
}

QCoro::Task<void> SearchIndexBuilder::run(quint64 generation, ChannelList channels, SearchIndex::People vodPeople)
{
    // The builder can be destroyed while the worker runs. The pointer is null then, so no member
    // may be touched after the co_await until it has been tested.
    QPointer<SearchIndexBuilder> self(this);
    SearchIndex::Raw raw = SearchIndex::gather(*channels, vodPeople);
    // raw holds all that is needed from the map, so this copy is released before the long wait.
    vodPeople = {};
    // The function is copied into the lambda, so the worker does not reach into this object.
    PrepareFn prepare = m_prepare ? m_prepare : PrepareFn(&SearchIndex::prepare);
    SearchIndex::Prepared prepared =
        co_await worker::run([prepare, raw = std::move(raw)]() mutable { return prepare(std::move(raw)); });
    if (!self)
        co_return;
    // Counts outdated runs as well, since it comes before the generation test.
    ++m_finished;
    // The building flag is left alone here, because the newer call to rebuild has already set it.
    if (generation != m_generation)
        co_return; // a newer catalogue is being indexed
    // The new index is in place before either signal goes out, so a slot that reads it gets the
    // new one.
    m_index = SearchIndex::assemble(std::move(channels), std::move(prepared));
    setBuilding(false);
    emit indexChanged();
}

void SearchIndexBuilder::setBuilding(bool on)
{
    // A second rebuild during a running one changes nothing here, so listeners see one start and
    // one end.
    if (on == m_building)
        return;
    m_building = on;
    emit buildingChanged();
}
