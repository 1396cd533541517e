/*
 * Holds one fixed table of the application's screens and answers every navigation question from
 * it. Sections are addressed by their index in the table or by their bottom bar slot, pages by
 * their route. The static lookups give C++ the rows themselves, while sections(), bottomBar() and
 * pageFor() turn them into maps for QML. Labels are looked up each time a map is built, so a
 * language change is announced through labelsChanged and the maps have to be fetched again.
 */
#include "app/destinations.h"

#include "l10n/i18n.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The map is a snapshot: `label` and `short` hold the text tx() gave at the time of the call.
// `index` is the section's position in the table, the same number that section() takes.
QVariantMap sectionMap(int index, const Destinations::Row &row)
{
    return {{u"index"_s, index},
            {u"id"_s, row.id.toString()},
            {u"label"_s, tx(row.label.toString())},
            {u"short"_s, tx(row.shortLabel.toString())},
            {u"icon"_s, row.icon.toString()},
            {u"iconSelected"_s, row.iconSelected.toString()},
            {u"robot"_s, row.robot},
            {u"slot"_s, row.bottomBarSlot},
            {u"screen"_s, Destinations::screenUrl(row).toString()},
            {u"properties"_s, row.properties},
            {u"handOver"_s, row.handOver}};
}

} // namespace

Destinations::Destinations(QObject *parent)
    : QObject(parent)
{
    onLanguageChange(this, [this] { emit labelsChanged(); });
}

// Built on the first call and never changed afterwards, so references and pointers to its rows
// stay valid for the whole process. The lookups below rely on its layout: the sections stand
// together at the start, their slots are unique and run from 0 without gaps, and a page with the
// route "/" exists. A new section placed in the middle shifts the index of those after it.
const QList<Destinations::Row> &Destinations::table()
{
    // Sections in rail order, then the pages. A section's screen is made afresh each time it is
    // shown; movies and series are the same browser over different content.
    static const QList<Row> rows = {
        {.id = u"home",
         .label = u"Ana Sayfa",
         .shortLabel = u"Ana",
         .icon = u"home",
         .iconSelected = u"home",
         .bottomBarSlot = 0,
         .screen = u"screens/home/HomeScreen.qml",
         .handOver = {u"favoritesPage"_s, u"settingsPage"_s, u"bell"_s, u"banner"_s}},
        {.id = u"live",
         .label = u"Canlı TV",
         .shortLabel = u"Canlı",
         .icon = u"live_tv",
         .iconSelected = u"live_tv",
         .bottomBarSlot = 1,
         .screen = u"screens/live_tv/LiveTvScreen.qml"},
        {.id = u"movies",
         .label = u"Filmler",
         .shortLabel = u"Filmler",
         .icon = u"movie",
         .iconSelected = u"movie",
         .bottomBarSlot = 2,
         .screen = u"screens/vod/VodScreen.qml",
         .properties = {{u"contentType"_s, 1}}},
        {.id = u"series",
         .label = u"Diziler",
         .shortLabel = u"Diziler",
         .icon = u"video_library",
         .iconSelected = u"video_library",
         .bottomBarSlot = 3,
         .screen = u"screens/vod/VodScreen.qml",
         .properties = {{u"contentType"_s, 2}}},
        {.id = u"favourites",
         .label = u"Favoriler",
         .shortLabel = u"Favoriler",
         .icon = u"favorite_border",
         .iconSelected = u"favorite",
         .screen = u"screens/favourites/FavoritesScreen.qml"},
        {.id = u"search",
         .label = u"Ara",
         .shortLabel = u"Ara",
         .icon = u"search",
         .iconSelected = u"search",
         .bottomBarSlot = 4,
         .screen = u"screens/search/SearchScreen.qml",
         .properties = {{u"embedded"_s, true}}},
        {.id = u"settings",
         .label = u"Ayarlar",
         .shortLabel = u"Ayarlar",
         .icon = u"settings",
         .iconSelected = u"settings",
         .screen = u"screens/settings/SettingsScreen.qml",
         .handOver = {u"navigator"_s}},
        {.id = u"robot",
         .label = u"AI",
         .shortLabel = u"AI",
         .robot = true,
         .bottomBarSlot = 5,
         .screen = u"screens/robot/RobotScreen.qml"},

        {.id = u"shell", .route = u"/", .screen = u"screens/shell/MainShell.qml"},
        {.id = u"setup", .route = u"/setup", .screen = u"screens/setup/SetupScreen.qml"},
        {.id = u"welcome", .route = u"/welcome", .screen = u"screens/welcome/WelcomeScreen.qml"},
        {.id = u"searchPage",
         .route = u"/search",
         .screen = u"screens/search/SearchScreen.qml",
         .properties = {{u"embedded"_s, false}}},
        {.id = u"person", .route = u"/person", .screen = u"screens/person/PersonScreen.qml"},
        {.id = u"playlists", .route = u"/playlists", .screen = u"screens/playlists/PlaylistManagerScreen.qml"},
        {.id = u"vpn", .route = u"/vpn", .screen = u"screens/vpn/VpnScreen.qml"},
        {.id = u"tvlink", .route = u"/tvlink", .screen = u"screens/pairing/TvLinkScreen.qml"},
        {.id = u"notifications",
         .route = u"/notifications",
         .screen = u"screens/notifications/NotificationsScreen.qml"},
        // Opened by the content opener alone (ContentRoutes), with the item to show.
        {.id = u"player", .route = u"/player", .screen = u"screens/player/PlayerScreen.qml", .closesItself = true},
        {.id = u"detail", .route = u"/detail", .screen = u"screens/detail/DetailScreen.qml"},
    };
    return rows;
}

