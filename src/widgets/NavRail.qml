import QtQuick
import Zenvio

// The navigation rail of wide windows: the brand mark on top, then every section of the
// destination table in its order; only the selected one shows its label.
FocusScope {
    id: rail
    property var destinations: Destinations.sections
    property int currentIndex: 0
    signal chosen(int index)

    implicitWidth: 96
    activeFocusOnTab: false

    function itemAt(i) { return repeater.itemAt(i) }
    function focusSelected() {
        const item = repeater.itemAt(currentIndex)
        if (item && !item.activeFocus)
            item.forceActiveFocus(Qt.TabFocusReason)
    }
    // Coming into the rail from the content lands on the selected destination, unless the
    // user has already moved on inside the rail.
    property Item enteredAt: null
    onActiveFocusChanged: {
        if (!activeFocus)
            return
        enteredAt = Window.activeFocusItem
        // The rail may be gone by then (a page torn down at once).
        Qt.callLater(() => {
            if (rail && rail.activeFocus && rail.Window.activeFocusItem === rail.enteredAt)
                rail.focusSelected()
        })
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }
    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.divider
    }

    BrandMark {
        id: brand
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 24
        size: 46
    }

    Column {
        anchors.top: brand.bottom
        anchors.topMargin: 26
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6

        Repeater {
            id: repeater
            model: rail.destinations
            TvFocusable {
                id: item
                required property var modelData
                required property int index
                readonly property bool selected: index === rail.currentIndex
                objectName: "railItem" + index
                width: 76
                height: selected ? 70 : 52
                borderRadius: 16
                focusScale: 1.06
                Behavior on height { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
                onTapped: rail.chosen(index)

                Rectangle {
                    id: pill
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 8
                    width: 56
                    height: 34
                    radius: 17
                    color: item.selected ? Theme.accent : item.hovered || item.focusShown ? Theme.card : "transparent"
                    Behavior on color { ColorAnimation { duration: Theme.focusDuration } }
                    NavDestinationIcon {
                        anchors.centerIn: parent
                        destination: item.modelData
                        selected: item.selected
                        lit: item.hovered || item.focusShown
                        size: 24
                    }
                }
                Text {
                    objectName: "railLabel"
                    visible: item.selected
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: pill.bottom
                    anchors.topMargin: 5
                    width: parent.width - 4
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: item.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
