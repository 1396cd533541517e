/*
 * Turns the JSON replies of an Xtream service into channel lists, a category map and episodes
 * grouped by season. A Document parses the bytes and owns the parsed tree. For the three channel
 * lists, mapList walks the root array, collect drops each object's known members into one reused
 * Fields, and a lambda builds a Channel from it through a Mapper. The Mapper lives for one list
 * and holds the address prefix, the string tables and a scratch buffer, so text views have to be
 * turned into a QString before the next one is requested. Malformed JSON throws a UserError, while
 * a list reply whose root is not an array gives an empty result.
 */
#include "services/xtream_lists.h"

#include "utils/json_text.h"
#include "utils/user_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <simdjson.h>

#include <array>
#include <bitset>
#include <climits>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace xtream {

namespace {

// The DOM API picks the fastest kernel for the running CPU at run time (see channel.cpp).
namespace dom = simdjson::dom;

// The members the mappers read; each object is walked once and its members dropped into slots.
enum Slot : std::size_t {
    StreamId,
    SeriesId,
    Name,
    StreamIcon,
    Cover,
    CategoryId,
    EpgChannelId,
    TvArchive,
    TvArchiveDuration,
    ContainerExtension,
    Plot,
    Cast,
    Director,
    Genre,
    Rating,
    ReleaseDate,
    Year,
    Added,
    LastModified,
    // Has to stay last: it sizes kSlotNames and both containers in Fields.
    SlotCount
};

// Indexed by Slot, so the order must match the enum exactly. A name left out still compiles: the
// later names shift and the final entry becomes an empty string, which would match an empty key.
constexpr std::array<std::string_view, SlotCount> kSlotNames = {"stream_id",
                                                                "series_id",
                                                                "name",
                                                                "stream_icon",
                                                                "cover",
                                                                "category_id",
                                                                "epg_channel_id",
                                                                "tv_archive",
                                                                "tv_archive_duration",
                                                                "container_extension",
                                                                "plot",
                                                                "cast",
                                                                "director",
                                                                "genre",
                                                                "rating",
                                                                "releaseDate",
                                                                "year",
                                                                "added",
                                                                "last_modified"};

// The slots of one list entry. The elements refer to the parsed tree, so they are usable only
// while its Document exists.
struct Fields
{
    // Not cleared between objects: a slot whose present bit is off may still hold the previous
    // object's element, so check has() before reading it.
    std::array<dom::element, SlotCount> value;
    std::bitset<SlotCount> present;

