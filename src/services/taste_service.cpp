/*
 * Learns what the user likes from the movies and series they open and ranks the catalogue by it.
 * Both sides go through the same steps: raw collects a channel's texts and features turns them
 * into folded words, keys, a decade and a title that can be compared exactly. record keeps these
 * features as JSON events in the store, newest first. recommend reads the events, or derives some
 * from the watch history when there are none, then extracts the features of the unwatched titles
 * and calls rank on a worker. The keyword helpers expect text folded by normalizeForSearch with a
 * space at both ends, and rank's random part comes from the seed alone.
 */
#include "services/taste_service.h"

#include "services/database_service.h"
#include "services/store_keys.h"
#include "services/text_folding.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/log.h"
#include "utils/worker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

// ASCII only, so an accented or Turkish letter next to a number counts as a boundary for
// catalogueYear.
bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

// Returns the first four digits that stand alone and lie in 1930 to 2049, or 0 if there are none.
// In "1080p 2019" the p rules out 1080, and 2019 is returned.
int catalogueYear(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 4 <= n; ++i) {
        if (i > 0 && isWordChar(text[i - 1]))
            continue;
        if (!isDigit(text[i]) || !isDigit(text[i + 1]) || !isDigit(text[i + 2]) || !isDigit(text[i + 3]))
            continue;
        if (i + 4 < n && isWordChar(text[i + 4]))
            continue;
        const int year = (text[i].unicode() - u'0') * 1000 + (text[i + 1].unicode() - u'0') * 100 +
                         (text[i + 2].unicode() - u'0') * 10 + (text[i + 3].unicode() - u'0');
        // A number out of range does not end the search: "1917 (2019)" passes over 1917 and gives
        // 2019.
        if (year >= 1930 && year <= 2049)
            return year;
    }
    return 0;
}

// --- keyword tables ---------------------------------------------------------------------------

