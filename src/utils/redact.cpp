/*
 * Masks the account parts of addresses before they reach a log line or a message. url() does the
 * masking on a parsed address. inText() uses it for one known address, while inLog() finds
 * addresses by pattern and passes each one through it.
 */
#include "utils/redact.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

namespace redact {

namespace {
const QString kMask = QStringLiteral("***");
}

QString url(const QUrl &in)
{
    QUrl u = in;
    // Replaces user name and password together, as one mask.
    if (!u.userInfo().isEmpty())
        u.setUserInfo(kMask);
    if (u.hasQuery()) {
        QStringList parts;
        // Splitting the encoded query keeps an escaped "&" inside its value. "user=bob&x" becomes
        // "user=***&x": an item without "=" has no value to hide.
        for (const QString &item : u.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            parts.append(eq < 0 ? item : item.left(eq + 1) + kMask);
        }
        u.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    // Stream addresses: /live|movie|series|timeshift/<user>/<password>/…
    QStringList segments = u.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    bool masked = false;
    for (qsizetype i = 0; i + 2 < segments.size(); ++i) {
        const QString s = segments.at(i).toLower();
        if (s == QLatin1String("live") || s == QLatin1String("movie") || s == QLatin1String("series") ||
            s == QLatin1String("timeshift") || s == QLatin1String("playlist")) {
            segments[i + 1] = kMask;
            segments[i + 2] = kMask;
            masked = true;
            break;
        }
    }
    // The short live form: /<user>/<password>/<stream id>[.ext]
    // Never destroyed: log lines may still be redacted while static objects are torn down.
    static const auto *const streamId = new QRegularExpression(QStringLiteral("^\\d+(\\.[A-Za-z0-9]+)?$"));
    // The leading slash yields an empty first segment, so four segments mean three path parts.
    // "/bob/pw/12.ts" is masked, but "/img/a/b.png" is not, as its last part is no number.
    if (!masked && segments.size() == 4 && segments.at(0).isEmpty() && !segments.at(1).isEmpty() &&
        !segments.at(2).isEmpty() && streamId->match(segments.at(3)).hasMatch()) {
        segments[1] = kMask;
        segments[2] = kMask;
    }
    u.setPath(segments.join(QLatin1Char('/')), QUrl::StrictMode);
    return u.toString(QUrl::FullyEncoded);
}

QString inText(QString text, const QUrl &u)
{
    const QString masked = url(u);
    // An empty form is skipped because replacing an empty string would insert the mask at every
    // position.
    for (const QString &form : {u.toString(QUrl::FullyEncoded), u.toString(), u.toDisplayString()}) {
        if (!form.isEmpty())
            text.replace(form, masked);
    }
    return text;
}

QString inLog(QString text)
{
    // Never destroyed: an engine torn down at exit still hands over its last log lines.
    static const auto *const address =
        new QRegularExpression(QStringLiteral("https?://[^\\s\"'<>]+"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (auto it = address->globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += url(QUrl(m.captured(), QUrl::TolerantMode));
        from = m.capturedEnd();
    }
    // A match is at least eight characters long, so zero here means that no address was found.
    if (from == 0)
        return text;
    out += QStringView(text).mid(from);
    return out;
}

} // namespace redact
