#include "app/focus_traversal.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

void collect(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || !item->isEnabled() || item->opacity() <= 0.0)
        return;
    if (item->activeFocusOnTab() && item->width() > 0 && item->height() > 0)
        out.append(item);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, out);
}

// The open popup (menu, dialog) that holds the item, if any: the arrows stay inside it.
QQuickItem *enclosingPopup(QQuickItem *item)
{
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->inherits("QQuickPopupItem"))
            return p;
    }
    return nullptr;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Whether `item` is `scope` or lies inside it.
bool inside(const QQuickItem *scope, const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (p == scope)
            return true;
    }
    return false;
}

bool focusable(const QQuickItem *item)
{
    return item->isVisible() && item->isEnabled() && item->activeFocusOnTab() && item->width() > 0 &&
           item->height() > 0;
}

// A region entered from outside may name where the focus lands instead of the nearest item: an
// ancestor of `candidate` that does not hold `from` and has a function
// `focusEntryFor(candidate)` returning the item to focus (or null to keep the candidate).
QQuickItem *entryPoint(QQuickItem *from, QQuickItem *candidate)
{
    for (QQuickItem *p = candidate->parentItem(); p; p = p->parentItem()) {
        if (inside(p, from))
            break;
        const QMetaObject *meta = p->metaObject();
        if (meta->indexOfMethod("focusEntryFor(QVariant)") < 0)
            continue;
        QVariant chosen;
        if (!QMetaObject::invokeMethod(p, "focusEntryFor", Q_RETURN_ARG(QVariant, chosen),
                                       Q_ARG(QVariant, QVariant::fromValue(candidate))))
            break;
        auto *entry = qobject_cast<QQuickItem *>(chosen.value<QObject *>());
        if (entry && entry != from && focusable(entry))
            return entry;
        break;
    }
    return candidate;
}

// The delegate of a list or grid view that `item` is or lies in, with its view; null when the
// item is in no view's delegate (a header, a footer and the highlight are not delegates).
QQuickItem *enclosingDelegate(QQuickItem *item, QQuickItem **view)
{
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        QQuickItem *content = p->parentItem();
        QQuickItem *flickable = content ? content->parentItem() : nullptr;
        if (!flickable || !flickable->inherits("QQuickFlickable"))
            continue;
        if (flickable->property("contentItem").value<QQuickItem *>() != content)
            continue;
        if (!flickable->inherits("QQuickItemView"))
            return nullptr;
        *view = flickable;
        return p;
    }
    return nullptr;
}

int viewIndexAt(QQuickItem *view, QPointF point)
{
    int index = -1;
    QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, point.x()),
                              Q_ARG(qreal, point.y()));
    return index;
}

QQuickItem *viewItemAt(QQuickItem *view, int index)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

// The name of the value of an enumerated property ("Vertical", "TopToBottom"…).
QByteArray enumKey(const QObject *object, const char *name)
{
    const QMetaObject *meta = object->metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(name));
    if (!property.isEnumType())
        return {};
    return property.enumerator().valueToKey(property.read(object).toInt());
}

// The index one step along a list view from `index`, or -1 when the key goes across the list or
// past its ends (or the list lays out in an order this does not follow).
int listStep(QQuickItem *view, int index, int key)
{
    int step = 0;
    if (enumKey(view, "orientation") == "Vertical") {
        if (enumKey(view, "verticalLayoutDirection") == "TopToBottom")
            step = key == Qt::Key_Down ? 1 : key == Qt::Key_Up ? -1 : 0;
    } else if (enumKey(view, "effectiveLayoutDirection") == "LeftToRight") {
        step = key == Qt::Key_Right ? 1 : key == Qt::Key_Left ? -1 : 0;
    }
    const int target = index + step;
    if (step == 0 || target < 0 || target >= view->property("count").toInt())
        return -1;
    return target;
}

// The one focusable item of a delegate that is not focusable itself, or null when it has none or
// several (their counterparts in another delegate are then a matter of geometry).
QQuickItem *soleFocusable(QQuickItem *delegate)
{
    QList<QQuickItem *> inside;
    collect(delegate, inside);
    return inside.size() == 1 ? inside.first() : nullptr;
}