namespace {

// One keyword entry: `key` goes into the features, `words` are the forms that name it in a text.
// The words are compared exactly with folded text, so they must be written in folded form
// ("cocuk", "savas") or they never match.
struct Keyed
{
    QString key;
    QStringList words;
};

// The position of an entry is its bit in KeywordMatcher and sets the order of genreKeys. The keys
// are also saved in the taste events, so after renaming one, events stored under the old key no
// longer match a candidate.
const QList<Keyed> &genreTable()
{
    static const QList<Keyed> table{
        {QStringLiteral("aksiyon"), {QStringLiteral("aksiyon"), QStringLiteral("action")}},
        {QStringLiteral("komedi"), {QStringLiteral("komedi"), QStringLiteral("comedy")}},
        {QStringLiteral("dram"), {QStringLiteral("dram"), QStringLiteral("drama")}},
        {QStringLiteral("korku"), {QStringLiteral("korku"), QStringLiteral("horror")}},
        {QStringLiteral("gerilim"), {QStringLiteral("gerilim"), QStringLiteral("thriller")}},
        {QStringLiteral("bilimkurgu"),
         {QStringLiteral("bilim kurgu"), QStringLiteral("bilimkurgu"), QStringLiteral("science fiction"),
          QStringLiteral("sci fi"), QStringLiteral("scifi")}},
        {QStringLiteral("romantik"),
         {QStringLiteral("romantik"), QStringLiteral("romance"), QStringLiteral("romantic"), QStringLiteral("ask")}},
        {QStringLiteral("animasyon"),
         {QStringLiteral("animasyon"), QStringLiteral("animation"), QStringLiteral("cizgi film"),
          QStringLiteral("anime")}},
        {QStringLiteral("aile"),
         {QStringLiteral("aile"), QStringLiteral("family"), QStringLiteral("cocuk"), QStringLiteral("kids")}},
        {QStringLiteral("suc"), {QStringLiteral("suc"), QStringLiteral("crime"), QStringLiteral("polisiye")}},
        {QStringLiteral("macera"), {QStringLiteral("macera"), QStringLiteral("adventure")}},
        {QStringLiteral("fantastik"), {QStringLiteral("fantastik"), QStringLiteral("fantasy")}},
        {QStringLiteral("savas"), {QStringLiteral("savas"), QStringLiteral("war")}},
        {QStringLiteral("tarih"),
         {QStringLiteral("tarih"), QStringLiteral("tarihi"), QStringLiteral("history"), QStringLiteral("historical")}},
        {QStringLiteral("belgesel"), {QStringLiteral("belgesel"), QStringLiteral("documentary")}},
    };
    return table;
}

// The order is a priority, since langKey returns the first entry found: a text with both "yerli"
// and "dublaj" gives "dub".
const QList<Keyed> &langTable()
{
    static const QList<Keyed> table{
        {QStringLiteral("dub"),
         {QStringLiteral("dublaj"), QStringLiteral("dublajli"), QStringLiteral("turkce dublaj"),
          QStringLiteral("tr dublaj")}},
        {QStringLiteral("sub"),
         {QStringLiteral("altyazi"), QStringLiteral("altyazili"), QStringLiteral("sub"), QStringLiteral("subtitle"),
          QStringLiteral("subbed")}},
        {QStringLiteral("local"),
         {QStringLiteral("yerli"), QStringLiteral("turk"), QStringLiteral("turkiye"), QStringLiteral("turkish")}},
    };
    return table;
}

// Group-title words that features leaves out of the categories. If they were kept, two groups that
// share no more than "film" or "hd" would count as the same taste.
const QSet<QString> &categoryStopWords()
{
    static const QSet<QString> words{
        QStringLiteral("film"),   QStringLiteral("filmler"), QStringLiteral("filmleri"), QStringLiteral("filmi"),
        QStringLiteral("dizi"),   QStringLiteral("diziler"), QStringLiteral("dizileri"), QStringLiteral("movie"),
        QStringLiteral("movies"), QStringLiteral("series"),  QStringLiteral("vod"),      QStringLiteral("tr"),
        QStringLiteral("en"),     QStringLiteral("hd"),      QStringLiteral("fhd"),      QStringLiteral("uhd"),
        QStringLiteral("4k"),     QStringLiteral("sd"),      QStringLiteral("yeni"),     QStringLiteral("new"),
        QStringLiteral("tum"),    QStringLiteral("all"),     QStringLiteral("ve"),       QStringLiteral("and"),
    };
    return words;
}

// The size test keeps this to bare years: "2023" is one, while "1080" is out of catalogueYear's
// range and stays an ordinary word.
bool isYearToken(const QString &word)
{
    return word.size() == 4 && catalogueYear(word) != 0;
}

// Lenient on stored data: a value that is no array gives an empty list, and elements that are not
// strings are dropped.
QStringList stringsOf(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue v : value.toArray()) {
        if (v.isString())
            out.append(v.toString());
    }
    return out;
}

QJsonArray arrayOf(const QStringList &list)
{
    QJsonArray out;
    for (const QString &s : list)
        out.append(s);
    return out;
}

qint64 integerOf(const QJsonValue &value, qint64 fallback)
{
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    // Must come before the clamp, which lets NaN through, and casting NaN to an integer is
    // undefined. The clamp then keeps the cast in range; fractions are cut off, so 2.7 gives 2.
    if (!std::isfinite(d))
        return fallback;
    // Far beyond any time stamp or count: held inside the integer range.
    return static_cast<qint64>(std::clamp(d, -9.0e15, 9.0e15));
}

// The one random source of a ranking: 53 bits of each 64-bit draw make a uniform value in
// [0, 1), the same on every standard library.
class Draw
{
public:
    explicit Draw(quint64 seed)
        : m_engine(seed)
    {}
    // The shift leaves 53 bits, as many as a double holds exactly, so the largest result is (2^53
    // - 1) / 2^53, still below 1. Every call moves the engine on, so the number and order of calls
    // are part of a ranking's result.
    double operator()() { return static_cast<double>(m_engine() >> 11) * 0x1.0p-53; }

private:
    std::mt19937_64 m_engine;
};

