import QtQuick
import Zenvio

// A pill button of the home screen: an icon and a label, filled in the accent colour when it is
// the main action, else dark. Without a label it is a round icon button.
TvFocusable {
    id: button

    property string icon: ""
    property string label: ""
    property bool primary: false
    property real minWidth: 0

    implicitWidth: label === "" ? 44 : Math.max(minWidth, row.implicitWidth + 36)
    implicitHeight: 44
    width: implicitWidth
    height: implicitHeight
    borderRadius: 22
    focusScale: 1.05

    Rectangle {
        anchors.fill: parent
        radius: 22
        color: button.primary ? Theme.accent : (button.hovered || button.focusShown ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.09))
        border.width: button.primary ? 0 : 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.icon !== ""
                text: button.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: "#FFFFFF"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.label !== ""
                text: button.label
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
                color: "#FFFFFF"
            }
        }
    }
}
