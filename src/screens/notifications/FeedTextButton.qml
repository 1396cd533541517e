import QtQuick
import Zenvio

// A pill button of the notification views: filled (accent), outlined or plain text, with an
// optional leading icon.
TvFocusable {
    id: button

    property string text: ""
    property string icon: ""
    // "filled", "outlined" or "text"
    property string look: "filled"
    // A destructive action: filled in the error colour.
    property bool danger: false

    width: Math.max(look === "text" ? 0 : 96, row.implicitWidth + (look === "text" ? 20 : 36))
    height: look === "text" ? 36 : 42
    borderRadius: height / 2
    focusScale: 1.04

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: button.look === "filled" ? (button.danger ? Theme.error : Theme.accent)
             : (button.hovered || button.focusShown ? Theme.cardHover : "transparent")
        opacity: button.look === "filled" && button.hovered ? 0.9 : 1
        border.width: button.look === "outlined" ? 1 : 0
        border.color: "#3A3A3A"
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Text {
                visible: button.icon !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: button.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 18
                color: button.look === "text" ? Theme.accent : "#FFFFFF"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: button.look === "text" ? Theme.accent : "#FFFFFF"
            }
        }
    }
}