// NaN would break the ordering that the sorts in rank rely on. Any score that is not finite
// becomes the lowest and sorts last.
double finiteOrLowest(double score)
{
    return std::isfinite(score) ? score : -std::numeric_limits<double>::infinity();
}

struct HistoryItem
{
    QString id;
    qint64 ts = 0;
    bool hasTs = false;
    QString name;
};

// Stands in for recorded events when there are none: looks up watched entries in the catalogue and
// gives each one found a count of 1. kHistoryLooked limits the entries examined, not the events
// found, so entries without a match use up the limit too.
QList<TasteService::Event> eventsFromHistory(const QList<Channel> &channels, const QList<HistoryItem> &history,
                                             qint64 now)
{
    QHash<QString, qsizetype> byId;
    QHash<QString, qsizetype> seriesByName;
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const Channel &c = channels[i];
        if (c.streamType != StreamType::Movie && c.streamType != StreamType::Series)
            continue;
        byId.insert(c.id, i);
        if (c.streamType == StreamType::Series)
            seriesByName.insert(c.displayName, i);
    }
    QList<TasteService::Event> out;
    for (qsizetype i = 0; i < history.size() && i < TasteService::kHistoryLooked; ++i) {
        const HistoryItem &h = history[i];
        qsizetype at = byId.value(h.id, -1);
        // An id that is not in the catalogue may still belong to a series, whose name is the part
        // before " · ": "Show · S01E02" is looked up as "Show". Without the separator the whole
        // name is tried.
        if (at < 0) {
            const qsizetype cut = h.name.indexOf(QStringLiteral(" · "));
            at = seriesByName.value(cut < 0 ? h.name : h.name.left(cut), -1);
        }
        if (at < 0)
            continue;
        TasteService::Event e;
        e.features = TasteService::features(TasteService::raw(channels[at]));
        // An entry without a time stamp counts as watched now and so gets full weight in rank; a
        // future one is held at now.
        e.ts = h.hasTs ? std::min(h.ts, now) : now;
        e.count = 1;
        out.append(std::move(e));
    }
    return out;
}

} // namespace

// The spaces around each word make it match whole words: "war" is found in " war drama " but not
// in " warrior ". The text needs its own padding, or its first and last words would be missed.
bool hasWord(const QString &paddedFolded, const QStringList &words)
{
    for (const QString &w : words) {
        if (paddedFolded.contains(QLatin1Char(' ') + w + QLatin1Char(' ')))
            return true;
    }
    return false;
}

QStringList genreWords(const QString &key)
{
    for (const Keyed &g : genreTable()) {
        if (g.key == key)
            return g.words;
    }
    return {};
}

QStringList languageWords(const QString &key)
{
    for (const Keyed &l : langTable()) {
        if (l.key == key)
            return l.words;
    }
    return {};
}

namespace {

// Finds which entries of a keyword table a padded, folded text names, in one pass over its words:
// a single word is looked up among the table's sorted single words, a phrase of several words is
// searched for as before. The same answer as looking for every padded word in turn, without a
// scan of the text per word (every title of the catalogue comes through here).
class KeywordMatcher
{
public:
    explicit KeywordMatcher(const QList<Keyed> &table)
    {
        // Each entry owns one bit of a quint32, so a table holds at most 32 entries.
        Q_ASSERT(table.size() <= 32);
        for (qsizetype i = 0; i < table.size(); ++i) {
            m_keys.append(table[i].key);
            for (const QString &w : table[i].words) {
                if (w.contains(QLatin1Char(' ')))
                    m_phrases.append({QLatin1Char(' ') + w + QLatin1Char(' '), 1u << i});
                else
                    m_words.append({w, 1u << i});
            }
        }
        // match finds words by binary search, which needs this order. Equal words from different
        // entries end up side by side, and their mutual order does not matter because their bits
        // are combined.
        std::sort(m_words.begin(), m_words.end(), [](const Entry &a, const Entry &b) { return a.text < b.text; });
    }

