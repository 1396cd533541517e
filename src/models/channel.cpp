/*
 * Turns channel records into JSON and back, and builds them from M3U entries. Reading goes through
 * channelFromObject, for one object (fromJson) as for an array (listFromJson by way of
 * parseArray); writing goes through writeJson in both forms. The small readers copy values out of
 * the parser into Qt strings and report a wrong type as an ArgumentError. A channel that comes
 * without a display name gets one from cleanName. What listToJson puts between records and what
 * middleSeparator searches for must stay in step, because large lists are cut there and parsed on
 * two threads.
 */
#include "models/channel.h"

#include "models/playlist.h"
#include "utils/json_writer.h"
#include "utils/user_error.h"

#include <simdjson.h>

#include <array>
#include <exception>
#include <iterator>
#include <thread>

namespace {

// The DOM API picks the fastest kernel for the running CPU; On-Demand is fixed at compile time
// and falls back to the generic kernel in a portable x86-64 build.
namespace dom = simdjson::dom;

// The metadata keys repeat on every movie; share one string per key instead of allocating.
const QString &internKey(std::string_view key)
{
    // The two arrays are matched by index: a key added to one must go into the other at the same
    // position.
    static const std::array<QString, 8> known = {
        QStringLiteral("plot"),   QStringLiteral("cast"),        QStringLiteral("director"), QStringLiteral("genre"),
        QStringLiteral("rating"), QStringLiteral("releaseDate"), QStringLiteral("added"),    QStringLiteral("duration"),
    };
    static const std::array<std::string_view, 8> names = {"plot",   "cast",        "director", "genre",
                                                          "rating", "releaseDate", "added",    "duration"};
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == key)
            return known[i];
    }
    // Other keys, "catchup" and "catchupDays" among them, share this buffer. The returned
    // reference holds the key only until the next such call on the same thread, so a caller must
    // copy it at once, as ExtraHeaders::insert does. It is thread_local because listFromJson runs
    // two parses at the same time.
    static thread_local QString scratch;
    scratch = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    return scratch;
}

// Leaves by throwing, so callers need no return value after it. A number as id reads: Channel:
// "id" must be a string.
[[noreturn]] void fieldError(std::string_view field, const char *expected)
{
    throw ArgumentError(
        QStringLiteral("Channel: \"%1\" must be %2")
            .arg(QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())), QLatin1String(expected)));
}

// Makes a copy: the view points into the parser's memory, which goes away with the parser.
QString toQString(std::string_view sv)
{
    return QString::fromUtf8(sv.data(), static_cast<qsizetype>(sv.size()));
}

// Null counts as a wrong type here, while an empty string passes.
QString requiredText(dom::element v, std::string_view field)
{
    std::string_view sv;
    if (v.get_string().get(sv) != simdjson::SUCCESS)
        fieldError(field, "a string");
    return toQString(sv);
}

// Null becomes nullopt, but an empty string stays a value, so absent and empty remain distinct.
std::optional<QString> optionalText(dom::element v, std::string_view field)
{
    if (v.is_null())
        return std::nullopt;
    return requiredText(v, field);
}

// Null reads as false. Numbers and texts such as 1 or "true" are not converted but rejected.
bool optionalBool(dom::element v, std::string_view field)
{
    if (v.is_null())
        return false;
    bool b = false;
    if (v.get_bool().get(b) != simdjson::SUCCESS)
        fieldError(field, "a boolean");
    return b;
}

