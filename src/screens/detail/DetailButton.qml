import QtQuick
import Zenvio

// An action button of the detail page: an icon and a label; the primary one is filled with the
// accent colour, a disabled one is dimmed and skipped by the focus.
TvFocusable {
    id: button

    property string icon: ""
    property string label: ""
    property bool primary: false
    property color iconColor: primary ? "#FFFFFF" : Theme.textPrimary

    height: 48
    width: row.implicitWidth + 40
    borderRadius: 24
    focusScale: 1.04
    opacity: enabled ? 1 : 0.5

    Rectangle {
        anchors.fill: parent
        radius: 24
        color: button.primary ? (button.hovered || button.focusShown ? Qt.lighter(Theme.accent, 1.1) : Theme.accent)
                              : (button.hovered || button.focusShown ? Theme.cardHover : Theme.card)
        border.width: button.primary ? 0 : 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Text {
                visible: button.icon !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: button.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: button.iconColor
            }
            Text {
                objectName: "buttonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: button.primary ? "#FFFFFF" : Theme.textPrimary
            }
        }
    }
}