    // One bit per table entry, in table order.
    [[nodiscard]] quint32 match(const QString &paddedFolded) const
    {
        quint32 found = 0;
        const QStringView text(paddedFolded);
        qsizetype from = 0;
        // Cuts the text at spaces; the padding and double spaces give empty pieces, which are
        // skipped. With the genre table " aksiyon komedi " sets bits 0 and 1, so the result is 3.
        while (from < text.size()) {
            qsizetype end = text.indexOf(QLatin1Char(' '), from);
            if (end < 0)
                end = text.size();
            const QStringView word = text.mid(from, end - from);
            from = end + 1;
            if (word.isEmpty())
                continue;
            auto it = std::lower_bound(m_words.cbegin(), m_words.cend(), word,
                                       [](const Entry &e, QStringView w) { return QStringView(e.text) < w; });
            // Walks the whole run of equal words, so a word listed under several entries sets the
            // bit of each.
            for (; it != m_words.cend() && QStringView(it->text) == word; ++it)
                found |= it->bits;
        }
        // Phrases hold spaces and cannot turn up among the single words, so they are searched for
        // in the full text, unless their entry has already been found.
        for (const Entry &p : m_phrases) {
            if (!(found & p.bits) && paddedFolded.contains(p.text))
                found |= p.bits;
        }
        return found;
    }

    [[nodiscard]] const QString &key(int index) const { return m_keys[index]; }
    [[nodiscard]] qsizetype size() const { return m_keys.size(); }

private:
    // `text` is the bare word in m_words but is padded with spaces in m_phrases; `bits` has the
    // one bit of the table entry it came from.
    struct Entry
    {
        QString text;
        quint32 bits = 0;
    };
    QStringList m_keys;
    QList<Entry> m_words;
    QList<Entry> m_phrases;
};

} // namespace

QStringList genreKeys(const QString &paddedFolded)
{
    // Built on the first call and then only read. features runs on several pool threads at once;
    // the language makes the first construction of a local static thread-safe, and match changes
    // nothing.
    static const KeywordMatcher matcher(genreTable());
    const quint32 found = matcher.match(paddedFolded);
    QStringList out;
    for (int i = 0; i < matcher.size(); ++i) {
        if (found & (1u << i))
            out.append(matcher.key(i));
    }
    return out;
}

std::optional<QString> langKey(const QString &paddedFolded)
{
    static const KeywordMatcher matcher(langTable());
    const quint32 found = matcher.match(paddedFolded);
    // Lowest bit first, so the table order decides when a text names several entries.
    for (int i = 0; i < matcher.size(); ++i) {
        if (found & (1u << i))
            return matcher.key(i);
    }
    return std::nullopt;
}

// --- features ---------------------------------------------------------------------------------

TasteService::Raw TasteService::raw(const Channel &channel, const QHash<QString, QString> &info)
{
    // The record's metadata in one pass (every title of the catalogue comes through here).
    std::optional<QString> genre, releaseDate, cast, director;
    if (channel.extraHeaders) {
        for (const auto &[key, value] : channel.extraHeaders->entries()) {
            // The first entry of a key counts, as for ExtraHeaders::value.
            std::optional<QString> *slot = key == QLatin1String("genre")         ? &genre
                                           : key == QLatin1String("releaseDate") ? &releaseDate
                                           : key == QLatin1String("cast")        ? &cast
                                           : key == QLatin1String("director")    ? &director
                                                                                 : nullptr;
            if (slot && !*slot)
                *slot = value;
        }
    }
    // A non-empty value in `info` wins over the channel's own metadata; a missing or empty one
    // falls back to it, so a caller may pass an empty director without losing the known one.
    const auto get = [&info](const QString &key, const std::optional<QString> &own) {
        const QString v = info.value(key);
        return v.isEmpty() ? own.value_or(QString()) : v;
    };
    // features reads these by position: 0 kind, 1 genre, 2 group, 3 name, 4 display name, 5
    // release date, 6 cast, 7 director. A change of order here has to be made there too.
    return {QString::number(channel.streamType),
            get(QStringLiteral("genre"), genre),
            channel.groupTitle.value_or(QString()),
            channel.name,
            channel.displayName,
            get(QStringLiteral("releaseDate"), releaseDate),
            get(QStringLiteral("cast"), cast),
            get(QStringLiteral("director"), director)};
}

