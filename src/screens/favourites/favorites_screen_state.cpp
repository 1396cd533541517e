/*
 * Splits the shared favourites list into a live row and a row of all other entries, and rebuilds
 * both whenever that list is reset or its data changes.
 */
#include "screens/favourites/favorites_screen_state.h"

#include "providers/app_provider.h"
#include "screens/home/home_rows.h"

FavoritesScreenState::FavoritesScreenState(QObject *parent)
    : FavoritesScreenState(&AppState::instance(), parent)
{}

FavoritesScreenState::FavoritesScreenState(AppState *state, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_channels(new ChannelListModel(this))
    , m_titles(new ChannelListModel(this))
{
    ChannelListModel *favorites = m_state->favoritesProvider();
    connect(favorites, &QAbstractItemModel::modelReset, this, &FavoritesScreenState::follow);
    connect(favorites, &QAbstractItemModel::dataChanged, this, &FavoritesScreenState::follow);
    // The signals report later changes only, so the rows are filled here once from what the list
    // already holds.
    follow();
}

void FavoritesScreenState::follow()
{
    const ChannelListModel &favorites = *m_state->favoritesProvider();
    home_rows::follow(*m_channels, favorites, true);
    home_rows::follow(*m_titles, favorites, false);
    emit changed();
}
