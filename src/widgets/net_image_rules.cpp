/*
 * Stateless checks for QML that decide whether an image address is fetched and how wide it is
 * decoded.
 */
#include "widgets/net_image_rules.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

NetImageRules::NetImageRules(QObject *parent)
    : QObject(parent)
{}

NetImageRules *NetImageRules::create(QQmlEngine *, QJSEngine *)
{
    return new NetImageRules;
}

bool NetImageRules::isNetworkUrl(const QString &url)
{
    // Strict parsing rejects a malformed address instead of repairing it.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int NetImageRules::decodeWidth(qreal logicalWidth, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const qreal pixels = std::round(std::max<qreal>(logicalWidth, 0) * ratio);
    // Must precede the cast, as NaN would pass through the clamp. A width of 100.4 at ratio 1.5
    // gives 151, and 20 at ratio 1 is raised to 48.
    if (!std::isfinite(pixels))
        return kMaxDecodeWidth;
    return static_cast<int>(std::clamp<qreal>(pixels, kMinDecodeWidth, kMaxDecodeWidth));
}
