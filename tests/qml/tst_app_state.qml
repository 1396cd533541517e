import QtQuick
import QtTest
import Zenvio

// The shared state reaches QML as one singleton with its entries as properties.
TestCase {
    name: "AppState"

    function test_entries() {
        const before = AppState.historyVersionProvider
        AppState.bumpHistoryVersion()
        compare(AppState.historyVersionProvider, before + 1)

        verify(AppState.channelsProvider.loading)
        compare(AppState.channelsProvider.hasData, false)
        compare(AppState.favoritesProvider.count, 0)
        compare(AppState.continueWatchingProvider.count, 0)
        compare(AppState.playlistsProvider.model.count, AppState.playlistsProvider.count)
        verify(AppState.localeProvider !== null)
        verify(AppState.epgServiceProvider !== null)

        AppState.selectedCategoryProvider = "News"
        compare(AppState.selectedCategoryProvider, "News")
        AppState.selectedCategoryProvider = null
        compare(AppState.selectedCategoryProvider, null)
        compare(AppState.searchFiltersProvider.sort, 0)
        compare(AppState.searchFiltersProvider.category, null)
        compare(AppState.activePlaylistProvider.id, undefined)
    }
}
