#pragma once

#include "app/content_opener.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// Makes the process-wide opener the ContentOpener singleton of the Zenvio QML module. Registered
// as a foreign type: with the singleton macros on the class itself, Qt 6.4 builds a second opener
// through its public constructor, and the pages listening to QML's one never hear a request.
struct ContentOpenerType
{
    Q_GADGET
    QML_FOREIGN(ContentOpener)
    QML_NAMED_ELEMENT(ContentOpener)
    QML_SINGLETON

public:
    static ContentOpener *create(QQmlEngine *, QJSEngine *)
    {
        ContentOpener *opener = &ContentOpener::instance();
        QJSEngine::setObjectOwnership(opener, QJSEngine::CppOwnership);
        return opener;
    }
};
