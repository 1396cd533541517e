#pragma once

#include <QQuickItem>
#include <QString>

namespace test_support {

// The item named `name` at or below `item` in the visual tree. Delegates of views hang in the
// visual tree only, not among the window's object children, so findChild() misses them.
inline QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace test_support