// Numbers with a fraction are truncated towards zero.
std::optional<qint64> optionalInt(dom::element v, std::string_view field)
{
    // The parser keeps whole numbers and fractions as different types, so each has its own getter.
    // The unchecked value_unsafe is valid because the case has already settled the type.
    switch (v.type()) {
    case dom::element_type::NULL_VALUE:
        return std::nullopt;
    case dom::element_type::INT64:
        return v.get_int64().value_unsafe();
    case dom::element_type::UINT64:
        return static_cast<qint64>(v.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE: {
        const double d = v.get_double().value_unsafe();
        // Casting a double outside the range of qint64 is undefined, so the bounds sit just inside
        // it: 1e19 is rejected, while 12.9 becomes 12 and -12.9 becomes -12. The negated form
        // would catch a NaN as well.
        if (!(d > -9.2e18 && d < 9.2e18))
            fieldError(field, "a finite number");
        return static_cast<qint64>(d);
    }
    default:
        fieldError(field, "a number");
    }
}

// Takes the fields in any order, skips unknown keys and lets the later of two equal keys win. The
// flags tell a required field that is missing, which throws after the loop, from one that is
// present but empty, which is accepted.
Channel channelFromObject(dom::object obj)
{
    Channel c;
    bool hasId = false;
    bool hasName = false;
    bool hasUrl = false;
    bool hasDisplay = false;
    for (dom::key_value_pair field : obj) {
        const std::string_view key = field.key;
        const dom::element v = field.value;
        if (key == "id") {
            c.id = requiredText(v, key);
            hasId = true;
        } else if (key == "name") {
            c.name = requiredText(v, key);
            hasName = true;
        } else if (key == "displayName") {
            auto text = optionalText(v, key);
            // A null display name counts as absent and is computed after the loop.
            hasDisplay = text.has_value();
            if (text)
                c.displayName = std::move(*text);
        } else if (key == "streamUrl") {
            c.streamUrl = requiredText(v, key);
            hasUrl = true;
        } else if (key == "logoUrl") {
            c.logoUrl = optionalText(v, key);
        } else if (key == "groupTitle") {
            c.groupTitle = optionalText(v, key);
        } else if (key == "epgChannelId") {
            c.epgChannelId = optionalText(v, key);
        } else if (key == "catchupSource") {
            c.catchupSource = optionalText(v, key);
        } else if (key == "hasCatchup") {
            c.hasCatchup = optionalBool(v, key);
        } else if (key == "streamType") {
            // Null means Live, as does the member's default when the key is missing. The number is
            // not checked against the StreamType constants.
            c.streamType = static_cast<int>(optionalInt(v, key).value_or(StreamType::Live));
        } else if (key == "extraHeaders") {
            // Null leaves the channel without headers, while {} gives an empty set; writeJson
            // keeps the two apart.
            if (v.is_null()) {
                c.extraHeaders.reset();
                continue;
            }
            dom::object headers;
            if (v.get_object().get(headers) != simdjson::SUCCESS)
                fieldError(key, "an object");
            ExtraHeaders eh;
            for (dom::key_value_pair h : headers) {
                std::string_view hv;
                // One value that is not a string, null included, rejects the whole channel.
                if (h.value.get_string().get(hv) != simdjson::SUCCESS)
                    fieldError("extraHeaders", "an object of strings");
                eh.insert(internKey(h.key), toQString(hv));
            }
            c.extraHeaders = std::move(eh);
        } else if (key == "isFavorite") {
            c.isFavorite = optionalBool(v, key);
        } else if (key == "lastWatched") {
            auto text = optionalText(v, key);
            if (text)
                c.lastWatched = parseIsoDateTime(*text);
            else
                c.lastWatched.reset();
        } else if (key == "lastPosition") {
            c.lastPosition = optionalInt(v, key);
        } else if (key == "streamId") {
            c.streamId = optionalInt(v, key);
        } else if (key == "containerExtension") {
            c.containerExtension = optionalText(v, key);
        }
    }
    if (!hasId)
        fieldError("id", "a string");
    if (!hasName)
        fieldError("name", "a string");
    if (!hasUrl)
        fieldError("streamUrl", "a string");
    // Has to wait for the end of the loop, since displayName may come before the name it is
    // computed from.
    if (!hasDisplay)
        c.displayName = Channel::cleanName(c.name);
    return c;
}

// --- name cleaning --------------------------------------------------------------------------
// Hand-written equivalents of four case-insensitive patterns; they run on every name of a
// 100k-entry playlist, where regular expressions would dominate the parse.

bool isPatternSpace(QChar c)
{
    // Space, and tab to carriage return. The trimmed() calls in cleanName also drop other Unicode
    // spaces at the ends.
    const char16_t u = c.unicode();
    return u == ' ' || (u >= 0x09 && u <= 0x0D);
}

// [A-Z] under case-insensitive Unicode matching, which also folds the long s and the Kelvin sign.
char16_t foldLetter(QChar c)
{
    // Gives the lower-case ASCII letter, or 0 for anything that is no letter, so it serves both as
    // a test and for comparing.
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z')
        return u;
    if (u >= 'A' && u <= 'Z')
        return static_cast<char16_t>(u + 32);
    if (u == 0x017F)
        return 's';
    if (u == 0x212A)
        return 'k';
    return 0;
}

// Counts the run of letters starting at from, up to max. Callers that accept 2 to 4 letters pass
// 5, so that a longer word shows as 5 instead of passing for a code of 4.
qsizetype countLetters(QStringView s, qsizetype from, qsizetype max)
{
    qsizetype n = 0;
    while (from + n < s.size() && n < max && foldLetter(s[from + n]) != 0)
        ++n;
    return n;
}

// ^[A-Z]{2,4}\s*[|\-:]\s*
QString stripLeadingCode(const QString &s)
{
    // In "UK: News" the run is 2, the colon stands at 2 and the text from 4 on is returned.
    // "Sport: One" gives 5 and stays whole.
    const qsizetype letters = countLetters(s, 0, 5);
    if (letters < 2 || letters > 4)
        return s;
    qsizetype i = letters;
    while (i < s.size() && isPatternSpace(s[i]))
        ++i;
    if (i >= s.size() || (s[i] != u'|' && s[i] != u'-' && s[i] != u':'))
        return s;
    ++i;
    while (i < s.size() && isPatternSpace(s[i]))
        ++i;
    return s.mid(i);
}

// ^\[[A-Z]{2,4}\]\s*
QString stripLeadingBracketCode(const QString &s)
{
    if (s.isEmpty() || s[0] != u'[')
        return s;
    // In "[UK] News" the run is 2, the closing bracket is expected at 1 + 2 = 3 and the text from
    // 5 on is kept. The size test comes before the access, so "[UK" is not read past its end.
    const qsizetype letters = countLetters(s, 1, 5);
    if (letters < 2 || letters > 4 || 1 + letters >= s.size() || s[1 + letters] != u']')
        return s;
    qsizetype i = 2 + letters;
    while (i < s.size() && isPatternSpace(s[i]))
        ++i;
    return s.mid(i);
}

// Compares the token with the characters just before end, ignoring case. Tokens must be written in
// lower case, because foldLetter yields lower case; digits are compared directly, because
// foldLetter gives 0 for them.
bool endsWithToken(QStringView s, qsizetype end, const char *token, qsizetype len)
{
    if (end < len)
        return false;
    for (qsizetype k = 0; k < len; ++k) {
        const QChar c = s[end - len + k];
        const char t = token[k];
        if (t >= '0' && t <= '9') {
            if (c.unicode() != static_cast<char16_t>(t))
                return false;
        } else if (foldLetter(c) != static_cast<char16_t>(t)) {
            return false;
        }
    }
    return true;
}

// \s*<open>\s*(HD|FHD|4K|SD|UHD)<close>\s*$ with open '|' and no close, or '(' and ')'.
QString stripTrailingQuality(const QString &s, QChar open, QChar close)
{
    static constexpr std::array<const char *, 5> tokens = {"hd", "fhd", "4k", "sd", "uhd"};
    qsizetype end = s.size();
    while (end > 0 && isPatternSpace(s[end - 1]))
        --end;
    // A null close selects the bar form. Otherwise the text must end in the closing sign, and end
    // moves in front of it so that the token is compared there.
    if (!close.isNull()) {
        if (end == 0 || s[end - 1] != close)
            return s;
        --end;
    }
    // The opening sign must stand before the token, so the order of the tokens does not matter. In
    // "News |FHD" hd matches first, but an F precedes it and the loop goes on; fhd then finds the
    // bar at 5. "News " is returned, and cleanName trims the space.
    for (const char *token : tokens) {
        const auto len = static_cast<qsizetype>(qstrlen(token));
        if (!endsWithToken(s, end, token, len))
            continue;
        qsizetype q = end - len;
        if (close.isNull()) {
            while (q > 0 && isPatternSpace(s[q - 1]))
                --q;
        }
        if (q > 0 && s[q - 1] == open)
            return s.left(q - 1);
    }
    return s;
}

} // namespace