    // Null counts as absent: both have the empty text form.
    [[nodiscard]] bool has(Slot s) const { return present[s] && !value[s].is_null(); }
};

// Refills f from one object. Keys without a slot are ignored, and clearing the present bits is
// what keeps the previous entry's values from leaking into this one. A later null also overrides:
// {"name":"A","name":null} ends up as having no name.
void collect(dom::object obj, Fields &f)
{
    f.present.reset();
    for (dom::key_value_pair kv : obj) {
        const std::string_view key = kv.key;
        for (std::size_t s = 0; s < SlotCount; ++s) {
            if (kSlotNames[s].size() == key.size() && kSlotNames[s] == key) {
                f.value[s] = kv.value; // a later duplicate wins, as in a decoded map
                f.present.set(s);
                break;
            }
        }
    }
}

bool isAscii(std::string_view s)
{
    for (const char c : s) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // the comparison would never be true.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// ASCII bytes mean the same in Latin-1 and UTF-8, so pure ASCII text can skip the UTF-8 decoder
// with an identical result.
QString toQString(std::string_view s)
{
    if (s.empty())
        return {};
    if (isAscii(s))
        return QLatin1StringView(s.data(), static_cast<qsizetype>(s.size()));
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void appendUtf8(QString &out, std::string_view s)
{
    if (isAscii(s))
        out.append(QLatin1StringView(s.data(), static_cast<qsizetype>(s.size())));
    else
        out.append(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
}

// Keys for Mapper::metadata, which addresses them by position; the index must be 0 to 6, as the
// lookup is unchecked.
const QString &metaKey(int i)
{
    static const std::array<QString, 7> keys = {
        QStringLiteral("plot"),   QStringLiteral("cast"),        QStringLiteral("director"), QStringLiteral("genre"),
        QStringLiteral("rating"), QStringLiteral("releaseDate"), QStringLiteral("added")};
    return keys[static_cast<size_t>(i)];
}

// UTF-8 text -> shared QString, looked up by string_view without building a key.
struct ViewHash
{
    using is_transparent = void;
    // A stored std::string converts to a view here, so a key and a view with the same bytes hash
    // alike, which the lookup depends on.
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using StringTable = std::unordered_map<std::string, QString, ViewHash, std::equal_to<>>;

// One list's mapping: reads text forms, shares repeated values, looks up category names.
class Mapper
{
public:
    // Builds the part of the address that every entry of the list has in common,
    // base/kind/username/password/, and copies the category names into a table that can be
    // searched with UTF-8 views.
    Mapper(const CategoryMap &categories, const Account &account, const QString &kind)
        : m_prefix(account.base + QLatin1Char('/') + kind + QLatin1Char('/') + account.username + QLatin1Char('/') +
                   account.password + QLatin1Char('/'))
    {
        for (auto it = categories.cbegin(); it != categories.cend(); ++it)
            m_groups.emplace(it.key().toStdString(), it.value());
    }

    // The text form of a member, empty when it is absent or null. The result may rest on
    // m_scratch, so use or copy it before calling anything else that reads a view.
    std::string_view view(const Fields &f, Slot s)
    {
        if (!f.has(s))
            return {};
        return jsontext::view(f.value[s], m_scratch);
    }

    QString text(const Fields &f, Slot s) { return toQString(view(f, s)); }

    // Absent, null and empty text all become nullopt, so callers can tell "no icon" from an icon
    // without checking for an empty string.
    std::optional<QString> nonEmpty(const Fields &f, Slot s)
    {
        QString t = text(f, s);
        if (t.isEmpty())
            return std::nullopt;
        return t;
    }

    // Values that repeat across a catalogue (ratings, genres, years, extensions): one string each.
    QString shared(const Fields &f, Slot s)
    {
        const std::string_view v = view(f, s);
        if (v.empty())
            return {};
        // The table is keyed by text alone, not by slot, so a genre and a rating with the same
        // text share one QString. Keys are copied into std::string because the view does not
        // outlast this entry.
        auto it = m_interned.find(v);
        if (it == m_interned.end())
            it = m_interned.emplace(std::string(v), toQString(v)).first;
        return it->second;
    }

    // The category name for the member's id; the id itself when the map has none.
    QString group(const Fields &f)
    {
        // An entry without a category looks up the empty id, which finds a name if the category
        // list had an item without an id. An unknown id is added to the table, so it is converted
        // once however many channels carry it.
        const std::string_view id = view(f, CategoryId);
        auto it = m_groups.find(id);
        if (it == m_groups.end())
            it = m_groups.emplace(std::string(id), toQString(id)).first;
        return it->second;
    }

    // The member as an integer when it is one, else its text form parsed, else none.
    std::optional<qint64> integer(const Fields &f, Slot s)
    {
        if (!f.has(s))
            return std::nullopt;
        // value_unsafe skips the error check, so the type has to be tested before each read.
        // Strings, other types and unsigned numbers beyond the qint64 range go on to the text
        // parser, so a quoted "42" takes that path.
        const dom::element &v = f.value[s];
        if (v.type() == dom::element_type::INT64)
            return v.get_int64().value_unsafe();
        if (v.type() == dom::element_type::UINT64) {
            const uint64_t u = v.get_uint64().value_unsafe();
            if (u <= static_cast<uint64_t>(std::numeric_limits<qint64>::max()))
                return static_cast<qint64>(u);
        }
        return jsontext::parseInt(view(f, s));
    }

    // prefix + id as sent + "." + extension
    QString address(const Fields &f, Slot id, const QString &extension)
    {
        // A missing or null id is written as the word null, so a live entry without one ends in
        // null.ts, while id 57 ends in 57.ts.
        const std::string_view sent = f.has(id) ? view(f, id) : std::string_view("null");
        QString url;
        // UTF-8 text has at least as many bytes as UTF-16 has units, so counting bytes reserves
        // enough for the whole address in one allocation.
        url.reserve(m_prefix.size() + static_cast<qsizetype>(sent.size()) + 1 + extension.size());
        url.append(m_prefix);
        appendUtf8(url, sent);
        url.append(QLatin1Char('.'));
        url.append(extension);
        return url;
    }

    // Fills all seven keys, with empty text for what the entry lacks. The caller picks the slot
    // stored under "added": films pass Added, series pass LastModified.
    ExtraHeaders metadata(const Fields &f, Slot added)
    {
        // Year stands in only when releaseDate is absent or null; an empty releaseDate string
        // still counts as present and is kept.
        const Slot release = f.has(ReleaseDate) ? ReleaseDate : Year;
        return ExtraHeaders{{metaKey(0), text(f, Plot)},       {metaKey(1), text(f, Cast)},
                            {metaKey(2), shared(f, Director)}, {metaKey(3), shared(f, Genre)},
                            {metaKey(4), shared(f, Rating)},   {metaKey(5), shared(f, release)},
                            {metaKey(6), text(f, added)}};
    }

private:
    QString m_prefix;
    // Working space for jsontext::view, reused across calls to save allocations.
    std::string m_scratch;
    StringTable m_groups;
    StringTable m_interned;
};

// Parses in place when the buffer already has the padding the parser reads past the end.
struct Document
{
    // Owns the memory behind root and every element or string view taken from it, so the Document
    // must outlive them all.
    dom::parser parser;
    dom::element root;

    explicit Document(const QByteArray &json)
    {
        const char *data = json.constData();
        auto len = static_cast<size_t>(json.size());
        // Skips a UTF-8 byte order mark. The start moves forward by 3 and the length drops by 3,
        // so the end of the data stays put and the padding test below holds for both cases.
        if (len >= 3 && std::string_view(data, 3) == "\xEF\xBB\xBF") {
            data += 3;
            len -= 3;
        }
        const bool padded =
            static_cast<size_t>(json.capacity()) >= static_cast<size_t>(json.size()) + simdjson::SIMDJSON_PADDING;
        // The last argument asks the parser to copy the input into a padded buffer of its own,
        // which is needed when the array's spare capacity is smaller than the padding.
        if (parser.parse(data, len, !padded).get(root) != simdjson::SUCCESS)
            throw UserError(invalidJsonMessage());
    }
};

// Shared loop of the channel lists: calls mapOne once per object in the array, in document order,
// and skips elements that are not objects. The Document is local, so mapOne must return data that
// owns its text.
template <typename MapOne> QList<Channel> mapList(const QByteArray &json, MapOne mapOne)
{
    Document doc(json);
    dom::array arr;
    if (doc.root.get_array().get(arr) != simdjson::SUCCESS)
        return {};
    QList<Channel> out;
    // Only a hint: simdjson caps the size it reports for very large arrays, and skipped elements
    // leave room unused.
    out.reserve(static_cast<qsizetype>(arr.size()));
    Fields f;
    for (dom::element e : arr) {
        dom::object obj;
        if (e.get_object().get(obj) != simdjson::SUCCESS)
            continue;
        collect(obj, f);
        out.append(mapOne(f));
    }
    return out;
}

} // namespace

QString invalidJsonMessage()
{
    return QStringLiteral("Invalid JSON in server response");
}

// Reads category ids and names; null members count as missing. An item without an id is still
// stored, under the empty key, where Mapper::group finds it for channels that have no category.
CategoryMap parseCategories(const QByteArray &json)
{
    Document doc(json);
    CategoryMap out;
    dom::array arr;
    if (doc.root.get_array().get(arr) != simdjson::SUCCESS)
        return out;
    std::string scratch;
    for (dom::element e : arr) {
        dom::object obj;
        if (e.get_object().get(obj) != simdjson::SUCCESS)
            continue;
        QString id;
        QString name;
        for (dom::key_value_pair kv : obj) {
            if (kv.value.is_null())
                continue;
            // Both members share one scratch buffer, which works because each view becomes a
            // QString before the next is read.
            if (kv.key == "category_id")
                id = toQString(jsontext::view(kv.value, scratch));
            else if (kv.key == "category_name")
                name = toQString(jsontext::view(kv.value, scratch));
        }
        out.insert(id, name);
    }
    return out;
}

QList<Channel> parseLive(const QByteArray &json, const CategoryMap &categories, const Account &account)
{
    Mapper m(categories, account, QStringLiteral("live"));
    static const QString ts = QStringLiteral("ts");
    return mapList(json, [&m](const Fields &f) {
        // Each argument returns a string that owns its text, so the shared scratch buffer is free
        // again whichever order the compiler evaluates them in.
        Channel c(m.text(f, StreamId), m.text(f, Name), m.address(f, StreamId, ts), m.nonEmpty(f, StreamIcon));
        c.groupTitle = m.group(f);
        c.epgChannelId = m.nonEmpty(f, EpgChannelId);
        // Compares the text form, so the number 1 and the string "1" both switch catch-up on.
        c.hasCatchup = m.view(f, TvArchive) == "1";
        c.streamType = StreamType::Live;
        c.streamId = m.integer(f, StreamId);
        // How many days the archive reaches, when the server says (see Channel::fromM3uEntry).
        if (c.hasCatchup) {
            // Only 1 to 3650 days are recorded: 7 is stored as "7", while 0, 4000 or unreadable
            // text leaves the header out and catch-up still on.
            if (const auto days = m.integer(f, TvArchiveDuration); days && *days > 0 && *days <= 3650)
                c.extraHeaders = ExtraHeaders{{QStringLiteral("catchupDays"), QString::number(*days)}};
        }
        return c;
    });
}

QList<Channel> parseVod(const QByteArray &json, const CategoryMap &categories, const Account &account)
{
    Mapper m(categories, account, QStringLiteral("movie"));
    static const QString mp4 = QStringLiteral("mp4");
    static const QString vodPrefix = QStringLiteral("vod_");
    return mapList(json, [&m](const Fields &f) {
        QString ext = m.shared(f, ContainerExtension);
        // Covers an extension that is absent, null or empty; the same value then goes into both
        // the address and containerExtension.
        if (ext.isEmpty())
            ext = mp4;
        // The prefix keeps film 57 ("vod_57") distinct from series 57 ("series_57"); streamId
        // below carries the bare number.
        QString id = vodPrefix;
        appendUtf8(id, f.has(StreamId) ? m.view(f, StreamId) : std::string_view("null"));
        Channel c(std::move(id), m.text(f, Name), m.address(f, StreamId, ext), m.nonEmpty(f, StreamIcon));
        c.groupTitle = m.group(f);
        c.streamType = StreamType::Movie;
        c.streamId = m.integer(f, StreamId);
        c.containerExtension = ext;
        c.extraHeaders = m.metadata(f, Added);
        return c;
    });
}

QList<Channel> parseSeries(const QByteArray &json, const CategoryMap &categories, const Account &account)
{
    Mapper m(categories, account, QStringLiteral("series"));
    static const QString seriesPrefix = QStringLiteral("series_");
    return mapList(json, [&m](const Fields &f) {
        QString id = seriesPrefix;
        appendUtf8(id, f.has(SeriesId) ? m.view(f, SeriesId) : std::string_view("null"));
        // A series is never played itself; its episodes come from get_series_info.
        Channel c(std::move(id), m.text(f, Name), QString(), m.nonEmpty(f, Cover));
        c.groupTitle = m.group(f);
        c.streamType = StreamType::Series;
        c.streamId = m.integer(f, SeriesId);
        c.extraHeaders = m.metadata(f, LastModified);
        return c;
    });
}

// Groups episodes by season number. A root that is not an object, or episodes that are absent or
// null, gives an empty map; episodes or a season of the wrong JSON type throws instead.
QMap<int, QList<SeriesEpisode>> parseSeriesInfo(const QByteArray &json, const Account &account)
{
    const Document doc(json);
    QMap<int, QList<SeriesEpisode>> out;
    dom::object root;
    dom::element episodes;
    if (doc.root.get_object().get(root) != simdjson::SUCCESS || root["episodes"].get(episodes) != simdjson::SUCCESS ||
        episodes.is_null())
        return out;
    dom::object seasons;
    if (episodes.get_object().get(seasons) != simdjson::SUCCESS)
        throw UserError(QStringLiteral("Unexpected series information"));
    // Seasons in document order: a later member with the same number replaces an earlier one.
    for (dom::key_value_pair season : seasons) {
        dom::array items;
        if (season.value.get_array().get(items) != simdjson::SUCCESS)
            throw UserError(QStringLiteral("Unexpected series information"));
        // One series is small: its episodes go through QJsonObject, the record's own input.
        const QJsonArray array = QJsonDocument::fromJson(QByteArray::fromStdString(simdjson::minify(items))).array();
        QList<SeriesEpisode> list;
        for (const QJsonValue e : array) {
            // Items that are not objects are skipped without failing the season.
            if (e.isObject())
                list.append(SeriesEpisode::fromXtream(e.toObject(), account.base, account.username, account.password));
        }
        const auto number = jsontext::parseInt(season.key);
        // The range is checked before narrowing to int. A key that is no number or does not fit an
        // int is filed as season 1, so "2" gives 2 and "extras" gives 1, replacing a season 1 read
        // earlier.
        out.insert(number && *number >= INT_MIN && *number <= INT_MAX ? static_cast<int>(*number) : 1, list);
    }
    return out;
}

} // namespace xtream
