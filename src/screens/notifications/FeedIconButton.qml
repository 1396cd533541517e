import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// A round icon button of the notification views, with an optional tooltip.
TvFocusable {
    id: button

    property string icon: ""
    property string tip: ""
    property color iconColor: Theme.textPrimary
    property real size: 40
    // The tooltip below the button, or at its left where controls sit close below it (the
    // stacked banner strips, whose next close button and the bell would be covered).
    property bool tipAtLeft: false

    width: size
    height: size
    borderRadius: size / 2
    focusScale: 1.08

    Rectangle {
        anchors.fill: parent
        radius: button.size / 2
        color: button.hovered || button.focusShown ? Theme.cardHover : "transparent"
        Text {
            anchors.centerIn: parent
            text: button.icon
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: Math.round(button.size * 0.55)
            color: button.iconColor
        }
    }

    ToolTip {
        visible: (button.hovered || button.focusShown) && button.tip !== ""
        delay: 500
        y: button.tipAtLeft ? (button.height - height) / 2 : button.height + 6
        x: button.tipAtLeft ? -width - 6 : (button.width - width) / 2
        contentItem: Text {
            text: button.tip
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textPrimary
        }
        background: Rectangle {
            radius: 8
            color: "#262626"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.08)
        }
    }
}