// --- ExtraHeaders -----------------------------------------------------------------------------

ExtraHeaders::ExtraHeaders(std::initializer_list<QPair<QString, QString>> entries)
    : m_entries(entries)
{}

// A missing key gives a null string; use contains to tell it from a key stored with an empty
// value.
QString ExtraHeaders::value(QStringView key) const
{
    for (const auto &e : m_entries) {
        if (e.first == key)
            return e.second;
    }
    return {};
}

bool ExtraHeaders::contains(QStringView key) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [key](const auto &e) { return e.first == key; });
}

// An existing key gets the new value in place, so inserting does not repeat a key and the entry
// keeps its position. Order counts, because operator== compares the entries in sequence.
void ExtraHeaders::insert(const QString &key, const QString &value)
{
    for (auto &e : m_entries) {
        if (e.first == key) {
            e.second = value;
            return;
        }
    }
    m_entries.append({key, value});
}

// --- Channel ----------------------------------------------------------------------------------

Channel::Channel(QString id_, QString name_, QString streamUrl_, std::optional<QString> logoUrl_)
    : id(std::move(id_))
    , name(std::move(name_))
    , displayName(cleanName(name))
    , streamUrl(std::move(streamUrl_))
    , logoUrl(std::move(logoUrl_))
{}

// Leaves this channel untouched, as shared catalogue snapshots need. Qt's strings are implicitly
// shared, so the copy does not duplicate the text.
Channel Channel::copyWith(bool favorite) const
{
    Channel c = *this;
    c.isFavorite = favorite;
    return c;
}

