import QtQuick
import Zenvio

// The navigation bar of narrow windows: the sections that have a slot on it in the destination
// table, every label shown.
FocusScope {
    id: bar
    // The sections shown, in slot order, each with its shell index in `destination`.
    property var items: Destinations.bottomBar
    property int currentSlot: 0
    signal chosen(int slot)

    implicitHeight: 68

    function itemAt(i) { return repeater.itemAt(i) }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.divider
    }

    Row {
        anchors.fill: parent
        anchors.margins: 5
        spacing: 6
        Repeater {
            id: repeater
            model: bar.items
            TvFocusable {
                id: item
                required property var modelData
                required property int index
                readonly property bool selected: index === bar.currentSlot
                objectName: "barItem" + index
                width: (bar.width - 10 - 6 * (bar.items.length - 1)) / Math.max(1, bar.items.length)
                height: bar.height - 10
                borderRadius: 14
                focusScale: 1.0
                onTapped: bar.chosen(index)

                Rectangle {
                    id: pill
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 4
                    width: 52
                    height: 30
                    radius: 15
                    color: item.selected ? Theme.accent : item.hovered || item.focusShown ? Theme.card : "transparent"
                    Behavior on color { ColorAnimation { duration: Theme.focusDuration } }
                    NavDestinationIcon {
                        anchors.centerIn: parent
                        destination: item.modelData
                        selected: item.selected
                        lit: item.hovered || item.focusShown
                        size: 22
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: pill.bottom
                    anchors.topMargin: 4
                    text: item.modelData.short
                    textFormat: Text.PlainText
                    color: item.selected ? Theme.textPrimary : Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.weight: item.selected ? Font.DemiBold : Font.Medium
                }
            }
        }
    }
}