// Splits a credit text into folded names, so that names from different sources compare equal in
// rank. Pieces shorter than three characters after folding are dropped and do not count towards
// kMaxPeople.
QStringList TasteService::people(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,;/|]"));
    QStringList out;
    for (const QString &piece : text.split(separators)) {
        const QString folded = normalizeForSearch(piece);
        if (folded.size() < 3)
            continue;
        out.append(folded);
        if (out.size() == kMaxPeople)
            break;
    }
    return out;
}

TasteService::Features TasteService::features(const Raw &r)
{
    Features f;
    bool ok = false;
    const int kind = r[0].trimmed().toInt(&ok);
    // A kind that is not a number becomes 1, the same default that eventFromJson uses.
    f.kind = ok ? kind : 1;
    // Genre, group and name are joined with spaces so that words at the seams do not run together,
    // and padded at both ends as genreKeys and langKey require.
    const QString s = QLatin1Char(' ') +
                      normalizeForSearch(QString(r[1] + QLatin1Char(' ') + r[2] + QLatin1Char(' ') + r[3])) +
                      QLatin1Char(' ');
    f.genres = genreKeys(s);
    const QString group = normalizeForSearch(r[2]);
    for (const QString &word : group.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.size() >= 2 && !categoryStopWords().contains(word) && !isYearToken(word))
            f.categories.append(word);
    }
    f.cast = people(r[6]);
    f.directors = people(r[7]);
    // The release date comes first, so its year wins over one in the name. The decade is cut by
    // integer division: 2019 gives 2010, and no year gives 0, which rank takes as unknown.
    const int year = catalogueYear(QString(r[5] + QLatin1Char(' ') + r[3]));
    f.decade = year / 10 * 10;
    f.lang = langKey(s).value_or(QString());
    f.title = cleanTitle(r[4]);
    return f;
}

// --- stored events ----------------------------------------------------------------------------

QList<QJsonObject> TasteService::storedEvents(const DatabaseService &store)
{
    QList<QJsonObject> out;
    const std::optional<QString> text = store.getString(StoreKeys::tasteEvents);
    if (!text)
        return out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return out;
    for (const QJsonValue v : doc.array()) {
        if (v.isObject())
            out.append(v.toObject());
    }
    return out;
}

// Every field has a default and a range, so a damaged event cannot upset the weights: a missing or
// future time stamp becomes `now`, and the count is held within 1 to kMaxCount.
TasteService::Event TasteService::eventFromJson(const QJsonObject &json, qint64 now)
{
    Event e;
    e.features.title = json.value(QLatin1String("t")).toString();
    e.features.kind = static_cast<int>(std::clamp<qint64>(integerOf(json.value(QLatin1String("k")), 1), -1000, 1000));
    e.features.genres = stringsOf(json.value(QLatin1String("g")));
    e.features.categories = stringsOf(json.value(QLatin1String("c")));
    e.features.cast = stringsOf(json.value(QLatin1String("a")));
    e.features.directors = stringsOf(json.value(QLatin1String("d")));
    e.features.decade = static_cast<int>(std::clamp<qint64>(integerOf(json.value(QLatin1String("y")), 0), 0, 9999));
    e.features.lang = json.value(QLatin1String("l")).toString();
    e.ts = std::min(integerOf(json.value(QLatin1String("ts")), now), now);
    e.count = static_cast<int>(std::clamp<qint64>(integerOf(json.value(QLatin1String("n")), 1), 1, kMaxCount));
    return e;
}

