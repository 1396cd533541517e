#include "services/m3u_parser.h"

#include "services/net_fetch.h"
#include "utils/log.h"
#include "utils/redact.h"
#include "utils/user_error.h"
#include "utils/worker.h"

#include <QFile>
#include <QVarLengthArray>

#include <simdjson.h>

#include <cstring>

namespace {

const QString kInvalidFormat = QStringLiteral("Geçersiz M3U formatı");
const QString kUnreachable = QStringLiteral("Sunucuya bağlanılamadı");

// Length of the white-space code point that ends at `end` (exclusive), or 0. Covers ASCII white
// space, the Unicode spaces and the byte-order mark, which trimming removes as well.
int trailingSpaceLen(const char *begin, const char *end)
{
    const auto at = [end](int back) { return static_cast<unsigned char>(end[-back]); };
    const qsizetype n = end - begin;
    if (n >= 1) {
        const unsigned char c = at(1);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D))
            return 1;
        if (c < 0x80)
            return 0;
    }
    if (n >= 2 && at(2) == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0))
        return 2;
    if (n >= 3) {
        const unsigned char a = at(3), b = at(2), c = at(1);
        if ((a == 0xE1 && b == 0x9A && c == 0x80) ||
            (a == 0xE2 && b == 0x80 && ((c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF)) ||
            (a == 0xE2 && b == 0x81 && c == 0x9F) || (a == 0xE3 && b == 0x80 && c == 0x80) ||
            (a == 0xEF && b == 0xBB && c == 0xBF))
            return 3;
    }
    return 0;
}

int leadingSpaceLen(const char *begin, const char *end)
{
    const qsizetype n = end - begin;
    if (n < 1)
        return 0;
    const auto c0 = static_cast<unsigned char>(begin[0]);
    if (c0 == ' ' || (c0 >= 0x09 && c0 <= 0x0D))
        return 1;
    if (c0 < 0x80)
        return 0;
    for (int len = 2; len <= 3 && len <= n; ++len) {
        if (trailingSpaceLen(begin, begin + len) == len)
            return len;
    }
    return 0;
}

