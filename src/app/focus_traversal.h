#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Directional focus movement for remote controls: the arrow keys move the focus to the nearest
// focusable item on screen in that direction, whatever the item tree looks like. Focusable
// means visible, enabled and taking part in traversal (activeFocusOnTab).
class FocusTraversal : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static FocusTraversal *create(QQmlEngine *, QJSEngine *);

    // Moves the focus from `from` in the direction of an arrow key (Qt::Key_Left … Key_Down).
    // False when nothing lies that way, so the key can go on to a list or page. A region entered
    // from outside may redirect the move with a function `focusEntryFor(candidate)`. Along a list
    // or grid view, from one delegate to the next, the view's own order decides (it makes the
    // next row if need be); leaving the view goes by geometry like any other move.
    Q_INVOKABLE bool move(QQuickItem *from, int key) const;
    // Focuses the first focusable item of `scope` in reading order whose top edge lies more
    // than `minTop` below the scope's top, else the first of them. False when there is none.
    Q_INVOKABLE bool focusFirst(QQuickItem *scope, qreal minTop = 0) const;
    // Whether `item` is `scope` or lies inside it.
    Q_INVOKABLE bool contains(QQuickItem *scope, QQuickItem *item) const;
    // Scrolls the enclosing flickables so that the item is in view.
    Q_INVOKABLE void ensureVisible(QQuickItem *item) const;
    // Where `item` can be seen: the window cut by every clipping ancestor (a list's viewport, a
    // flickable), in the item's own coordinates before its scale and transforms. Empty while
    // the item is in no window.
    Q_INVOKABLE QRectF drawableArea(QQuickItem *item) const;

private:
    explicit FocusTraversal(QObject *parent = nullptr);
};