// The short keys are the stored format, read by eventFromJson and, for t, k, ts and n, by the
// search in record. All three places must agree.
QJsonObject TasteService::eventToJson(const Features &f, qint64 ts, int count)
{
    return QJsonObject{
        {QStringLiteral("t"), f.title},
        {QStringLiteral("k"), f.kind},
        {QStringLiteral("g"), arrayOf(f.genres)},
        {QStringLiteral("c"), arrayOf(f.categories)},
        {QStringLiteral("a"), arrayOf(f.cast)},
        {QStringLiteral("d"), arrayOf(f.directors)},
        {QStringLiteral("y"), f.decade},
        {QStringLiteral("l"), f.lang},
        {QStringLiteral("ts"), ts},
        {QStringLiteral("n"), count},
    };
}

void TasteService::record(DatabaseService &store, const Channel &channel, const QHash<QString, QString> &info)
{
    if (channel.streamType != StreamType::Movie && channel.streamType != StreamType::Series)
        return;
    const Features f = features(raw(channel, info));
    const qint64 now = Clock::nowMs();
    QList<QJsonObject> events = storedEvents(store);
    qint64 count = 1;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const QJsonObject &old = events[i];
        // Title and kind together identify an event, so a movie and a series of the same title are
        // kept apart.
        if (old.value(QLatin1String("t")).toString() != f.title ||
            integerOf(old.value(QLatin1String("k")), 1) != f.kind)
            continue;
        count = integerOf(old.value(QLatin1String("n")), 1);
        // The time is measured from the last recording, which every call renews. Opening a title
        // again within kRecountAfterMs refreshes its time stamp but leaves the count alone.
        if (now - integerOf(old.value(QLatin1String("ts")), 0) > kRecountAfterMs)
            ++count;
        // `old` refers into the list and dangles after this, so its count and time stamp are read
        // first.
        events.removeAt(i);
        break;
    }
    // The renewed event goes to the front. The list thus stays newest first, and the cut to
    // kMaxEvents drops the titles that were opened longest ago.
    events.prepend(eventToJson(f, now, static_cast<int>(std::clamp<qint64>(count, 1, kMaxCount))));
    if (events.size() > kMaxEvents)
        events.resize(kMaxEvents);
    QJsonArray array;
    for (const QJsonObject &e : events)
        array.append(e);
    runDetached(
        store.setString(StoreKeys::tasteEvents, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))),
        lcStore(), "saving the taste events");
}

// --- recommendations --------------------------------------------------------------------------

