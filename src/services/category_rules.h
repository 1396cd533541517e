#pragma once

#include <QString>

// What the screens make of a playlist's group title ('TR ★ Spor', 'UK| News', 'XXX 18+').

// The group title without its country prefix, with inner "|" shown as " · ". A title that would
// come out empty is returned as given.
QString cleanCategoryName(const QString &name);

// Whether the group holds adult content; a null or empty name does not.
bool isAdultCategory(const QString &name);

// The Material icon name for a group, chosen by keywords in several languages
// ("live_tv_outlined" when none matches).
QString categoryIcon(const QString &name);

// The icon of the tiles that stand for every category.
inline QString allCategoriesIcon()
{
    return QStringLiteral("apps");
}
