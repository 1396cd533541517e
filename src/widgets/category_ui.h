#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// What the tiles and the picker show of a group title, for QML.
class CategoryUi : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static CategoryUi *create(QQmlEngine *, QJSEngine *);

    // The font glyph of an icon name of the category rules ("movie_outlined" is drawn with the
    // one icon font we ship, as "movie").
    static QString glyphOf(const QString &iconName);

    Q_INVOKABLE static QString label(const QString &groupTitle);
    Q_INVOKABLE static QString icon(const QString &groupTitle);
    Q_INVOKABLE static QString allIcon();

    // The picker's tiles: the "all" tile first, then one per (group title, count) pair, each
    // {groupTitle, label, count, icon, all, selected}. `selected` null or undefined means "all".
    Q_INVOKABLE static QVariantList pickerTiles(const QVariantList &categories, const QVariant &selected,
                                                int totalCount);

private:
    explicit CategoryUi(QObject *parent = nullptr);
};
