import QtQuick
import Zenvio

// A category as a tile: an icon box, the name (bold, up to two lines) and the number of items.
// Selected tiles carry an accent border on an accent-tinted ground; accent tiles (the "all"
// tiles) fill the icon box with the accent colour.
TvFocusable {
    id: tile

    property string label: ""
    property int count: 0
    property string icon: "live_tv"
    property bool selected: false
    property bool accent: false

    implicitWidth: 260
    implicitHeight: 70
    borderRadius: 14
    focusScale: 1.04

    readonly property bool strong: selected || accent

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: tile.selected ? Qt.rgba(0.945, 0.059, 0.29, 0.14)
                             : (tile.hovered || tile.focusShown ? Theme.cardHover : Theme.card)
        border.width: tile.selected ? 1.5 : 1
        border.color: tile.selected ? Theme.accent : Qt.rgba(1, 1, 1, 0.05)

        Rectangle {
            id: iconBox
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 11
            color: tile.strong ? Theme.accent : Qt.rgba(0.945, 0.059, 0.29, 0.12)
            Text {
                anchors.centerIn: parent
                text: tile.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: tile.strong ? "#FFFFFF" : Theme.accent
            }
        }
        Column {
            anchors.left: iconBox.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "tileLabel"
                width: parent.width
                text: tile.label
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Bold
                lineHeight: 0.95
                color: Theme.textPrimary
            }
            Text {
                objectName: "tileCount"
                text: tile.count
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.textSecondary
            }
        }
    }
}