// The key names must match those in channelFromObject. A name changed only here would be skipped
// as unknown on reading, or make the record fail if it is id, name or streamUrl.
void Channel::writeJson(JsonWriter &out) const
{
    out.beginObject();
    out.key("id");
    out.value(QStringView(id));
    out.key("name");
    out.value(QStringView(name));
    out.key("displayName");
    out.value(QStringView(displayName));
    out.key("streamUrl");
    out.value(QStringView(streamUrl));
    out.key("logoUrl");
    out.value(logoUrl);
    out.key("groupTitle");
    out.value(groupTitle);
    out.key("epgChannelId");
    out.value(epgChannelId);
    out.key("catchupSource");
    out.value(catchupSource);
    out.key("hasCatchup");
    out.value(hasCatchup);
    out.key("streamType");
    out.value(streamType);
    out.key("extraHeaders");
    if (extraHeaders) {
        out.beginObject();
        for (const auto &[k, v] : extraHeaders->entries()) {
            out.key(QStringView(k));
            out.value(QStringView(v));
        }
        out.endObject();
    } else {
        out.null();
    }
    out.key("isFavorite");
    out.value(isFavorite);
    out.key("lastWatched");
    if (lastWatched)
        out.value(QStringView(isoDateTime(*lastWatched)));
    else
        out.null();
    out.key("lastPosition");
    out.value(lastPosition);
    out.key("streamId");
    out.value(streamId);
    out.key("containerExtension");
    out.value(containerExtension);
    out.endObject();
}

QByteArray Channel::toJson() const
{
    JsonWriter w(512);
    writeJson(w);
    return w.take();
}

QByteArray Channel::listToJson(const QList<Channel> &channels)
{
    JsonWriter w(channels.size() * 400);
    w.beginArray();
    for (qsizetype i = 0; i < channels.size(); ++i) {
        // The line break between two records is what middleSeparator looks for; with another
        // separator a large list would be parsed on one thread.
        if (i > 0)
            w.lineSeparator();
        channels[i].writeJson(w);
    }
    w.endArray();
    return w.take();
}

Channel Channel::fromJson(QByteArrayView json)
{
    // The elements refer to memory of the parser, so it must live until channelFromObject has
    // copied everything out.
    dom::parser parser;
    dom::element doc;
    // The last argument lets the parser copy the bytes into a padded buffer of its own, since a
    // view tells nothing about the room behind it.
    if (parser.parse(json.data(), static_cast<size_t>(json.size()), true).get(doc) != simdjson::SUCCESS)
        throw ArgumentError(QStringLiteral("Channel: malformed JSON"));
    dom::object obj;
    if (doc.get_object().get(obj) != simdjson::SUCCESS)
        throw ArgumentError(QStringLiteral("Channel: expected a JSON object"));
    return channelFromObject(obj);
}