// Counted once, which is enough because the table does not change.
int Destinations::sectionCount()
{
    static const int count = static_cast<int>(
        std::count_if(table().cbegin(), table().cend(), [](const Row &row) { return row.isSection(); }));
    return count;
}

// Returns null for an index outside the sections, including one that belongs to a page row, so
// callers with an unchecked index must test the result.
const Destinations::Row *Destinations::section(int index)
{
    // The sections come first in the table.
    if (index < 0 || index >= sectionCount())
        return nullptr;
    return &table().at(index);
}

// Counts the sections that have a slot, and bottomBar() uses the count as its upper bound. Slots
// 0, 1, 2 and 4 would give 4, so slot 4 would never be reached and slot 3 would fall back to
// section 0.
int Destinations::bottomBarSlotCount()
{
    int count = 0;
    for (int i = 0; i < sectionCount(); ++i)
        count += section(i)->bottomBarSlot >= 0 ? 1 : 0;
    return count;
}

// A section without a slot and an index out of range both answer 0, the slot of the home section.
// Search has index 5 but slot 4, because favourites before it takes no slot.
int Destinations::bottomBarSlotFor(int index)
{
    const Row *row = section(index);
    return row && row->bottomBarSlot >= 0 ? row->bottomBarSlot : 0;
}

int Destinations::sectionForBottomBarSlot(int slot)
{
    for (int i = 0; i < sectionCount(); ++i) {
        // Negative slots mean "not in the bar", so without the second test a negative argument
        // could match such a section.
        if (section(i)->bottomBarSlot == slot && slot >= 0)
            return i;
    }
    return 0;
}

// Finds a page by its exact route. Sections are left out of the search, so an empty route matches
// nothing and ends at the shell like any unknown one.
const Destinations::Row &Destinations::page(QStringView route)
{
    const auto named = [](QStringView name) {
        return std::find_if(table().cbegin(), table().cend(),
                            [name](const Row &row) { return !row.isSection() && row.route == name; });
    };
    const auto found = named(route);
    // The fallback is dereferenced directly, so the "/" row must stay in the table.
    return found != table().cend() ? *found : *named(u"/");
}

// Table paths are relative to the module's resource root: the home row gives
// "qrc:/Zenvio/screens/home/HomeScreen.qml".
QUrl Destinations::screenUrl(const Row &row)
{
    return QUrl(u"qrc:/Zenvio/"_s + row.screen.toString());
}

QVariantList Destinations::sections() const
{
    QVariantList out;
    for (int i = 0; i < sectionCount(); ++i)
        out.append(sectionMap(i, *section(i)));
    return out;
}

// Lists the sections in slot order, which is not always table order: robot is section 7 but comes
// last here, at slot 5.
QVariantList Destinations::bottomBar() const
{
    QVariantList out;
    for (int slot = 0; slot < bottomBarSlotCount(); ++slot) {
        const int index = sectionForBottomBarSlot(slot);
        QVariantMap item = sectionMap(index, *section(index));
        // The position in this list is the slot, so `destination` tells which section an entry
        // opens: the entry at 4 carries 5, search.
        item.insert(u"destination"_s, index);
        out.append(item);
    }
    return out;
}

// The returned `route` is that of the row found, not the one asked for, so an unknown "/foo" comes
// back as "/" with the shell's screen.
QVariantMap Destinations::pageFor(const QString &route) const
{
    const Row &row = page(route);
    return {{u"route"_s, row.route.toString()},
            {u"url"_s, screenUrl(row).toString()},
            {u"properties"_s, row.properties},
            {u"closesItself"_s, row.closesItself}};
}
