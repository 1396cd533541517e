import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// The movies tab or the series tab: a header (title and count, category, text filter, order)
// over a virtualised poster grid. The grid moves its current card with the arrow keys; past its
// top row the focus goes up to the header.
FocusScope {
    id: screen

    // 1 for movies, 2 for series.
    property int contentType: 1
    readonly property alias screenState: vodState
    readonly property alias grid: grid

    VodScreenState {
        id: vodState
        contentType: screen.contentType
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            height: parent.height * 0.5
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.backgroundTop }
                GradientStop { position: 1; color: Theme.background }
            }
        }
    }

    // --- header: wraps onto several lines when narrow ---
    Flow {
        id: header
        objectName: "vodHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        spacing: 12

        Row {
            height: 46
            spacing: 12
            Text {
                objectName: "vodTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: vodState.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 28
                font.weight: Font.ExtraBold
                font.letterSpacing: -0.5
                color: Theme.textPrimary
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: countText.implicitWidth + 18
                height: 26
                radius: 13
                color: Theme.card
                Text {
                    id: countText
                    objectName: "vodCount"
                    anchors.centerIn: parent
                    text: vodState.countText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.textSecondary
                }
            }
        }

        Row {
            height: 46
            spacing: 8
            VodPill {
                id: categoryButton
                objectName: "categoryButton"
                icon: lit ? CategoryUi.icon(vodState.category) : CategoryUi.allIcon()
                label: vodState.categoryLabel
                trailingIcon: "arrow_drop_down"
                lit: vodState.category !== null && vodState.category !== undefined
                onTapped: screen.pickCategory()
            }
            VodPill {
                objectName: "clearCategory"
                visible: categoryButton.lit
                width: 46
                icon: "close"
                tip: qsTr("Kategoriyi temizle")
                onTapped: {
                    vodState.clearCategory()
                    categoryButton.forceActiveFocus(Qt.TabFocusReason)
                }
            }
        }

        TvTextField {
            id: search
            objectName: "vodSearch"
            width: 240
            height: 46
            leftPadding: 42
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            placeholderText: vodState.searchHint
            text: vodState.searchText
            onTextChanged: if (vodState.searchText !== text) vodState.searchText = text
            onAccepted: vodState.applySearch()
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: "search"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 20
                color: search.activeFocus ? Theme.accent : Theme.textSecondary
            }
        }

        VodPill {
            id: sortButton
            objectName: "sortButton"
            icon: "sort"
            label: vodState.sortLabel
            tip: qsTr("Sıralama")
            onTapped: sortMenu.open()
            VodSortMenu {
                id: sortMenu
                objectName: "sortMenu"
                y: sortButton.height + 6
                labels: vodState.sortLabels
                current: vodState.sort
                returnFocusTo: sortButton
                onChosen: (sort) => vodState.sort = sort
            }
        }
    }

    function pickCategory() {
        picker.showCategoryPicker(vodState.categoryPairs(), vodState.category, vodState.pickerTitle,
                                  vodState.totalCount)
            .then(choice => {
                vodState.chooseCategory(choice)
                categoryButton.forceActiveFocus(Qt.OtherFocusReason)
            })
    }

    // --- body ---
    BrandLoader {
        objectName: "vodLoader"
        anchors.centerIn: body
        size: 64
        visible: vodState.loading
    }
    Text {
        objectName: "vodEmpty"
        anchors.centerIn: body
        visible: !vodState.loading && !vodState.pending && grid.count === 0
        text: qsTr("Sonuç bulunamadı")
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 16
        color: Theme.textSecondary
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
    }

    GridView {
        id: grid
        objectName: "vodGrid"
        anchors.fill: body
        anchors.leftMargin: 24 - hGap / 2
        anchors.rightMargin: 24 - hGap / 2
        visible: count > 0
        clip: true
        focus: true
        model: vodState.items
        currentIndex: -1
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: Math.round(cellHeight * 2)
        // Room for the enlarged focused card of the first row.
        topMargin: 12
        bottomMargin: 24

        readonly property real hGap: 14
        readonly property real vGap: 16
        readonly property real maxTile: vodState.maxTileWidth(screen.width)
        readonly property int columns: Math.max(1, Math.ceil((width) / (maxTile + hGap)))
        readonly property real tileWidth: Math.floor(width / columns) - hGap
        cellWidth: Math.floor(width / columns)
        cellHeight: Math.round(tileWidth / 0.56) + vGap

        // A new list starts at its top with no card marked.
        Connections {
            target: vodState.items
            function onModelReset() { grid.currentIndex = -1; grid.positionViewAtBeginning() }
        }

        delegate: FocusScope {
            id: cell
            required property int index
            required property string channelId
            required property string displayName
            required property string logoUrl
            required property int streamType
            width: grid.cellWidth
            height: grid.cellHeight
            focus: cell.GridView.isCurrentItem
            PosterCard {
                objectName: "vodCard" + cell.index
                anchors.horizontalCenter: parent.horizontalCenter
                y: 4
                index: cell.index
                channelId: cell.channelId
                displayName: cell.displayName
                logoUrl: cell.logoUrl
                streamType: cell.streamType
                list: vodState.items
                cardWidth: grid.tileWidth
                focus: true
                onActiveFocusChanged: if (activeFocus) grid.currentIndex = cell.index
                // From the first row, up leads to the header (the title beside the category
                // button leaves the first column with nothing straight above it).
                Keys.onUpPressed: (event) => {
                    if (cell.index < grid.columns)
                        categoryButton.forceActiveFocus(Qt.TabFocusReason)
                    else
                        event.accepted = false
                }
            }
        }
    }

    CategoryPicker {
        id: picker
        objectName: "vodPicker"
    }
}
