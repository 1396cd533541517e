#include "services/xmltv_reader.h"

#include <QVarLengthArray>

#include <zlib.h>

#include <array>
#include <cstring>

namespace {

constexpr qsizetype kInflateChunk = 256 * 1024;

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
qint64 daysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

bool readDigits(QStringView s, qsizetype at, qsizetype n, int &out)
{
    if (at + n > s.size())
        return false;
    int v = 0;
    for (qsizetype i = at; i < at + n; ++i) {
        const QChar c = s[i];
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    out = v;
    return true;
}

// Whether an xml:lang value names the preferred language ("en" matches "en", "EN", "en-GB").
bool languageMatches(QStringView lang, const QString &preferred)
{
    if (preferred.isEmpty() || lang.isEmpty())
        return false;
    const qsizetype dash = lang.indexOf(u'-');
    const QStringView base = dash < 0 ? lang : lang.left(dash);
    return base.compare(preferred, Qt::CaseInsensitive) == 0 || lang.compare(preferred, Qt::CaseInsensitive) == 0;
}

enum class Field { None, Title, Description, Category, DisplayName };

// A text of a programme given in several languages: the preferred one wins, else the first.
// The bytes are UTF-8; the buffer is kept from one programme to the next.
struct PickedText
{
    QByteArray value;
    int rank = 3; // 0 preferred language, 1 no language, 2 another language, 3 nothing yet

    void offer(QByteArrayView text, int r)
    {
        if (r < rank) {
            value.truncate(0);
            value.append(text);
            rank = r;
        }
    }
    void clear()
    {
        value.truncate(0);
        rank = 3;
    }
};

// One attribute of a start tag, as it stands in the document (entities not replaced yet).
struct Attr
{
    QByteArrayView name;
    QByteArrayView raw;
    qsizetype at = 0; // where the value starts in the parse buffer
};

// A start tag's attributes; looked up by name (a handful per tag).
struct Attrs
{
    QVarLengthArray<Attr, 8> list;
    [[nodiscard]] const Attr *find(QByteArrayView name) const
    {
        for (const Attr &a : list) {
            if (a.name == name)
                return &a;
        }
        return nullptr;
    }
};

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        const char b[2] = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        out.append(b, 2);
    } else if (c < 0x10000) {
        const char b[3] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        out.append(b, 3);
    } else {
        const char b[4] = {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                           char(0x80 | (c & 0x3F))};
        out.append(b, 4);
    }
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(QByteArrayView b)
{
    const auto *p = reinterpret_cast<const uchar *>(b.data());
    const uchar *end = p + b.size();
    while (p < end) {
        // Runs of ASCII eight bytes at a time.
        while (end - p >= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const uchar c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n = 0;
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= n)
            return false;
        for (int k = 1; k <= n; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += n + 1;
    }
    return true;
}

// The code point starting at p (well-formed UTF-8) and its length in bytes.
char32_t utf8At(const uchar *p, int &len)
{
    const uchar c = p[0];
    if (c < 0x80) {
        len = 1;
        return c;
    }
    if (c < 0xE0) {
        len = 2;
        return (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
    }
    if (c < 0xF0) {
        len = 3;
        return (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    }
    len = 4;
    return (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
}

// Well-formed UTF-8 without the blanks QString::trimmed() would take off either end.
QByteArrayView trimmedUtf8(QByteArrayView b)
{
    const auto *begin = reinterpret_cast<const uchar *>(b.data());
    const uchar *end = begin + b.size();
    int len = 0;
    while (begin < end && QChar::isSpace(utf8At(begin, len)))
        begin += len;
    while (end > begin) {
        const uchar *last = end - 1;
        while (last > begin && (*last & 0xC0) == 0x80)
            --last;
        if (!QChar::isSpace(utf8At(last, len)))
            break;
        end = last;
    }
    return {reinterpret_cast<const char *>(begin), end - begin};
}

bool isNameChar(char c)
{
    const auto u = static_cast<uchar>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' ||
           u == '.' || u == ':' || u >= 0x80;
}

// A byte of ISO-8859-9 as a character: Latin-1 with Ğ İ Ş ğ ı ş in place of Ð Ý Þ ð ý þ.
char32_t fromLatin5(uchar b)
{
    switch (b) {
    case 0xD0:
        return 0x011E;
    case 0xDD:
        return 0x0130;
    case 0xDE:
        return 0x015E;
    case 0xF0:
        return 0x011F;
    case 0xFD:
        return 0x0131;
    case 0xFE:
        return 0x015F;
    default:
        return b;
    }
}

// The text's bytes when it is all ASCII, else nothing.
QByteArray asciiOnly(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return {};
    }
    return text.toLatin1();
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

struct XmltvReader::Impl
{
    ChannelFn onChannel;
    ProgrammeFn onProgramme;
    ProgrammeRefFn onProgrammeRef;
    QString preferred;
    QByteArray preferredAscii; // the preferred language when it is plain ASCII (it always is in practice)
    XmltvLimits limits;

    QByteArray buf;      // bytes not yet parsed (an incomplete token at most, between pushes)
    qint64 consumed = 0; // bytes parsed before buf
    QByteArray head;     // the first bytes, until the format is known
    enum class Format { Unknown, Plain, Gzip } format = Format::Unknown;
    z_stream zs{};
    bool zInit = false;
    bool zEnded = false;
    QByteArray zOut;
    bool latin1 = false;  // the declaration names a single-byte encoding
    bool turkish = false; // ... and it is ISO-8859-9, Latin-1 but for six Turkish letters
    bool sawDoctype = false;

    qint64 bytes = 0;
    qint64 programmes = 0;
    qint64 skipped = 0;
    QString cut;
    bool sawRoot = false;
    bool done = false;
    int depth = 0;
    // Names of the open elements, one after the other, and where each starts.
    QByteArray openNames;
    QVarLengthArray<qsizetype, 16> openAt;

    // Current element state. Every text is kept as UTF-8, whatever the document's encoding, in
    // buffers that live from one programme to the next.
    bool inProgramme = false;
    bool inChannel = false;
    XmltvChannel channel;
    QByteArray channelId; // of the programme
    qint64 startMs = 0;
    qint64 stopMs = 0;
    bool programmeValid = false;
    PickedText title, desc, category;
    Field field = Field::None;
    int fieldRank = 1;
    int fieldDepth = 0;
    QByteArray text;
    QByteArray scratch;  // an attribute value with its entities replaced
    QByteArray repaired; // a text whose malformed bytes were replaced

    static constexpr qsizetype kMaxToken = 8 * 1024 * 1024;
    static constexpr int kMaxDepth = 64;

    ~Impl()
    {
        if (zInit)
            inflateEnd(&zs);
    }

    [[noreturn]] void malformed(const QString &what, qsizetype at) const
    {
        throw XmltvError(QStringLiteral("Malformed guide XML at byte %1: %2").arg(consumed + at).arg(what));
    }

    int rankOf(QByteArrayView lang) const
    {
        if (preferred.isEmpty())
            return 1; // no preference: the first one given
        if (lang.isEmpty())
            return 1;
        if (!preferredAscii.isEmpty()) {
            // "en" matches "en", "EN", "en-GB".
            const qsizetype dash = lang.indexOf('-');
            const QByteArrayView base = dash < 0 ? lang : lang.first(dash);
            const bool match =
                qstrnicmp(base.data(), base.size(), preferredAscii.constData(), preferredAscii.size()) == 0 ||
                qstrnicmp(lang.data(), lang.size(), preferredAscii.constData(), preferredAscii.size()) == 0;
            return match ? 0 : 2;
        }
        const QString l = QString::fromLatin1(lang);
        if (languageMatches(l, preferred))
            return 0;
        return 2;
    }

    void setCut(const QString &why)
    {
        if (cut.isEmpty())
            cut = why;
    }

    // Document bytes as UTF-8: a single-byte document is widened, byte by byte.
    void appendRaw(QByteArray &out, QByteArrayView raw) const
    {
        if (!latin1) {
            out.append(raw);
            return;
        }
        for (const char c : raw) {
            const auto b = static_cast<uchar>(c);
            if (b < 0x80)
                out.append(c);
            else
                appendUtf8(out, turkish ? fromLatin5(b) : b);
        }
    }

    // Appends text with the five predefined entities and character references replaced; any
    // other entity is dropped (declared ones are refused with the DTD, so none can expand).
    void appendText(QByteArray &out, QByteArrayView raw, qsizetype at)
    {
        qsizetype i = 0;
        while (i < raw.size()) {
            const qsizetype amp = raw.indexOf('&', i);
            if (amp < 0) {
                appendRaw(out, raw.sliced(i));
                return;
            }
            appendRaw(out, raw.sliced(i, amp - i));
            const qsizetype semi = raw.indexOf(';', amp);
            if (semi < 0 || semi - amp > 12)
                malformed(QStringLiteral("a bare '&'"), at + amp);
            const QByteArrayView ref = raw.sliced(amp + 1, semi - amp - 1);
            if (ref == "amp")
                out.append('&');
            else if (ref == "lt")
                out.append('<');
            else if (ref == "gt")
                out.append('>');
            else if (ref == "quot")
                out.append('"');
            else if (ref == "apos")
                out.append('\'');
            else if (ref.startsWith('#')) {
                bool ok = false;
                const uint code = ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X')
                                      ? QByteArray(ref.sliced(2).data(), ref.size() - 2).toUInt(&ok, 16)
                                      : QByteArray(ref.sliced(1).data(), ref.size() - 1).toUInt(&ok, 10);
                if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    malformed(QStringLiteral("a bad character reference"), at + amp);
                // The reference names a character, not a byte of the document's encoding.
                appendUtf8(out, code);
            } else if (!sawDoctype) {
                malformed(QStringLiteral("the entity '%1' is not declared").arg(QString::fromLatin1(ref)), at + amp);
            }
            i = semi + 1;
        }
    }

    // An attribute's value as UTF-8 with its entities replaced: the document's own bytes when
    // nothing needs replacing, else `into`.
    QByteArrayView value(const Attrs &attrs, QByteArrayView name, QByteArray &into)
    {
        const Attr *a = attrs.find(name);
        if (!a)
            return {};
        bool plain = a->raw.indexOf('&') < 0;
        if (plain && latin1) {
            for (const char c : a->raw)
                plain = plain && static_cast<uchar>(c) < 0x80;
        }
        if (plain)
            return a->raw;
        into.truncate(0);
        appendText(into, a->raw, a->at);
        return into;
    }

    // UTF-8 as QString::fromUtf8 would read it: malformed bytes become U+FFFD (rare enough that
    // the round trip through a QString costs nothing in practice).
    QByteArrayView wellFormed(QByteArrayView b)
    {
        if (isValidUtf8(b))
            return b;
        repaired = QString::fromUtf8(b).toUtf8();
        return repaired;
    }

    static std::optional<qint64> timeOf(QByteArrayView b)
    {
        // Times are ASCII; read as Latin-1, as a QString would hold them.
        QVarLengthArray<char16_t, 32> wide;
        for (const char c : b)
            wide.append(static_cast<uchar>(c));
        return parseTime(QStringView(wide.constData(), wide.size()));
    }

    void startElement(QByteArrayView name, const Attrs &attrs)
    {
        if (!sawRoot) {
            if (name != "tv")
                throw XmltvError(QStringLiteral("Not an XMLTV guide (the document starts with <%1>)")
                                     .arg(QString::fromLatin1(name.first(std::min<qsizetype>(40, name.size())))));
            sawRoot = true;
            return;
        }
        if (inProgramme) {
            if (field != Field::None)
                return; // markup inside a title: its text still counts
            if (name == "title")
                field = Field::Title;
            else if (name == "desc")
                field = Field::Description;
            else if (name == "category")
                field = Field::Category;
            else
                return;
            QByteArrayView lang = value(attrs, "lang", scratch);
            if (lang.isEmpty())
                lang = value(attrs, "xml:lang", scratch);
            fieldRank = rankOf(lang);
            fieldDepth = depth;
            text.truncate(0);
            return;
        }
        if (inChannel) {
            if (name == "display-name" && field == Field::None) {
                field = Field::DisplayName;
                fieldDepth = depth;
                text.truncate(0);
            }
            return;
        }
        if (name == "programme") {
            inProgramme = true;
            const QByteArrayView id = wellFormed(value(attrs, "channel", scratch));
            channelId.truncate(0);
            channelId.append(id);
            const auto start = timeOf(value(attrs, "start", scratch));
            const auto stop = timeOf(value(attrs, "stop", scratch));
            programmeValid = start && stop && *stop > *start && !channelId.isEmpty();
            if (programmeValid) {
                startMs = *start;
                stopMs = *stop;
            }
            title.clear();
            desc.clear();
            category.clear();
        } else if (name == "channel") {
            inChannel = true;
            channel = XmltvChannel{};
            channel.id = QString::fromUtf8(value(attrs, "id", scratch));
        }
    }

    void endElement(QByteArrayView name)
    {
        if (field != Field::None) {
            if (depth != fieldDepth)
                return;
            const QByteArrayView value = trimmedUtf8(wellFormed(text));
            switch (field) {
            case Field::Title:
                title.offer(value, fieldRank);
                break;
            case Field::Description:
                desc.offer(value, fieldRank);
                break;
            case Field::Category:
                category.offer(value, fieldRank);
                break;
            case Field::DisplayName:
                if (!value.isEmpty())
                    channel.displayNames.append(QString::fromUtf8(value));
                break;
            case Field::None:
                break;
            }
            field = Field::None;
            text.truncate(0);
            return;
        }
        if (inProgramme && name == "programme") {
            inProgramme = false;
            if (!programmeValid) {
                ++skipped;
                return;
            }
            if (programmes >= limits.maxProgrammes) {
                setCut(QStringLiteral("The guide has more than %1 programmes; the rest was left out")
                           .arg(limits.maxProgrammes));
                return;
            }
            ++programmes;
            if (onProgrammeRef) {
                onProgrammeRef(XmltvProgrammeRef{channelId, startMs, stopMs, title.value, desc.value, category.value});
                return;
            }
            XmltvProgramme p;
            p.channelId = QString::fromUtf8(channelId);
            p.startMs = startMs;
            p.stopMs = stopMs;
            if (title.rank < 3)
                p.title = QString::fromUtf8(title.value);
            if (desc.rank < 3)
                p.description = QString::fromUtf8(desc.value);
            if (category.rank < 3)
                p.category = QString::fromUtf8(category.value);
            onProgramme(p);
        } else if (inChannel && name == "channel") {
            inChannel = false;
            if (!channel.id.isEmpty())
                onChannel(channel);
        }
    }

    // Parses the attributes of a start tag between `from` and `to` (the tag's end).
    Attrs attributes(const char *p, qsizetype from, qsizetype to)
    {
        Attrs out;
        qsizetype i = from;
        for (;;) {
            while (i < to && isSpace(p[i]))
                ++i;
            if (i >= to)
                return out;
            const qsizetype nameStart = i;
            while (i < to && isNameChar(p[i]))
                ++i;
            if (i == nameStart)
                malformed(QStringLiteral("a bad attribute"), i);
            const QByteArrayView name(p + nameStart, i - nameStart);
            while (i < to && isSpace(p[i]))
                ++i;
            if (i >= to || p[i] != '=')
                malformed(QStringLiteral("an attribute without a value"), i);
            ++i;
            while (i < to && isSpace(p[i]))
                ++i;
            if (i >= to || (p[i] != '"' && p[i] != '\''))
                malformed(QStringLiteral("an unquoted attribute"), i);
            const char quote = p[i++];
            const qsizetype valueStart = i;
            while (i < to && p[i] != quote)
                ++i;
            if (i >= to)
                malformed(QStringLiteral("an unterminated attribute"), i);
            const QByteArrayView raw(p + valueStart, i - valueStart);
            // Every value's references are checked, whether or not it is read.
            if (raw.indexOf('&') >= 0) {
                scratch.truncate(0);
                appendText(scratch, raw, valueStart);
            }
            ++i;
            if (out.list.size() < 64)
                out.list.append(Attr{name, raw, valueStart});
        }
    }

    // Parses every complete token in buf; keeps an incomplete one for the next push.
    void drain(bool atEnd)
    {
        const char *p = buf.constData();
        const qsizetype n = buf.size();
        qsizetype i = 0;
        while (i < n && cut.isEmpty() && !done) {
            if (p[i] != '<') {
                const char *lt = static_cast<const char *>(std::memchr(p + i, '<', static_cast<size_t>(n - i)));
                qsizetype end = lt ? lt - p : n;
                if (!lt && !atEnd && field != Field::None) {
                    // Text runs on into the next piece; an entity cut in two waits for its end.
                    const QByteArrayView run(p + i, end - i);
                    const qsizetype amp = run.lastIndexOf('&');
                    if (amp >= 0 && run.indexOf(';', amp) < 0)
                        end = i + amp;
                }
                if (field != Field::None)
                    appendText(text, QByteArrayView(p + i, end - i), i);
                else if (!sawRoot || openAt.isEmpty()) {
                    for (qsizetype k = i; k < end; ++k) {
                        if (!isSpace(p[k]) && !(consumed + k < 3 && static_cast<uchar>(p[k]) >= 0x80))
                            malformed(QStringLiteral("text outside the guide"), k);
                    }
                }
                if (end == i)
                    break;
                i = end;
                continue;
            }
            // A markup token: find its end first.
            const QByteArrayView rest(p + i, n - i);
            qsizetype close = -1;
            qsizetype next = -1;
            if (rest.startsWith("<!--")) {
                close = rest.indexOf("-->", 4);
                next = close < 0 ? -1 : close + 3;
            } else if (rest.startsWith("<![CDATA[")) {
                close = rest.indexOf("]]>", 9);
                if (close >= 0) {
                    if (field != Field::None)
                        appendRaw(text, rest.sliced(9, close - 9));
                    next = close + 3;
                }
            } else if (rest.startsWith("<?")) {
                close = rest.indexOf("?>", 2);
                if (close >= 0) {
                    const QByteArrayView decl = rest.first(close);
                    if (decl.startsWith("<?xml ")) {
                        const QByteArray lower = decl.toByteArray().toLower();
                        latin1 = lower.contains("iso-8859") || lower.contains("latin") || lower.contains("windows-125");
                        turkish = lower.contains("iso-8859-9") || lower.contains("latin5");
                    }
                    next = close + 2;
                }
            } else if (rest.startsWith("<!DOCTYPE") || rest.startsWith("<!doctype")) {
                const qsizetype gt = rest.indexOf('>');
                const qsizetype bracket = rest.indexOf('[');
                if (bracket >= 0 && (gt < 0 || bracket < gt)) {
                    close = rest.indexOf("]>", bracket);
                    if (close >= 0) {
                        const QByteArrayView subset = rest.sliced(bracket, close - bracket);
                        if (subset.indexOf("<!ENTITY") >= 0)
                            throw XmltvError(QStringLiteral("The guide declares XML entities of its own; refused"));
                        next = close + 2;
                    }
                } else if (gt >= 0) {
                    next = gt + 1;
                }
                if (next >= 0)
                    sawDoctype = true;
            } else if (rest.size() >= 2) {
                const qsizetype gt = rest.indexOf('>');
                // '>' inside a quoted attribute value is allowed; find the tag's real end.
                if (gt >= 0) {
                    char quote = 0;
                    for (qsizetype k = 1; k < rest.size(); ++k) {
                        const char c = rest[k];
                        if (quote) {
                            if (c == quote)
                                quote = 0;
                        } else if (c == '"' || c == '\'') {
                            quote = c;
                        } else if (c == '>') {
                            close = k;
                            break;
                        } else if (c == '<') {
                            malformed(QStringLiteral("'<' inside a tag"), i + k);
                        }
                    }
                    if (close >= 0)
                        next = close + 1;
                }
            }
            if (next < 0) {
                if (rest.size() > kMaxToken)
                    malformed(QStringLiteral("a tag longer than 8 MB"), i);
                if (atEnd)
                    throw XmltvError(sawRoot ? QStringLiteral("The guide document ends early")
                                             : QStringLiteral("The guide is empty"));
                break;
            }
            if (rest.size() >= 2 && rest[1] != '!' && rest[1] != '?')
                tag(p, i, i + close);
            i += next;
        }
        consumed += i;
        buf.remove(0, i);
    }

    void pushOpen(QByteArrayView name)
    {
        openAt.append(openNames.size());
        openNames.append(name);
    }
    void popOpen()
    {
        openNames.truncate(openAt.last());
        openAt.removeLast();
    }
    [[nodiscard]] QByteArrayView innermost() const
    {
        return QByteArrayView(openNames.constData() + openAt.last(), openNames.size() - openAt.last());
    }

    // One start, end or empty tag from p[from] ('<') to p[to] ('>').
    void tag(const char *p, qsizetype from, qsizetype to)
    {
        if (p[from + 1] == '/') {
            qsizetype e = from + 2;
            while (e < to && isNameChar(p[e]))
                ++e;
            const QByteArrayView name(p + from + 2, e - from - 2);
            if (openAt.isEmpty() || innermost() != name)
                malformed(QStringLiteral("</%1> does not close the open element")
                              .arg(QString::fromLatin1(name.first(std::min<qsizetype>(40, name.size())))),
                          from);
            popOpen();
            endElement(name);
            --depth;
            if (openAt.isEmpty())
                done = true;
            return;
        }
        const bool empty = p[to - 1] == '/';
        qsizetype e = from + 1;
        while (e < to && isNameChar(p[e]))
            ++e;
        if (e == from + 1)
            malformed(QStringLiteral("a tag without a name"), from);
        if (sawRoot && openAt.isEmpty())
            malformed(QStringLiteral("a second root element"), from);
        const QByteArrayView name(p + from + 1, e - from - 1);
        const Attrs attrs = attributes(p, e, empty ? to - 1 : to);
        if (openAt.size() >= kMaxDepth)
            malformed(QStringLiteral("elements nested too deep"), from);
        pushOpen(name);
        ++depth;
        startElement(name, attrs);
        if (empty) {
            popOpen();
            endElement(name);
            --depth;
            if (openAt.isEmpty())
                done = true;
        }
    }

    void pushXml(const char *data, qsizetype size, bool atEnd)
    {
        if (!cut.isEmpty() || done)
            return;
        bool cutHere = false;
        if (size > 0) {
            const qint64 room = limits.maxBytes - bytes;
            if (size > room) {
                size = static_cast<qsizetype>(std::max<qint64>(room, 0));
                cutHere = true;
            }
            bytes += size;
            buf.append(data, size);
        }
        drain(atEnd && !cutHere);
        if (cutHere)
            setCut(QStringLiteral("The guide is larger than %1 MB; the rest was left out")
                       .arg(limits.maxBytes / (1024 * 1024)));
    }

    void inflateSome(const char *data, qsizetype size)
    {
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        zs.avail_in = static_cast<uInt>(size);
        while (zs.avail_in > 0 && cut.isEmpty()) {
            if (zEnded) {
                // Another gzip member may follow (concatenated files); anything else is ignored.
                if (zs.avail_in < 2 || zs.next_in[0] != 0x1f || zs.next_in[1] != 0x8b) {
                    zs.avail_in = 0;
                    break;
                }
                inflateReset(&zs);
                zEnded = false;
            }
            zs.next_out = reinterpret_cast<Bytef *>(zOut.data());
            zs.avail_out = static_cast<uInt>(zOut.size());
            const int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throw XmltvError(QStringLiteral("The guide's compressed data is damaged (%1)")
                                     .arg(QString::fromLatin1(zs.msg ? zs.msg : "inflate failed")));
            const qsizetype produced = zOut.size() - static_cast<qsizetype>(zs.avail_out);
            if (produced > 0)
                pushXml(zOut.constData(), produced, false);
            if (rc == Z_STREAM_END)
                zEnded = true;
            else if (rc == Z_BUF_ERROR && produced == 0)
                break;
        }
    }

    void route(const char *data, qsizetype size)
    {
        if (format == Format::Gzip)
            inflateSome(data, size);
        else
            pushXml(data, size, false);
    }

    void decideFormat()
    {
        const bool gz = head.size() >= 2 && static_cast<uchar>(head[0]) == 0x1f && static_cast<uchar>(head[1]) == 0x8b;
        format = gz ? Format::Gzip : Format::Plain;
        if (gz) {
            if (inflateInit2(&zs, 15 + 16) != Z_OK)
                throw XmltvError(QStringLiteral("Cannot start the decompressor"));
            zInit = true;
            zOut.resize(kInflateChunk);
        }
        const QByteArray first = std::exchange(head, {});
        route(first.constData(), first.size());
    }
};

XmltvReader::XmltvReader(ChannelFn onChannel, ProgrammeFn onProgramme, QString preferredLanguage, XmltvLimits limits)
    : d(std::make_unique<Impl>())
{
    d->onChannel = std::move(onChannel);
    d->onProgramme = std::move(onProgramme);
    d->preferred = std::move(preferredLanguage);
    d->limits = limits;
    d->preferredAscii = asciiOnly(d->preferred);
}

XmltvReader::XmltvReader(ChannelFn onChannel, ProgrammeRefFn onProgramme, QString preferredLanguage, XmltvLimits limits)
    : d(std::make_unique<Impl>())
{
    d->onChannel = std::move(onChannel);
    d->onProgrammeRef = std::move(onProgramme);
    d->preferred = std::move(preferredLanguage);
    d->limits = limits;
    d->preferredAscii = asciiOnly(d->preferred);
}

XmltvReader::~XmltvReader() = default;

void XmltvReader::feed(QByteArrayView chunk)
{
    if (chunk.isEmpty() || !d->cut.isEmpty())
        return;
    if (d->format == Impl::Format::Unknown) {
        d->head.append(chunk.data(), chunk.size());
        if (d->head.size() >= 2)
            d->decideFormat();
        return;
    }
    d->route(chunk.data(), chunk.size());
}

void XmltvReader::finish()
{
    if (d->format == Impl::Format::Unknown) {
        if (d->head.isEmpty())
            throw XmltvError(QStringLiteral("The guide is empty"));
        d->decideFormat();
    }
    if (!d->cut.isEmpty())
        return;
    if (d->format == Impl::Format::Gzip && !d->zEnded)
        throw XmltvError(QStringLiteral("The guide's compressed data ends early"));
    d->pushXml(nullptr, 0, true);
    if (!d->done && d->cut.isEmpty())
        throw XmltvError(QStringLiteral("The guide document ends early"));
}

bool XmltvReader::wasCut() const
{
    return !d->cut.isEmpty();
}

QString XmltvReader::cutReason() const
{
    return d->cut;
}

qint64 XmltvReader::xmlBytes() const
{
    return d->bytes;
}

qint64 XmltvReader::programmeCount() const
{
    return d->programmes;
}

qint64 XmltvReader::skippedProgrammes() const
{
    return d->skipped;
}

std::optional<qint64> XmltvReader::parseTime(QStringView text)
{
    text = text.trimmed();
    int y = 0, mo = 0, da = 0, h = 0, mi = 0, se = 0;
    if (!readDigits(text, 0, 4, y) || !readDigits(text, 4, 2, mo) || !readDigits(text, 6, 2, da) ||
        !readDigits(text, 8, 2, h) || !readDigits(text, 10, 2, mi))
        return std::nullopt;
    qsizetype at = 12;
    if (readDigits(text, 12, 2, se))
        at = 14;
    if (mo < 1 || mo > 12 || da < 1 || da > 31 || h > 23 || mi > 59 || se > 60)
        return std::nullopt;
    qint64 offsetMin = 0;
    QStringView rest = text.mid(at).trimmed();
    if (!rest.isEmpty()) {
        const QChar sign = rest[0];
        int oh = 0, om = 0;
        if ((sign != u'+' && sign != u'-') || !readDigits(rest, 1, 2, oh) || !readDigits(rest, 3, 2, om) ||
            rest.size() != 5)
            return std::nullopt;
        offsetMin = (oh * 60 + om) * (sign == u'-' ? -1 : 1);
    }
    const qint64 days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(da));
    const qint64 secs = days * 86400 + h * 3600 + mi * 60 + se - offsetMin * 60;
    return secs * 1000;
}