QByteArrayView trimmed(QByteArrayView s)
{
    const char *b = s.data();
    const char *e = b + s.size();
    while (int k = leadingSpaceLen(b, e))
        b += k;
    while (int k = trailingSpaceLen(b, e))
        e -= k;
    return {b, e - b};
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

QString toQString(QByteArrayView v)
{
    return QString::fromUtf8(v);
}

// Attribute names repeat on every line: share one string for the common ones.
QString attributeName(QByteArrayView name)
{
    static const QString known[] = {QStringLiteral("tvg-id"),       QStringLiteral("tvg-name"),
                                    QStringLiteral("tvg-logo"),     QStringLiteral("group-title"),
                                    QStringLiteral("catchup"),      QStringLiteral("catchup-source"),
                                    QStringLiteral("catchup-days"), QStringLiteral("tvg-chno")};
    for (const QString &k : known) {
        if (name.size() == k.size() && QLatin1StringView(name) == k)
            return k;
    }
    return toQString(name);
}

// U+2028 and U+2029 end a line for the title pattern just like CR and LF.
bool isLineTerminatorAt(const char *p, const char *end)
{
    if (*p == '\n' || *p == '\r')
        return true;
    return end - p >= 3 && static_cast<unsigned char>(p[0]) == 0xE2 && static_cast<unsigned char>(p[1]) == 0x80 &&
           (static_cast<unsigned char>(p[2]) == 0xA8 || static_cast<unsigned char>(p[2]) == 0xA9);
}

// The attributes of one "#EXTINF:" line as views into the line, in order of appearance.
struct ExtInf
{
    struct Attr
    {
        QByteArrayView name;
        QByteArrayView value;
    };
    QVarLengthArray<Attr, 8> attrs;
    std::optional<QByteArrayView> title;

    // The last occurrence wins, as in a map filled left to right.
    [[nodiscard]] const Attr *find(QByteArrayView name) const
    {
        for (qsizetype i = attrs.size() - 1; i >= 0; --i) {
            if (attrs[i].name == name)
                return &attrs[i];
        }
        return nullptr;
    }
};

ExtInf scanExtInf(QByteArrayView line)
{
    ExtInf out;
    const char *const begin = line.data();
    const char *const end = begin + line.size();

    // name="value" pairs, left to right, as a regular expression would find them.
    const char *p = begin;
    while (p < end) {
        if (!isNameChar(*p)) {
            ++p;
            continue;
        }
        const char *nameStart = p;
        while (p < end && isNameChar(*p))
            ++p;
        if (end - p >= 2 && p[0] == '=' && p[1] == '"') {
            const char *valueStart = p + 2;
            const auto *close =
                static_cast<const char *>(std::memchr(valueStart, '"', static_cast<size_t>(end - valueStart)));
            if (close) {
                out.attrs.append({{nameStart, p - nameStart}, {valueStart, close - valueStart}});
                p = close + 1;
                continue;
            }
        }
        ++p; // past the character that ended the name
    }

    // The title: everything after the first comma that has something behind it on the line.
    const char *afterTerminator = begin;
    for (const char *q = begin; q < end; ++q) {
        if (isLineTerminatorAt(q, end))
            afterTerminator = q + ((*q == '\n' || *q == '\r') ? 1 : 3);
    }
    const auto *comma =
        static_cast<const char *>(std::memchr(afterTerminator, ',', static_cast<size_t>(end - afterTerminator)));
    if (comma && comma + 1 < end)
        out.title = trimmed({comma + 1, end - comma - 1});
    return out;
}

std::optional<QString> attr(const ExtInf &e, QByteArrayView name)
{
    if (const ExtInf::Attr *a = e.find(name))
        return toQString(a->value);
    return std::nullopt;
}

// An attribute that is there but empty (tvg-id="") names nothing and counts as absent.
std::optional<QString> namingAttr(const ExtInf &e, QByteArrayView name)
{
    if (const ExtInf::Attr *a = e.find(name); a && !a->value.trimmed().isEmpty())
        return toQString(a->value);
    return std::nullopt;
}

// An address of a provider's movie or series stream, "…/movie/<user>/<pass>/<id>.<ext>" or
// "…/series/<user>/<pass>/<id>.<ext>" (as "m3u_plus" lists carry them), makes the entry a movie
// or a series, so those lists fill the movie and series screens too. Every other address stays
// a live channel.
void classifyVodAddress(Channel &c)
{
    const QString &url = c.streamUrl;
    if (!url.contains(QLatin1String("/movie/")) && !url.contains(QLatin1String("/series/")))
        return;
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme <= 0)
        return;
    const qsizetype pathStart = url.indexOf(QLatin1Char('/'), scheme + 3);
    if (pathStart < 0)
        return;
    qsizetype pathEnd = url.size();
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = url.indexOf(stop, pathStart);
        if (at >= 0 && at < pathEnd)
            pathEnd = at;
    }
    const QList<QStringView> parts =
        QStringView(url).mid(pathStart, pathEnd - pathStart).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const qsizetype n = parts.size();
    if (n < 4)
        return;
    int type = StreamType::Live;
    if (parts[n - 4] == QLatin1String("movie"))
        type = StreamType::Movie;
    else if (parts[n - 4] == QLatin1String("series"))
        type = StreamType::Series;
    else
        return;
    const QStringView file = parts[n - 1];
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == file.size() - 1)
        return;
    c.streamType = type;
    bool ok = false;
    const qint64 id = file.left(dot).toLongLong(&ok);
    if (ok)
        c.streamId = id;
    c.containerExtension = file.mid(dot + 1).toString();
}

// The same record Channel::fromM3uEntry builds from an attribute map, without building the map.
Channel channelFromEntry(const ExtInf &e, QByteArrayView url)
{
    const std::optional<QString> tvgId = namingAttr(e, "tvg-id");
    std::optional<QString> tvgName = namingAttr(e, "tvg-name");
    if (!tvgName && e.title)
        tvgName = toQString(*e.title);
    const QString streamUrl = toQString(url);
    QString id = tvgId ? *tvgId : tvgName ? *tvgName : Channel::stableId(streamUrl);
    Channel c(std::move(id), tvgName.value_or(QStringLiteral("Unknown")), streamUrl, attr(e, "tvg-logo"));
    c.groupTitle = attr(e, "group-title");
    c.epgChannelId = tvgId;
    c.hasCatchup = e.find("catchup") != nullptr;
    c.catchupSource = attr(e, "catchup-source");
    classifyVodAddress(c);
    return c;
}

} // namespace

