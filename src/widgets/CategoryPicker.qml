import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Zenvio

// The category picker: a sheet from the bottom (opening at 75 % of the window, draggable
// between 40 % and 95 %) with an "all" tile and one tile per category.
// showCategoryPicker(categories, selected, title, totalCount) opens it and completes with the
// choice: "" for the "all" tile, the group title exactly as stored for a category, and
// undefined when the sheet was dismissed (back key, a click outside, dragged down).
Popup {
    id: sheet

    property real fraction: 0.75
    readonly property real minFraction: 0.4
    readonly property real maxFraction: 0.95
    property string title: ""
    property int categoryCount: 0
    property var tiles: []
    readonly property alias grid: grid

    // Emitted with the choice when the sheet closes (undefined when dismissed).
    signal finished(var choice)

    QtObject {
        id: d
        property var resolve: null
        property bool hasChoice: false
        property var choice: undefined
        property real dragStartFraction: 0
    }

    function showCategoryPicker(categories, selected, title, totalCount) {
        sheet.title = title
        sheet.categoryCount = categories.length
        sheet.tiles = CategoryUi.pickerTiles(categories, selected === undefined ? null : selected, totalCount)
        sheet.fraction = 0.75
        d.hasChoice = false
        d.choice = undefined
        const promise = new Promise(resolve => { d.resolve = resolve })
        sheet.open()
        return promise
    }

    function choose(value) {
        d.hasChoice = true
        d.choice = value
        sheet.close()
    }

    onClosed: {
        const choice = d.hasChoice ? d.choice : undefined
        const resolve = d.resolve
        d.resolve = null
        d.hasChoice = false
        sheet.finished(choice)
        if (resolve)
            resolve(choice)
    }
    onOpened: Qt.callLater(focusSelected)

    function focusSelected() {
        let at = 0
        for (let i = 0; i < tiles.length; ++i) {
            if (tiles[i].selected) {
                at = i
                break
            }
        }
        grid.currentIndex = at
        grid.positionViewAtIndex(at, GridView.Contain)
        if (grid.currentItem)
            grid.currentItem.forceActiveFocus(Qt.OtherFocusReason)
    }

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: 0
    width: parent ? parent.width : 0
    height: parent ? Math.round(parent.height * fraction) : 0
    y: parent ? parent.height - height : 0
    padding: 0

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.62) }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 240; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 160 }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: "#161616"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.06)
        }
        // Square lower corners: only the top of the sheet is rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 30
            color: "#161616"
        }
    }

    contentItem: FocusScope {
        focus: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Back) {
                event.accepted = true
                sheet.close()
            }
        }

        // The grip: dragging it resizes the sheet, dragging it far down dismisses it.
        Item {
            id: grip
            objectName: "pickerGrip"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 26
            Rectangle {
                anchors.centerIn: parent
                width: 44
                height: 5
                radius: 2.5
                color: "#4A4A4A"
            }
            DragHandler {
                id: drag
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onActiveChanged: {
                    if (active) {
                        d.dragStartFraction = sheet.fraction
                    } else if (sheet.fraction < sheet.minFraction - 0.08) {
                        sheet.close()
                    } else {
                        sheet.fraction = Math.max(sheet.minFraction, Math.min(sheet.maxFraction, sheet.fraction))
                    }
                }
                onTranslationChanged: {
                    if (active && sheet.parent)
                        sheet.fraction = Math.min(sheet.maxFraction,
                                                  d.dragStartFraction - translation.y / sheet.parent.height)
                }
            }
        }

        GridView {
            id: grid
            objectName: "pickerGrid"
            anchors.top: grip.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 18
            anchors.rightMargin: 18
            clip: true
            focus: true
            model: sheet.tiles
            boundsBehavior: Flickable.StopAtBounds
            readonly property int columns: Math.max(1, Math.ceil((width + 12) / (260 + 12)))
            cellWidth: Math.floor(width / columns)
            cellHeight: 82
            topMargin: 6
            bottomMargin: 18

            header: Item {
                width: grid.width
                height: 56
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "category"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 24
                        color: Theme.accent
                    }
                    Text {
                        objectName: "pickerTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: sheet.title
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("{n} kategori").replace("{n}", sheet.categoryCount)
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    color: Theme.textSecondary
                }
            }

            delegate: FocusScope {
                id: cell
                required property int index
                required property var modelData
                width: grid.cellWidth
                height: grid.cellHeight
                CategoryTile {
                    objectName: "pickerTile" + cell.index
                    anchors.centerIn: parent
                    width: Math.min(260, cell.width - 12)
                    height: 70
                    focus: cell.GridView.isCurrentItem
                    label: cell.modelData.label
                    count: cell.modelData.count
                    icon: cell.modelData.icon
                    selected: cell.modelData.selected
                    accent: cell.modelData.all
                    onTapped: sheet.choose(cell.modelData.all ? "" : cell.modelData.groupTitle)
                    onActiveFocusChanged: if (activeFocus) grid.currentIndex = cell.index
                }
            }
        }
    }
}
