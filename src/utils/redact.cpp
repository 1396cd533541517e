#include "utils/redact.h"

#include <QStringList>
#include <QUrlQuery>

namespace redact {

namespace {
const QString kMask = QStringLiteral("***");
}

QString url(const QUrl &in)
{
    QUrl u = in;
    if (!u.userInfo().isEmpty())
        u.setUserInfo(kMask);
    if (u.hasQuery()) {
        QStringList parts;
        for (const QString &item : u.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            parts.append(eq < 0 ? item : item.left(eq + 1) + kMask);
        }
        u.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    // Stream addresses: /live|movie|series|timeshift/<user>/<password>/…
    QStringList segments = u.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 2 < segments.size(); ++i) {
        const QString s = segments.at(i).toLower();
        if (s == QLatin1String("live") || s == QLatin1String("movie") || s == QLatin1String("series") ||
            s == QLatin1String("timeshift")) {
            segments[i + 1] = kMask;
            segments[i + 2] = kMask;
            break;
        }
    }
    u.setPath(segments.join(QLatin1Char('/')), QUrl::StrictMode);
    return u.toString(QUrl::FullyEncoded);
}

QString inText(QString text, const QUrl &u)
{
    const QString masked = url(u);
    for (const QString &form : {u.toString(QUrl::FullyEncoded), u.toString(), u.toDisplayString()}) {
        if (!form.isEmpty())
            text.replace(form, masked);
    }
    return text;
}

} // namespace redact
