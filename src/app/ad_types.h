#pragma once

#include "services/ad_cache.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The process-wide ad cache as the Zenvio module's `Ads` singleton: the ready banners, the
// once-per-process impression count and the checked click.
struct AdCacheType
{
    Q_GADGET
    QML_FOREIGN(AdCache)
    QML_NAMED_ELEMENT(Ads)
    QML_SINGLETON

public:
    static AdCache *create(QQmlEngine *, QJSEngine *)
    {
        AdCache *ads = &AdCache::instance();
        QJSEngine::setObjectOwnership(ads, QJSEngine::CppOwnership);
        return ads;
    }
};
