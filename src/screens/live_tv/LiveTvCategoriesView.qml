import QtQuick
import Zenvio

// The categories view: the recently watched and favourite channels as rows, then every group
// as a tile ("Tüm kanallar" first). With a search typed, only the matching channels show.
FocusScope {
    id: view

    required property LiveTvScreenState screenState
    property real screenWidth: width
    readonly property alias toolbar: toolbar
    readonly property bool loading: AppState.channelsProvider.loading
    readonly property bool failed: !AppState.channelsProvider.loading && !AppState.channelsProvider.hasData && AppState.channelsProvider.errorMessage !== ""

    // The first card of the recent row, else of the favourites, else the "Tüm kanallar" tile.
    function focusInitial() {
        if (screenState.searching)
            return
        const target = screenState.recent.count > 0 ? grid.headerItem.recentRow.list
                     : screenState.favorites.count > 0 ? grid.headerItem.favoritesRow.list : null
        if (target) {
            target.currentIndex = 0
            if (target.currentItem)
                target.currentItem.forceActiveFocus(Qt.OtherFocusReason)
        } else {
            grid.currentIndex = 0
            if (grid.currentItem)
                grid.currentItem.tile.forceActiveFocus(Qt.OtherFocusReason)
        }
        // The rows may still be settling: the view opens at its top, where the first card is.
        settle.restart()
    }

    Timer {
        id: settle
        interval: 120
        onTriggered: grid.positionViewAtBeginning()
    }

    LiveTvToolbar {
        id: toolbar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        screenState: view.screenState
        screenWidth: view.screenWidth
        title: qsTr("Canlı TV")
        count: view.screenState.liveCount
        inCategory: false
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: toolbar.bottom
        anchors.bottom: parent.bottom

        BrandLoader {
            objectName: "catalogueLoader"
            anchors.centerIn: parent
            size: 64
            visible: view.screenState.catalogueEmpty && view.loading
        }
        Column {
            anchors.centerIn: parent
            spacing: 14
            visible: view.screenState.catalogueEmpty && !view.loading
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: view.failed ? AppState.channelsProvider.errorMessage : qsTr("Kanal bulunamadı")
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: Theme.textSecondary
            }
            TvFocusable {
                visible: view.failed
                anchors.horizontalCenter: parent.horizontalCenter
                width: retryText.implicitWidth + 36
                height: 42
                borderRadius: 21
                onTapped: AppState.reloadActivePlaylist()
                Rectangle {
                    anchors.fill: parent
                    radius: 21
                    color: Theme.accent
                    Text {
                        id: retryText
                        anchors.centerIn: parent
                        text: qsTr("Tekrar dene")
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: "#FFFFFF"
                    }
                }
            }
        }

        // --- search results ---
        Item {
            anchors.fill: parent
            visible: !view.screenState.catalogueEmpty && view.screenState.searching
            Text {
                id: resultCount
                objectName: "resultCount"
                x: 28
                y: 4
                text: qsTr("{n} kanal bulundu").replace("{n}", view.screenState.channels.count)
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.textSecondary
            }
            ListView {
                id: results
                objectName: "searchResults"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: resultCount.bottom
                anchors.topMargin: 10
                anchors.bottom: parent.bottom
                clip: true
                model: view.screenState.searching ? view.screenState.channels : null
                spacing: 6
                cacheBuffer: 360
                topMargin: 6
                bottomMargin: 24
                boundsBehavior: Flickable.StopAtBounds
                delegate: LiveChannelRow {
                    x: 24
                    width: results.width - 48
                    list: view.screenState.channels
                    screenState: view.screenState
                }
            }
        }

        // --- rows and tiles ---
        GridView {
            id: grid
            objectName: "categoryGrid"
            anchors.fill: parent
            anchors.leftMargin: 18
            anchors.rightMargin: 18
            visible: !view.screenState.catalogueEmpty && !view.screenState.searching
            clip: true
            model: view.screenState.categories
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: 400
            bottomMargin: 28
            readonly property int columns: Math.max(1, Math.ceil((width + 12) / (260 + 12)))
            cellWidth: Math.floor(width / columns)
            cellHeight: 82

            header: Column {
                id: rows
                property alias recentRow: recentRow
                property alias favoritesRow: favoritesRow
                width: grid.width
                spacing: 18
                topPadding: 4

                ContentRow {
                    id: recentRow
                    objectName: "recentRow"
                    width: parent.width
                    title: qsTr("Son izlenenler")
                    icon: "history"
                    rowHeight: 110
                    model: view.screenState.recent
                    delegate: ChannelCard { list: view.screenState.recent }
                }
                ContentRow {
                    id: favoritesRow
                    objectName: "favoritesRow"
                    width: parent.width
                    title: qsTr("Favori kanallar")
                    icon: "favorite"
                    rowHeight: 110
                    model: view.screenState.favorites
                    delegate: ChannelCard { list: view.screenState.favorites }
                }
                Row {
                    x: 6
                    height: 40
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "grid_view"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 20
                        color: Theme.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Kategoriler")
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 17
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }
                }
            }

            delegate: FocusScope {
                id: cell
                required property int index
                required property string groupTitle
                required property string label
                required property int count
                required property string icon
                required property bool isAll
                property alias tile: tile
                width: grid.cellWidth
                height: grid.cellHeight
                CategoryTile {
                    id: tile
                    objectName: cell.isAll ? "allTile" : "categoryTile" + cell.index
                    anchors.centerIn: parent
                    width: Math.min(260, cell.width - 12)
                    height: 70
                    label: cell.isAll ? qsTr("Tüm kanallar") : cell.label
                    count: cell.count
                    icon: cell.icon
                    accent: cell.isAll
                    onTapped: view.screenState.open(cell.groupTitle)
                }
            }
        }
    }
}