namespace {

// With padded the caller promises that SIMDJSON_PADDING bytes past len may be read; without it the
// parser makes a padded copy. One bad element fails the whole list. Each call has its own parser,
// which is what lets two calls run at once.
QList<Channel> parseArray(const char *data, size_t len, bool padded)
{
    dom::parser parser;
    dom::element doc;
    if (parser.parse(data, len, !padded).get(doc) != simdjson::SUCCESS)
        throw ArgumentError(QStringLiteral("Channel list: malformed JSON"));
    dom::array arr;
    if (doc.get_array().get(arr) != simdjson::SUCCESS)
        throw ArgumentError(QStringLiteral("Channel list: expected a JSON array"));
    QList<Channel> out;
    out.reserve(static_cast<qsizetype>(arr.size()));
    for (dom::element element : arr) {
        dom::object obj;
        if (element.get_object().get(obj) != simdjson::SUCCESS)
            throw ArgumentError(QStringLiteral("Channel list: expected an object"));
        out.append(channelFromObject(obj));
    }
    return out;
}

// Lists smaller than this are not worth a second thread.
constexpr qsizetype kSplitAbove = 4 * 1024 * 1024;

// The ",\n{" between two top-level elements nearest after the middle, or -1. A raw line break
// never occurs inside a JSON string, so the pair can only be a separator that listToJson wrote.
qsizetype middleSeparator(const QByteArray &json)
{
    // Searching from the half gives two parts of similar size when a separator follows soon. With
    // the line break at 100, the bytes at 98 and 99 must be "}," and 99 is returned. No match
    // gives -1, which the first test catches before the bytes in front are read.
    const qsizetype from = json.size() / 2;
    const qsizetype nl = json.indexOf("\n{", from);
    if (nl <= 0 || json[nl - 1] != ',' || json[nl - 2] != '}')
        return -1;
    return nl - 1;
}

} // namespace

QList<Channel> Channel::listFromJson(QByteArray json)
{
    const auto len = static_cast<size_t>(json.size());
    // Made our own first: when the caller still holds the bytes, writing would copy them into a
    // buffer without the spare room measured on theirs.
    char *data = json.data();
    const bool padded = static_cast<size_t>(json.capacity()) >= len + simdjson::SIMDJSON_PADDING;
    // The spare room is needed because the second half is parsed in place with nothing else behind
    // it, and the leading bracket because the first half must be an array by itself.
    const qsizetype comma = (padded && json.size() > kSplitAbove && json.startsWith('[')) ? middleSeparator(json) : -1;
    if (comma < 0)
        return parseArray(data, len, padded);

    // ",\n" becomes "][": the first half ends an array, the second begins one. Both halves are
    // parsed at once, in place; the parser only reads past a half's end, never writes.
    data[comma] = ']';
    data[comma + 1] = '[';
    QList<Channel> second;
    std::exception_ptr secondError;
    // With the comma at 99 the first half is bytes 0 to 99 and the second starts at 100. Both
    // brackets are written before the thread starts. An exception that left the thread's function
    // would end the program, so it is stored.
    std::thread other([&] {
        try {
            second = parseArray(data + comma + 1, len - static_cast<size_t>(comma + 1), true);
        } catch (...) {
            secondError = std::current_exception();
        }
    });
    QList<Channel> first;
    std::exception_ptr firstError;
    // Caught here too: leaving while the thread is still joinable would destroy the std::thread
    // and end the program.
    try {
        first = parseArray(data, static_cast<size_t>(comma + 1), true);
    } catch (...) {
        firstError = std::current_exception();
    }
    // Must come before second and secondError are read and before the separator is put back,
    // because the other thread uses both until then.
    other.join();
    // One failed half discards both results. If the list really is malformed, the whole parse
    // throws the error that the caller sees.
    if (firstError || secondError) {
        // The pair was not between two top-level records after all (a file written by another
        // tool, with line breaks inside nested arrays): read it whole.
        data[comma] = ',';
        data[comma + 1] = '\n';
        return parseArray(data, len, padded);
    }
    // Appending the second half behind the first keeps the order of the list.
    first.reserve(first.size() + second.size());
    std::move(second.begin(), second.end(), std::back_inserter(first));
    return first;
}

