import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// A round icon button of the live TV toolbar, with its name as tooltip.
TvFocusable {
    id: button

    property string icon: ""
    property string tip: ""
    property bool lit: false
    property bool busy: false

    width: 46
    height: 46
    borderRadius: 23
    focusScale: 1.08

    Rectangle {
        anchors.fill: parent
        radius: 23
        color: button.lit ? Qt.rgba(0.945, 0.059, 0.29, 0.18) : (button.hovered || button.focusShown ? Theme.cardHover : Theme.card)
        border.width: 1
        border.color: button.lit ? Qt.rgba(0.945, 0.059, 0.29, 0.5) : Qt.rgba(1, 1, 1, 0.06)
        Text {
            anchors.centerIn: parent
            visible: !button.busy
            text: button.icon
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: button.lit ? Theme.accent : Theme.textPrimary
        }
        BusyIndicator {
            objectName: "busy"
            anchors.centerIn: parent
            visible: button.busy
            running: button.busy
            width: 24
            height: 24
            padding: 0
        }
    }

    TipBubble {
        visible: (button.hovered || button.focusShown) && button.tip !== ""
        text: button.tip
        y: button.height + 8
    }
}
