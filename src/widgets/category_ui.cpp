/*
 * Turns raw group titles into the labels, icons and tiles that QML shows. Names and icons come
 * from the category rules, and icon names pass through glyphOf() before they are returned.
 * pickerTiles() combines these helpers into a list of maps and keeps the raw title in each, since
 * selection is matched on it. The class holds no state.
 */
#include "widgets/category_ui.h"

#include "l10n/i18n.h"
#include "services/category_rules.h"

CategoryUi::CategoryUi(QObject *parent)
    : QObject(parent)
{}

CategoryUi *CategoryUi::create(QQmlEngine *, QJSEngine *)
{
    // The QML engine takes ownership of the singleton returned here.
    return new CategoryUi;
}

QString CategoryUi::glyphOf(const QString &iconName)
{
    static const QLatin1String kOutlined("_outlined");
    // A name without the suffix comes back unchanged.
    return iconName.endsWith(kOutlined) ? iconName.chopped(kOutlined.size()) : iconName;
}

QString CategoryUi::label(const QString &groupTitle)
{
    return cleanCategoryName(groupTitle);
}

QString CategoryUi::icon(const QString &groupTitle)
{
    return glyphOf(categoryIcon(groupTitle));
}

QString CategoryUi::allIcon()
{
    return glyphOf(allCategoriesIcon());
}

QVariantList CategoryUi::pickerTiles(const QVariantList &categories, const QVariant &selected, int totalCount)
{
    // QML undefined arrives as an invalid variant and null as a null one, so both are tested.
    const bool allSelected = !selected.isValid() || selected.isNull();
    const QString chosen = allSelected ? QString() : selected.toString();
    QVariantList tiles;
    tiles.reserve(categories.size() + 1);
    // This tile's group title is empty, so the "all" flag is what tells it from a real group
    // without a title. Two categories give three tiles.
    tiles.append(QVariantMap{{QStringLiteral("groupTitle"), QString()},
                             {QStringLiteral("label"), tx(QStringLiteral("Tümü"))},
                             {QStringLiteral("count"), totalCount},
                             {QStringLiteral("icon"), allIcon()},
                             {QStringLiteral("all"), true},
                             {QStringLiteral("selected"), allSelected}});
    for (const QVariant &entry : categories) {
        // A pair arrives as [title, count] or as {title, count}.
        QString title;
        int count = 0;
        // Maps are excluded by type so that one is never read by position. In either shape a
        // missing part falls back to an empty title or a count of 0.
        if (entry.canConvert<QVariantList>() && entry.typeId() != QMetaType::QVariantMap) {
            const QVariantList pair = entry.toList();
            title = pair.value(0).toString();
            count = pair.value(1).toInt();
        } else {
            const QVariantMap map = entry.toMap();
            title = map.value(QStringLiteral("title")).toString();
            count = map.value(QStringLiteral("count")).toInt();
        }
        // Compares raw titles, as two groups may share a label. While "all" is selected, chosen is
        // empty, and without the flag check a group with an empty title would be marked as well.
        tiles.append(QVariantMap{{QStringLiteral("groupTitle"), title},
                                 {QStringLiteral("label"), label(title)},
                                 {QStringLiteral("count"), count},
                                 {QStringLiteral("icon"), icon(title)},
                                 {QStringLiteral("all"), false},
                                 {QStringLiteral("selected"), !allSelected && title == chosen}});
    }
    return tiles;
}
