import QtQuick
import Zenvio

// A choice chip of the filter bars: an optional icon and a label; the current choice is filled
// with the accent colour.
TvFocusable {
    id: chip

    property string label: ""
    property string icon: ""
    property bool selected: false

    height: 36
    width: chipRow.implicitWidth + 28
    borderRadius: 18
    focusScale: 1.04

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: chip.selected ? Theme.accent : (chip.hovered || chip.focusShown ? Theme.cardHover : Theme.card)
        border.width: 1
        border.color: chip.selected ? Theme.accent : Theme.divider
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            Text {
                visible: chip.icon !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: chip.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 16
                color: chip.selected ? "#FFFFFF" : Theme.textSecondary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.label
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: chip.selected ? Font.DemiBold : Font.Normal
                color: chip.selected ? "#FFFFFF" : Theme.textPrimary
            }
        }
    }
}
