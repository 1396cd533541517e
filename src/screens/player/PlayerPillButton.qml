import QtQuick
import Zenvio

// A rounded text button of the player's cards: filled in the accent colour, or a soft light
// outline-less pill when `filled` is false; an optional Material icon before the text.
TvFocusable {
    id: pill
    property string text
    property string icon
    property bool filled: true
    width: pillRow.implicitWidth + 32
    height: 40
    borderRadius: 20
    Rectangle {
        anchors.fill: parent
        radius: 20
        color: pill.filled ? (pill.hovered ? Theme.accentDeep : Theme.accent)
                           : Qt.rgba(1, 1, 1, pill.focusShown || pill.hovered ? 0.16 : 0.09)
    }
    Row {
        id: pillRow
        anchors.centerIn: parent
        spacing: 6
        Text {
            visible: pill.icon.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: pill.icon
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 20
            color: "#FFFFFF"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.text
            textFormat: Text.PlainText
            color: "#FFFFFF"
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Bold
        }
    }
}