QHash<QString, QString> M3uParser::parseExtInf(QByteArrayView utf8Line)
{
    const ExtInf e = scanExtInf(utf8Line);
    QHash<QString, QString> out;
    for (const ExtInf::Attr &a : e.attrs)
        out.insert(attributeName(a.name), toQString(a.value));
    if (e.title && out.value(QStringLiteral("tvg-name")).trimmed().isEmpty())
        out.insert(QStringLiteral("tvg-name"), toQString(*e.title));
    return out;
}

QHash<QString, QString> M3uParser::parseExtInf(const QString &line)
{
    return parseExtInf(QByteArrayView(line.toUtf8()));
}

QList<Channel> M3uParser::parse(const QString &text)
{
    return parse(QByteArrayView(text.toUtf8()));
}

QList<Channel> M3uParser::parse(QByteArrayView utf8)
{
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    const auto nextLine = [&p, end]() {
        const auto *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char *lineEnd = nl ? nl : end;
        const QByteArrayView line = trimmed({p, lineEnd - p});
        p = nl ? nl + 1 : end;
        return line;
    };

    if (utf8.isEmpty() || !nextLine().startsWith("#EXTM3U"))
        throw UserError(kInvalidFormat);

    QList<Channel> channels;
    // A rough first guess: an entry takes a couple of hundred bytes.
    channels.reserve(utf8.size() / 256);
    std::optional<ExtInf> pending;
    while (p < end) {
        const QByteArrayView line = nextLine();
        if (line.isEmpty())
            continue;
        if (line.startsWith("#EXTINF:")) {
            pending = scanExtInf(line);
        } else if (line.front() == '#') {
            continue;
        } else if (pending) {
            channels.append(channelFromEntry(*pending, line));
            pending.reset();
        }
    }
    return channels;
}

QCoro::Task<QList<Channel>> M3uParser::parseFromFile(QString path)
{
    // Reading, checking and parsing all happen on a worker: files can be tens of megabytes.
    // Named before awaiting: g++ 12 destroys a lambda temporary inside co_await twice.
    auto parseFile = [path] {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw UserError(f.errorString());
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            throw UserError(f.errorString());
        if (!simdjson::validate_utf8(bytes.constData(), static_cast<size_t>(bytes.size())))
            throw UserError(QStringLiteral("Invalid UTF-8 in ") + path);
        return parse(QByteArrayView(bytes));
    };
    co_return co_await worker::run(std::move(parseFile));
}

QCoro::Task<M3uParser::FetchResult> M3uParser::fetch(QString url, QNetworkAccessManager *network)
{
    QStringList candidates{url};
    if (url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        candidates.append(QStringLiteral("http://") + url.mid(8));

    for (const QString &candidate : std::as_const(candidates)) {
        // Any failure (no answer, a status other than 200, a body that does not decode or
        // parse) moves on to the next address; only the last word reaches the user.
        try {
            auto download = fetchPatient(QUrl(candidate), network);
            const PatientResponse response = co_await std::move(download);
            if (response.status != 200) {
                qCDebug(lcNet) << "M3U list answered" << response.status << redact::url(QUrl(candidate));
                continue;
            }
            const QByteArray body = response.body;
            const QByteArray contentType = response.header("Content-Type");
            auto parsing = worker::run([body, contentType] {
                const QByteArray utf8 = decodeBodyUtf8(body, contentType);
                return parse(QByteArrayView(utf8));
            });
            QList<Channel> channels = co_await std::move(parsing);
            co_return FetchResult{std::move(channels), candidate};
        } catch (const std::exception &e) {
            qCDebug(lcNet) << "M3U list failed at" << redact::url(QUrl(candidate)) << ":"
                           << redact::inText(QString::fromUtf8(e.what()), QUrl(candidate));
            if (isTlsFailure(e))
                break;
        }
    }
    throw UserError(kUnreachable);
}

QCoro::Task<QList<Channel>> M3uParser::parseFromUrl(QString url, QNetworkAccessManager *network)
{
    auto fetching = fetch(std::move(url), network);
    FetchResult result = co_await std::move(fetching);
    co_return std::move(result.channels);
}
