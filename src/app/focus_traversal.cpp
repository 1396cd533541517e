#include "app/focus_traversal.h"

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
    QList<QQuickItem *> candidates;
    QQuickItem *popup = enclosingPopup(from);
    collect(popup ? popup : from->window()->contentItem(), candidates);

    const QRectF r = sceneRect(from);
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
    if (!vertical && key != Qt::Key_Left && key != Qt::Key_Right)
        return false;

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