// Within a list or grid view the view knows the neighbour: the next delegate by index along a
// list, the next cell of a grid. That spares looking at every item on screen for every step of
// a held key. Null when the move leaves the view or the neighbour cannot be told this way; the
// search by geometry then decides, as for any other item.
QQuickItem *neighbourInView(QQuickItem *from, int key)
{
    QQuickItem *view = nullptr;
    QQuickItem *delegate = enclosingDelegate(from, &view);
    if (!delegate)
        return nullptr;
    // The same part of the next delegate: the delegate itself, or its one focusable item.
    if (delegate != from && soleFocusable(delegate) != from)
        return nullptr;
    const QPointF centre(delegate->x() + delegate->width() / 2, delegate->y() + delegate->height() / 2);
    const int index = viewIndexAt(view, centre);
    if (index < 0)
        return nullptr;
    QQuickItem *next = nullptr;
    if (view->inherits("QQuickListView")) {
        const int target = listStep(view, index, key);
        if (target < 0)
            return nullptr;
        next = viewItemAt(view, target);
        if (!next) {
            // Past the delegates made so far: the view makes the row when it is brought in.
            const QMetaObject *meta = view->metaObject();
            const int contain = meta->enumerator(meta->indexOfEnumerator("PositionMode")).keyToValue("Contain");
            QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, target), Q_ARG(int, contain));
            next = viewItemAt(view, target);
        }
    } else if (view->inherits("QQuickGridView")) {
        // The cell next door, whichever way the grid flows; none at a row's or column's end or
        // below a short last row.
        const qreal w = view->property("cellWidth").toReal();
        const qreal h = view->property("cellHeight").toReal();
        const QPointF delta = key == Qt::Key_Left    ? QPointF(-w, 0)
                              : key == Qt::Key_Right ? QPointF(w, 0)
                              : key == Qt::Key_Up    ? QPointF(0, -h)
                                                     : QPointF(0, h);
        const int target = viewIndexAt(view, centre + delta);
        if (target < 0 || target == index)
            return nullptr;
        next = viewItemAt(view, target);
    }
    if (!next || !next->isVisible() || !next->isEnabled() || next->opacity() <= 0.0)
        return nullptr;
    if (delegate != from)
        next = soleFocusable(next);
    return next && focusable(next) ? next : nullptr;
}

// Top to bottom, then left to right; items whose tops differ by less than a few pixels count
// as one row.
void sortReadingOrder(QList<QQuickItem *> &items)
{
    std::stable_sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) {
        const QRectF ra = sceneRect(a);
        const QRectF rb = sceneRect(b);
        if (std::abs(ra.top() - rb.top()) > 4)
            return ra.top() < rb.top();
        return ra.left() < rb.left();
    });
}

} // namespace

FocusTraversal::FocusTraversal(QObject *parent)
    : QObject(parent)
{}

FocusTraversal *FocusTraversal::create(QQmlEngine *, QJSEngine *)
{
    return new FocusTraversal;
}

