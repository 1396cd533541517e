import QtQuick
import Zenvio

// An answer chip of the robot's chat; "no preference" chips are drawn muted.
TvFocusable {
    id: chip

    property string label: ""
    property string icon: ""
    property bool muted: false

    width: row.implicitWidth + 32
    height: 42
    borderRadius: 21
    focusScale: 1.05

    Rectangle {
        anchors.fill: parent
        radius: 21
        color: chip.hovered || chip.focusShown ? Theme.accentSoft : (chip.muted ? "transparent" : "#1E1E1E")
        border.width: 1
        border.color: chip.muted ? "#333333" : Qt.rgba(0.945, 0.059, 0.29, 0.55)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Text {
                visible: chip.icon !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: chip.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 18
                color: chip.muted ? Theme.textSecondary : Theme.textPrimary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.label
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: chip.muted ? Theme.textSecondary : Theme.textPrimary
            }
        }
    }
}