// The id is tvg-id, else tvg-name, else a hash of the address, so an entry without attributes
// still gets one. The name falls back to "Unknown", and the constructor derives displayName from
// it.
Channel Channel::fromM3uEntry(const QHash<QString, QString> &attributes, const QString &url)
{
    static const QString kTvgId = QStringLiteral("tvg-id");
    static const QString kTvgName = QStringLiteral("tvg-name");
    static const QString kTvgLogo = QStringLiteral("tvg-logo");
    static const QString kGroup = QStringLiteral("group-title");
    static const QString kCatchup = QStringLiteral("catchup");
    static const QString kCatchupSource = QStringLiteral("catchup-source");
    static const QString kCatchupDays = QStringLiteral("catchup-days");

    // Reports empty values as they are, so an empty logo or group stays an empty text; the id and
    // the name go through the stricter rule below.
    const auto attr = [&attributes](const QString &key) -> std::optional<QString> {
        const auto it = attributes.constFind(key);
        if (it == attributes.constEnd())
            return std::nullopt;
        return *it;
    };
    // Lists are full of tvg-id="" and tvg-name="": an empty value says nothing, so it counts as
    // absent and the next rule names the entry (otherwise every such entry would share one id).
    const auto named = [&attr](const QString &key) -> std::optional<QString> {
        auto value = attr(key);
        if (value && value->trimmed().isEmpty())
            return std::nullopt;
        return value;
    };
    const auto tvgId = named(kTvgId);
    const auto tvgName = named(kTvgName);
    QString id = tvgId ? *tvgId : tvgName ? *tvgName : stableId(url);
    Channel c(std::move(id), tvgName.value_or(QStringLiteral("Unknown")), url, attr(kTvgLogo));
    c.groupTitle = attr(kGroup);
    c.epgChannelId = tvgId;
    // The attribute's presence is enough, even with an empty value.
    c.hasCatchup = attributes.contains(kCatchup);
    c.catchupSource = attr(kCatchupSource);
    // The archive's kind and reach travel with the channel among its extra values (the record
    // keeps its fixed set of fields): the guide marks and builds catch-up addresses from them.
    if (c.hasCatchup) {
        const QString mode = attr(kCatchup).value_or(QString()).trimmed();
        // toInt clears ok when the text is no whole number. With catchup="default" and
        // catchup-days="7" both values are stored; with days of "0" or "x" only the mode is. If
        // neither is usable, extraHeaders stays absent.
        bool ok = false;
        const int days = attr(kCatchupDays).value_or(QString()).trimmed().toInt(&ok);
        if (!mode.isEmpty() || (ok && days > 0)) {
            ExtraHeaders extra;
            if (!mode.isEmpty())
                extra.insert(QStringLiteral("catchup"), mode);
            if (ok && days > 0)
                extra.insert(QStringLiteral("catchupDays"), QString::number(days));
            c.extraHeaders = std::move(extra);
        }
    }
    return c;
}

// Each step runs once, and the order matters: "UK: [EN] News (HD) |FHD" becomes "[EN] News (HD)
// |FHD", "News (HD) |FHD", "News (HD)" and then "News". Trimming in between lets the next step
// find its sign at the edge. A name that is nothing but a code, such as "UK:", would end up empty,
// so the original is returned.
QString Channel::cleanName(const QString &name)
{
    QString s = stripLeadingCode(name).trimmed();
    s = stripLeadingBracketCode(s).trimmed();
    s = stripTrailingQuality(s, u'|', QChar()).trimmed();
    s = stripTrailingQuality(s, u'(', u')').trimmed();
    return s.isEmpty() ? name : s;
}

QString Channel::stableId(QStringView text)
{
    // FNV-1a over the UTF-8 bytes: fixed by definition, independent of platform and run.
    const QByteArray bytes = text.toUtf8();
    quint64 h = 14695981039346656037ULL;
    for (const char ch : bytes) {
        // Without the cast, bytes from 0x80 up would be sign-extended where char is signed and the
        // id would differ there. The unsigned product wraps at 64 bits, which the hash relies on.
        h ^= static_cast<unsigned char>(ch);
        h *= 1099511628211ULL;
    }
    return QString::number(h);
}