QCoro::Task<QList<Channel>> TasteService::recommend(DatabaseService &store, ChannelList channels, quint64 seed)
{
    if (!channels || channels->isEmpty())
        co_return {};
    // One reading of the clock serves the whole ranking, so all ages are measured from the same
    // moment.
    const qint64 now = Clock::nowMs();
    QList<Event> events;
    for (const QJsonObject &json : storedEvents(store))
        events.append(eventFromJson(json, now));
    QList<HistoryItem> history;
    for (const WatchEntry &w : store.watchEntryList()) {
        HistoryItem h;
        h.id = w.id;
        h.ts = w.ts;
        h.hasTs = w.ts != 0;
        if (w.item)
            h.name = w.item->value(QLatin1String("name")).toString();
        history.append(std::move(h));
    }
    const QHash<QString, QString> vodPeople = store.vodPeople();

    // All store reads are done by now: the lambda captures values and does not touch the store
    // from the worker. It is mutable because `events` may be replaced inside.
    auto ranking = worker::run([channels, events, history, vodPeople, now, seed]() mutable {
        const QList<Channel> &all = *channels;
        // The history is a fallback and is not mixed in: a single recorded event is enough to
        // leave it out here. It still serves to exclude watched ids below.
        if (events.isEmpty())
            events = eventsFromHistory(all, history, now);
        if (events.isEmpty())
            return QList<Channel>();
        QSet<QString> watched;
        for (const HistoryItem &h : history)
            watched.insert(h.id);
        // Maps a candidate's index to its place in the catalogue. candidates and ratings run
        // parallel to it, and the indices rank returns are translated back through it at the end.
        QList<qsizetype> positions;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const Channel &c = all[i];
            if ((c.streamType == StreamType::Movie || c.streamType == StreamType::Series) && c.logoUrl &&
                c.logoUrl->startsWith(QLatin1String("http")) && !watched.contains(c.id))
                positions.append(i);
        }
        QList<Features> candidates(positions.size());
        QList<double> ratings(positions.size());
        // The features of a large catalogue in slices on the pool; this thread takes part.
        constexpr qsizetype kSlice = 4096;
        // Holds the start of each slice; the last one may be shorter. 10000 positions give 0, 4096
        // and 8192, the last covering 1808.
        QList<qsizetype> slices;
        for (qsizetype from = 0; from < positions.size(); from += kSlice)
            slices.append(from);
        // Taken once, before the threads start, so any detaching of the lists happens here. The
        // slices do not overlap, so each element has one writer and no lock is needed.
        Features *const featuresOut = candidates.data();
        double *const ratingsOut = ratings.data();
        // Returns after every slice is done, which keeps the captured references valid and lets
        // rank read complete lists.
        QtConcurrent::blockingMap(slices, [&](qsizetype from) {
            for (qsizetype j = from; j < std::min(from + kSlice, positions.size()); ++j) {
                const Channel &c = all[positions[j]];
                QHash<QString, QString> info;
                if (const auto found = vodPeople.constFind(c.id); found != vodPeople.constEnd()) {
                    // The stored text is the cast, a bar, then the directors. Without a bar it is
                    // all cast, and the empty director makes raw fall back to the channel's own.
                    const qsizetype bar = found->indexOf(QLatin1Char('|'));
                    info.insert(QStringLiteral("cast"), bar < 0 ? *found : found->left(bar));
                    info.insert(QStringLiteral("director"), bar < 0 ? QString() : found->mid(bar + 1));
                }
                featuresOut[j] = features(raw(c, info));
                bool ok = false;
                const double rating = c.extraHeaders ? c.extraHeaders->value(u"rating").trimmed().toDouble(&ok) : 0.0;
                ratingsOut[j] = ok && std::isfinite(rating) ? rating : 0.0;
            }
        });
        QList<Channel> out;
        for (const qsizetype p : rank(events, candidates, ratings, now, seed))
            out.append(all[positions[p]]);
        return out;
    });
    co_return co_await std::move(ranking);
}

