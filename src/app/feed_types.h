#pragma once

#include "app/link_opener.h"
#include "app/snack_bar.h"
#include "providers/panel_feed.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The process-wide panel feed, link opener and snack bar as singletons of the Zenvio QML module
// (foreign types, so QML never builds second instances of its own).
struct PanelFeedType
{
    Q_GADGET
    QML_FOREIGN(PanelFeed)
    QML_NAMED_ELEMENT(PanelFeed)
    QML_SINGLETON

public:
    static PanelFeed *create(QQmlEngine *, QJSEngine *)
    {
        PanelFeed *feed = &PanelFeed::instance();
        QJSEngine::setObjectOwnership(feed, QJSEngine::CppOwnership);
        return feed;
    }
};

struct LinkOpenerType
{
    Q_GADGET
    QML_FOREIGN(LinkOpener)
    QML_NAMED_ELEMENT(LinkOpener)
    QML_SINGLETON

public:
    static LinkOpener *create(QQmlEngine *, QJSEngine *)
    {
        LinkOpener *opener = &LinkOpener::instance();
        QJSEngine::setObjectOwnership(opener, QJSEngine::CppOwnership);
        return opener;
    }
};

struct SnackBarType
{
    Q_GADGET
    QML_FOREIGN(SnackBar)
    QML_NAMED_ELEMENT(SnackBar)
    QML_SINGLETON

public:
    static SnackBar *create(QQmlEngine *, QJSEngine *)
    {
        SnackBar *bar = &SnackBar::instance();
        QJSEngine::setObjectOwnership(bar, QJSEngine::CppOwnership);
        return bar;
    }
};
