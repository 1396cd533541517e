import QtQuick
import Zenvio

// A round icon button of the notification views, with an optional tooltip.
TvFocusable {
    id: button

    property string icon: ""
    property string tip: ""
    property color iconColor: Theme.textPrimary
    property real size: 40
    // The tooltip shows on hover, and also with the focus unless the button sits among close
    // neighbours that it would cover (the stacked banner strips, the bell below them).
    property bool tipOnFocus: true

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

    TipBubble {
        objectName: "tip"
        visible: (button.hovered || (button.tipOnFocus && button.focusShown)) && button.tip !== ""
        text: button.tip
    }
}
