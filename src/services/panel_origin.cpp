#include "services/panel_origin.h"

#include "utils/log.h"

#include <QUrl>

namespace panel_origin {

QString resolve(const QString &builtIn, const QString &override)
{
    if (override.isEmpty())
        return builtIn;
    const QUrl url(override, QUrl::StrictMode);
    const QString host = url.host().toLower();
    const bool loopback = host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost");
    const bool plainOrigin = url.isValid() && url.scheme() == QLatin1String("http") && url.port() > 0 &&
                             url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == QLatin1String("/")) &&
                             !url.hasQuery() && !url.hasFragment();
    if (!loopback || !plainOrigin) {
        qCWarning(lcPanel).noquote() << kOverrideVariable
                                     << "is only taken for http://127.0.0.1:PORT or http://localhost:PORT; using"
                                     << builtIn;
        return builtIn;
    }
    const QString origin = url.adjusted(QUrl::RemovePath).toString();
    qCInfo(lcPanel).noquote() << "panel overridden for this run:" << origin;
    return origin;
}

const QString &current()
{
    static const QString origin =
        resolve(QStringLiteral(ZENVIO_PANEL_BASE_URL), qEnvironmentVariable(kOverrideVariable));
    return origin;
}

} // namespace panel_origin
