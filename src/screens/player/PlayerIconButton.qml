import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// A round icon button of the player: white Material icon on a soft dark disc, accent focus
// ring, a tooltip while hovered or focused.
TvFocusable {
    id: button

    property string icon
    property string tip
    property real iconSize: 26
    property color iconColor: "#FFFFFF"
    property bool backdrop: false

    implicitWidth: iconSize + 20
    implicitHeight: iconSize + 20
    borderRadius: width / 2
    focusScale: 1.1

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.backdrop ? Qt.rgba(0, 0, 0, 0.55)
                               : (button.focusShown || button.hovered ? Qt.rgba(1, 1, 1, 0.14) : "transparent")
        border.width: button.backdrop ? 1 : 0
        border.color: Qt.rgba(1, 1, 1, 0.14)
        Behavior on color { ColorAnimation { duration: Theme.focusDuration } }
    }
    Text {
        anchors.centerIn: parent
        text: button.icon
        textFormat: Text.PlainText
        font.family: Theme.iconFamily
        font.pixelSize: button.iconSize
        color: button.iconColor
    }

    // Only for the pointer: on a remote the icons speak for themselves. Dark, like the rest of
    // the player, not the style's default white.
    ToolTip {
        objectName: "playerTip"
        visible: button.tip.length > 0 && button.hovered
        delay: 500
        text: button.tip
        padding: 8
        contentItem: Text {
            text: button.tip
            textFormat: Text.PlainText
            color: "#FFFFFF"
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        background: Rectangle {
            radius: 8
            color: Qt.rgba(0.06, 0.06, 0.07, 0.92)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.1)
        }
    }
}