bool FocusTraversal::move(QQuickItem *from, int key) const
{
    if (!from || !from->window())
        return false;
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    if (QQuickItem *next = neighbourInView(from, key)) {
        next->forceActiveFocus(Qt::TabFocusReason);
        ensureVisible(next);
        return true;
    }
    QList<QQuickItem *> candidates;
    QQuickItem *popup = enclosingPopup(from);
    collect(popup ? popup : from->window()->contentItem(), candidates);

    const QRectF r = sceneRect(from);
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;

    QQuickItem *best = nullptr;
    double bestScore = std::numeric_limits<double>::max();
    for (QQuickItem *c : std::as_const(candidates)) {
        if (c == from || contains(c, from) || contains(from, c))
            continue;
        const QRectF cr = sceneRect(c);
        // How far the candidate lies ahead along the movement, edge to edge, and whether it
        // shares a row (or column) with the current item.
        const double centreAhead = vertical ? cr.center().y() - r.center().y() : cr.center().x() - r.center().x();
        if ((forward ? centreAhead : -centreAhead) <= 1.0)
            continue;
        double gap = vertical ? (forward ? cr.top() - r.bottom() : r.top() - cr.bottom())
                              : (forward ? cr.left() - r.right() : r.left() - cr.right());
        gap = std::max(gap, 0.0);
        const double overlap = vertical ? std::min(r.right(), cr.right()) - std::max(r.left(), cr.left())
                                        : std::min(r.bottom(), cr.bottom()) - std::max(r.top(), cr.top());
        const double crossOffset =
            vertical ? std::abs(cr.center().x() - r.center().x()) : std::abs(cr.center().y() - r.center().y());
        // Items in line come first; among them the nearest, then the best aligned.
        const double score = overlap > 0 ? gap * 4 + crossOffset * 0.01 : 1e7 + gap + crossOffset * 2;
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    if (!best)
        return false;
    best = entryPoint(from, best);
    best->forceActiveFocus(Qt::TabFocusReason);
    ensureVisible(best);
    return true;
}

bool FocusTraversal::focusFirst(QQuickItem *scope, qreal minTop) const
{
    if (!scope)
        return false;
    QList<QQuickItem *> candidates;
    collect(scope, candidates);
    candidates.removeAll(scope);
    if (candidates.isEmpty())
        return false;
    sortReadingOrder(candidates);
    const qreal top = sceneRect(scope).top();
    QQuickItem *target = candidates.first();
    for (QQuickItem *c : std::as_const(candidates)) {
        if (sceneRect(c).top() > top + minTop) {
            target = c;
            break;
        }
    }
    target->forceActiveFocus(Qt::OtherFocusReason);
    ensureVisible(target);
    return true;
}

bool FocusTraversal::contains(QQuickItem *scope, QQuickItem *item) const
{
    return inside(scope, item);
}

void FocusTraversal::ensureVisible(QQuickItem *item) const
{
    if (!item)
        return;
    constexpr qreal kMargin = 24;
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        const QRectF r = item->mapRectToItem(p, QRectF(0, 0, item->width(), item->height()));
        const qreal contentY = p->property("contentY").toReal();
        const qreal contentHeight = p->property("contentHeight").toReal();
        const qreal originY = p->property("originY").toReal();
        qreal target = contentY;
        if (r.top() < kMargin)
            target = contentY + r.top() - kMargin;
        else if (r.bottom() > p->height() - kMargin)
            target = contentY + r.bottom() - p->height() + kMargin;
        target = std::clamp(target, originY, std::max(originY, originY + contentHeight - p->height()));
        if (!qFuzzyCompare(target + 1, contentY + 1))
            p->setProperty("contentY", target);
        const qreal contentX = p->property("contentX").toReal();
        const qreal contentWidth = p->property("contentWidth").toReal();
        const qreal originX = p->property("originX").toReal();
        qreal targetX = contentX;
        if (r.left() < kMargin)
            targetX = contentX + r.left() - kMargin;
        else if (r.right() > p->width() - kMargin)
            targetX = contentX + r.right() - p->width() + kMargin;
        targetX = std::clamp(targetX, originX, std::max(originX, originX + contentWidth - p->width()));
        if (!qFuzzyCompare(targetX + 1, contentX + 1))
            p->setProperty("contentX", targetX);
    }
}

QRectF FocusTraversal::drawableArea(QQuickItem *item) const
{
    if (!item || !item->window() || !item->parentItem())
        return {};
    // Mapped into the parent, so the item's own enlargement does not count.
    QQuickItem *parent = item->parentItem();
    const QQuickItem *root = item->window()->contentItem();
    QRectF area = parent->mapRectFromItem(root, QRectF(0, 0, root->width(), root->height()));
    for (QQuickItem *p = parent; p && p != root; p = p->parentItem()) {
        if (p->clip())
            area &= parent->mapRectFromItem(p, QRectF(0, 0, p->width(), p->height()));
    }
    return area.translated(-item->x(), -item->y());
}