// Scores the candidates against a profile of the weighted events and returns indices into
// `candidates`, best picks first and at most kPicks. The same arguments give the same picks.
QList<qsizetype> TasteService::rank(const QList<Event> &events, const QList<Features> &candidates,
                                    const QList<double> &ratings, qint64 now, quint64 seed)
{
    QHash<QString, double> genre, category, cast, director, lang;
    QHash<int, double> decade, kind;
    QSet<QString> seen;
    double total = 0;
    for (const Event &e : events) {
        // A time stamp from the future counts as now: weights never grow past the count's.
        const double age = static_cast<double>(now - std::min(e.ts, now)) / 86'400'000.0 / kHalfLifeDays;
        const int count = std::clamp(e.count, 1, kMaxCount);
        // The weight halves every kHalfLifeDays and grows by 0.35 for each repeat: an event one
        // half-life old with count 3 weighs 0.5 * 1.7 = 0.85.
        const double w = std::pow(0.5, age) * (1 + 0.35 * (count - 1));
        const Features &f = e.features;
        // Each genre of an event gets the full weight, while total grows once per event. Divided
        // by total, a key is the share of the weighted events that have it.
        for (const QString &g : f.genres)
            genre[g] += w;
        for (const QString &c : f.categories)
            category[c] += w;
        for (const QString &a : f.cast)
            cast[a] += w;
        for (const QString &d : f.directors)
            director[d] += w;
        if (f.decade > 0)
            decade[f.decade] += w;
        if (!f.lang.isEmpty())
            lang[f.lang] += w;
        kind[f.kind] += w;
        seen.insert(f.title);
        total += w;
    }
    // Guards the divisions below: total is 0 without events, or when the events are so old that
    // their weights underflow.
    if (!(total > 0) || !std::isfinite(total))
        return {};

    Draw r(seed);
    struct Scored
    {
        qsizetype position;
        double score;
        QString categoryKey;
        double second = 0;
    };
    QList<Scored> scored;
    // Uses value(), which gives 0 for an unknown key and, unlike operator[], adds nothing to the
    // profile.
    const auto sum = [](const QHash<QString, double> &profile, const QStringList &keys) {
        double s = 0;
        for (const QString &k : keys)
            s += profile.value(k);
        return s;
    };
    for (qsizetype j = 0; j < candidates.size(); ++j) {
        const Features &c = candidates[j];
        if (c.title.isEmpty() || seen.contains(c.title))
            continue;
        // Several matching keys can add up to more than 1, so the sums are capped. With events of
        // weight 1.0 (dram, suc) and 0.5 (dram), a candidate with both reaches 2.5 / 1.5 = 1.67
        // and is held at 1.5, worth 6 points.
        const double g = std::min(sum(genre, c.genres) / total, 1.5);
        const double cat = std::min(sum(category, c.categories) / total, 1.5);
        const double p = std::min((sum(cast, c.cast) + 1.3 * sum(director, c.directors)) / total, 2.0);
        double score = 4 * g + 2.5 * cat + 3 * p;
        if (c.decade >= 1)
            score += decade.value(c.decade) / total;
        if (!c.lang.isEmpty())
            score += 1.5 * lang.value(c.lang) / total;
        score += kind.value(c.kind) / total;
        const double rating = j < ratings.size() && std::isfinite(ratings[j]) ? ratings[j] : 0.0;
        // Ratings count on a scale of 0 to 10, so 8.0 adds 0.96; a missing one adds nothing.
        score += 1.2 * std::clamp(rating, 0.0, 10.0) / 10;
        // Up to 0.7 points of chance let another seed give another order. One number is drawn per
        // scored candidate, so the result also depends on the order of `candidates`.
        score += 0.7 * r();
        scored.append({j, finiteOrLowest(score), c.categories.join(QLatin1Char(' '))});
    }

    // Stable, so equal scores keep the candidates' order and the result stays repeatable.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });
    // The best kFirstRound get a second draw that can swap close neighbours: 8.5 passes 9.0 when
    // its draw is more than 0.625 higher. Titles further down cannot enter this round.
    QList<Scored> first = scored.mid(0, kFirstRound);
    for (Scored &s : first)
        s.second = finiteOrLowest(s.score + 0.8 * r());
    std::stable_sort(first.begin(), first.end(), [](const Scored &a, const Scored &b) { return a.second > b.second; });

    QList<qsizetype> picks;
    QHash<QString, int> perCategory;
    for (const Scored &s : first) {
        if (picks.size() == kPicks)
            break;
        // The limit applies to the joined category words, so candidates without any share one
        // allowance under the empty key.
        int &n = perCategory[s.categoryKey];
        if (n >= kPerCategory)
            continue;
        ++n;
        picks.append(s.position);
    }
    // If the category limit left places free, they are filled by first-round score without regard
    // to the limit, from all scored candidates. The contains test keeps a title from being picked
    // twice.
    for (const Scored &s : scored) {
        if (picks.size() >= kPicks)
            break;
        if (!picks.contains(s.position))
            picks.append(s.position);
    }
    return picks;
}
