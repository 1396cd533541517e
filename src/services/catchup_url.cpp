/*
 * Chooses how a channel's archive is addressed and builds the address for one programme. For M3U
 * channels, modeOf takes the stated mode or falls back on inferMode, and m3uUrl turns that mode
 * into an address, with expand filling the placeholders. The two Xtream functions need no mode:
 * they build from the account and stream id, sharing the minute and start-time helpers with the Xc
 * case. Times arrive as Unix milliseconds and are cut to seconds or minutes, and a time zone
 * matters only where a date or clock time is written out. Apart from compiled expressions, no
 * state is kept between calls.
 */
#include "services/catchup_url.h"

#include "services/net_fetch.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrlQuery>

namespace catchup {

namespace {

qint64 secs(qint64 ms)
{
    return ms / 1000;
}

// Pads to two digits with a zero: 7 becomes "07".
QString two(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// "Y-m-d:H-M" style: the letters Y m d H M S become the parts of the time, the rest stays.
QString formatParts(QStringView format, const QDateTime &t)
{
    QString out;
    for (const QChar c : format) {
        switch (c.unicode()) {
        case u'Y':
            out += QString::number(t.date().year());
            break;
        case u'm':
            out += two(t.date().month());
            break;
        case u'd':
            out += two(t.date().day());
            break;
        case u'H':
            out += two(t.time().hour());
            break;
        case u'M':
            out += two(t.time().minute());
            break;
        case u'S':
            out += two(t.time().second());
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The start as wall-clock time in the given zone. Seconds are dropped, so 20:30:45 becomes
// "20-30".
QString xtreamStart(qint64 startMs, const QTimeZone &zone)
{
    return formatParts(u"Y-m-d:H-M", QDateTime::fromMSecsSinceEpoch(startMs, zone));
}

qint64 minutesOf(qint64 startMs, qint64 stopMs)
{
    // Rounded up so that the end is not cut off: 90000 ms gives 149999 / 60000 = 2 minutes. A stop
    // at or before the start still gives 1.
    return std::max<qint64>(1, (stopMs - startMs + 59999) / 60000);
}

// Encodes the slash as well, so "a/b" becomes "a%2Fb" and remains one path segment.
QString pathPart(const QString &s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

} // namespace

std::optional<Mode> modeFromName(QStringView name)
{
    const QString n = name.trimmed().toString().toLower();
    if (n == u"default")
        return Mode::Default;
    if (n == u"append")
        return Mode::Append;
    if (n == u"shift" || n == u"timeshift")
        return Mode::Shift;
    if (n == u"flussonic" || n == u"flussonic-hls" || n == u"flussonic-ts" || n == u"fs")
        return Mode::Flussonic;
    if (n == u"xc")
        return Mode::Xc;
    // An empty or unknown name gives none, which modeOf takes as a reason to infer the mode.
    return std::nullopt;
}

Mode inferMode(const Channel &channel)
{
    // A source of blanks alone counts as absent.
    if (channel.catchupSource && !channel.catchupSource->trimmed().isEmpty()) {
        const QString s = channel.catchupSource->trimmed();
        return s.startsWith(u'?') || s.startsWith(u'&') ? Mode::Append : Mode::Default;
    }
    const QString path = QUrl(channel.streamUrl).path();
    // Tested on the path alone, so a query has no influence. "/live/u/p/123.ts" and "/u/p/123"
    // both match; the last segment must be digits with at most one extension.
    static const QRegularExpression xc(QStringLiteral("^/(live/)?[^/]+/[^/]+/\\d+(\\.\\w+)?$"));
    if (xc.match(path).hasMatch())
        return Mode::Xc;
    if (path.endsWith(u"/mpegts") || path.endsWith(u"/index.m3u8") || path.endsWith(u"/video.m3u8"))
        return Mode::Flussonic;
    return Mode::Shift;
}

// Copies the template piece by piece, with `last` marking the end of what has been copied.
// Inserted values are not scanned again, so a placeholder inside one would stay as text.
QString expand(const QString &tmpl, qint64 startMs, qint64 stopMs, qint64 nowMs, const QTimeZone &zone)
{
    static const QRegularExpression token(QStringLiteral("\\$?\\{([A-Za-z]+)(?::([^}]*))?\\}"));
    const QDateTime startLocal = QDateTime::fromMSecsSinceEpoch(startMs, zone);
    const QDateTime endLocal = QDateTime::fromMSecsSinceEpoch(stopMs, zone);
    QString out;
    qsizetype last = 0;
    auto it = token.globalMatch(tmpl);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        const QString arg = m.captured(2);
        // "{utc:}" has an empty argument and is treated like "{utc}".
        const bool hasArg = m.capturedLength(2) > 0;
        std::optional<QString> value;
        auto divided = [&](qint64 seconds) -> std::optional<QString> {
            if (!hasArg)
                return QString::number(seconds);
            bool ok = false;
            const qint64 by = arg.toLongLong(&ok);
            // A divisor that is not a positive number leaves the whole placeholder in place.
            // Division drops the rest: 100 seconds with ":60" gives 1.
            if (!ok || by <= 0)
                return std::nullopt;
            return QString::number(seconds / by);
        };
        if (name == u"utc" || name == u"start") {
            value = hasArg ? formatParts(arg, startLocal) : QString::number(secs(startMs));
        } else if (name == u"utcend" || name == u"end") {
            value = hasArg ? formatParts(arg, endLocal) : QString::number(secs(stopMs));
        } else if ((name == u"lutc" || name == u"now" || name == u"timestamp") && !hasArg) {
            value = QString::number(secs(nowMs));
        } else if (name == u"duration") {
            // The difference of two values already cut to seconds, so it agrees with {utcend}
            // minus {utc}. From 1500 ms to 3400 ms that is 3 - 1 = 2, while cutting the 1900 ms
            // length would give 1.
            value = divided(secs(stopMs) - secs(startMs));
        } else if (name == u"offset") {
            value = divided(secs(nowMs) - secs(startMs));
        } else if (name.size() == 1 && QStringLiteral("YmdHMS").contains(name) && !hasArg) {
            value = formatParts(name, startLocal);
        }
        // `last` is not moved, so the unknown placeholder is copied unchanged with the next piece
        // of text.
        if (!value)
            continue;
        out += QStringView(tmpl).mid(last, m.capturedStart() - last);
        out += *value;
        last = m.capturedEnd();
    }
    out += QStringView(tmpl).mid(last);
    return out;
}

std::optional<QUrl> m3uUrl(const Channel &channel, Mode mode, qint64 startMs, qint64 stopMs, qint64 nowMs,
                           const QTimeZone &zone)
{
    const QString source = channel.catchupSource.value_or(QString()).trimmed();
    const QString stream = channel.streamUrl;
    QString text;
    switch (mode) {
    case Mode::Default:
        if (source.isEmpty())
            return std::nullopt;
        text = expand(source, startMs, stopMs, nowMs, zone);
        break;
    case Mode::Append:
        if (source.isEmpty())
            return std::nullopt;
        text = stream + expand(source, startMs, stopMs, nowMs, zone);
        break;
    case Mode::Shift:
        // A stream address that already has a query gets its parameters added with "&"; a second
        // "?" would become part of the existing query.
        text = stream + (stream.contains(u'?') ? u'&' : u'?') +
               expand(QStringLiteral("utc={utc}&lutc={lutc}"), startMs, stopMs, nowMs, zone);
        break;
    case Mode::Flussonic: {
        // Only the path is rewritten, so the stream's query is carried over to the archive
        // address.
        QUrl url(stream);
        QString path = url.path();
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString file = path.mid(slash + 1);
        const QString dir = path.left(slash + 1);
        // For a start at second 1000, "/ch/mpegts" becomes "/ch/timeshift_abs-1000.ts".
        if (file == u"mpegts" || file.endsWith(u".ts")) {
            path = dir + expand(QStringLiteral("timeshift_abs-{utc}.ts"), startMs, stopMs, nowMs, zone);
        } else if (file.endsWith(u".m3u8")) {
            const QString name = file.chopped(5) == u"index" ? QStringLiteral("index") : file.chopped(5);
            // The playlist keeps its name: "video.m3u8" for one hour from second 1000 becomes
            // "video-1000-3600.m3u8".
            path = dir + name + expand(QStringLiteral("-{utc}-{duration}.m3u8"), startMs, stopMs, nowMs, zone);
        } else {
            // Any other last segment is kept as a folder: "/ch" becomes
            // "/ch/timeshift_abs-1000.ts".
            path = path + expand(QStringLiteral("/timeshift_abs-{utc}.ts"), startMs, stopMs, nowMs, zone);
        }
        url.setPath(path);
        text = url.toString();
        break;
    }
    case Mode::Xc: {
        QUrl url(stream);
        QStringList parts = url.path().split(u'/', Qt::SkipEmptyParts);
        if (!parts.isEmpty() && parts.first() == u"live")
            parts.removeFirst();
        // A channel can state xc whatever its address looks like, so the shape is checked here
        // too: user, password and id must be left once "live" is gone.
        if (parts.size() != 3)
            return std::nullopt;
        QString id = parts[2];
        QString ext = QStringLiteral("ts");
        if (const qsizetype dot = id.lastIndexOf(u'.'); dot > 0) {
            ext = id.mid(dot + 1);
            id.truncate(dot);
        }
        // "/live/u/p/123.m3u8" for 90 minutes from 20:30 on 5 March 2024 gives
        // "/timeshift/u/p/90/2024-03-05:20-30/123.m3u8". Without an extension on the id, "ts" is
        // used.
        url.setPath(QStringLiteral("/timeshift/") + parts[0] + u'/' + parts[1] + u'/' +
                    QString::number(minutesOf(startMs, stopMs)) + u'/' + xtreamStart(startMs, zone) + u'/' + id + u'.' +
                    ext);
        // Unlike the Flussonic case, the stream's own query is dropped.
        url.setQuery(QString());
        text = url.toString();
        break;
    }
    }
    const QUrl url(text);
    // Checked for every mode, since a template can expand to any text.
    if (!url.isValid() || !isFetchableUrl(url))
        return std::nullopt;
    return url;
}

QUrl xtreamTimeshift(const xtream::Account &account, qint64 streamId, qint64 startMs, qint64 stopMs,
                     const QTimeZone &serverZone)
{
    QString base = account.base;
    // The path below begins with its own slash, so trailing ones are removed to avoid an empty
    // segment.
    while (base.endsWith(u'/'))
        base.chop(1);
    // Joined, not formatted: percent signs of the encoded name and password stay as they are.
    return QUrl(base + QStringLiteral("/timeshift/") + pathPart(account.username) + u'/' + pathPart(account.password) +
                    u'/' + QString::number(minutesOf(startMs, stopMs)) + u'/' + xtreamStart(startMs, serverZone) +
                    u'/' + QString::number(streamId) + QStringLiteral(".ts"),
                QUrl::StrictMode);
}

QUrl xtreamTimeshiftPhp(const xtream::Account &account, qint64 streamId, qint64 startMs, qint64 stopMs,
                        const QTimeZone &serverZone)
{
    QString base = account.base;
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl url(base + QStringLiteral("/streaming/timeshift.php"));
    QUrlQuery q;
    // Encoded before it enters the query: an "&" in a name or password becomes "%26" and cannot
    // start another parameter.
    q.addQueryItem(QStringLiteral("username"), QString::fromLatin1(QUrl::toPercentEncoding(account.username)));
    q.addQueryItem(QStringLiteral("password"), QString::fromLatin1(QUrl::toPercentEncoding(account.password)));
    q.addQueryItem(QStringLiteral("stream"), QString::number(streamId));
    q.addQueryItem(QStringLiteral("start"), xtreamStart(startMs, serverZone));
    q.addQueryItem(QStringLiteral("duration"), QString::number(minutesOf(startMs, stopMs)));
    url.setQuery(q);
    return url;
}

Mode modeOf(const Channel &channel)
{
    const std::optional<Mode> stated =
        channel.extraHeaders ? modeFromName(channel.extraHeaders->value(u"catchup")) : std::nullopt;
    if (!stated)
        return inferMode(channel);
    // The two template modes are decided by the template itself: lists write "default" for a
    // template that starts with "?" (which can only be appended), and either word where there is
    // no template at all.
    if (*stated == Mode::Default || *stated == Mode::Append)
        return inferMode(channel);
    // A stated shift, flussonic or xc wins even if the channel has a catch-up source; m3uUrl does
    // not use the source in those modes.
    return *stated;
}

int archiveDaysOf(const Channel &channel)
{
    if (!channel.extraHeaders)
        return 0;
    bool ok = false;
    const int days = channel.extraHeaders->value(u"catchupDays").toInt(&ok);
    // A missing, non-numeric, zero or negative value gives 0, for which available assumes its
    // default reach.
    return ok && days > 0 ? days : 0;
}

bool available(const Channel &channel, qint64 startMs, qint64 nowMs, int archiveDays)
{
    // Only the start is compared with now, so a programme still on the air counts as available.
    if (!channel.hasCatchup || startMs >= nowMs)
        return false;
    // Widened before multiplying: 25 days are already 2160000000 ms, more than a 32-bit int holds.
    const qint64 reach = qint64(archiveDays > 0 ? archiveDays : 7) * 24 * 3600 * 1000;
    return nowMs - startMs <= reach;
}

} // namespace catchup
