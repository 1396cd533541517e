import QtQuick
import Zenvio

// One line of people under its label ("Yönetmen", "Oyuncular"): each name a chip that opens
// the person's page with the line's role.
Column {
    id: line

    property string label: ""
    property string role: ""
    property var names: []

    signal personChosen(string name, string role)

    spacing: 8
    visible: names.length > 0

    Text {
        text: line.label
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.textSecondary
    }
    Flow {
        width: line.width
        spacing: 8
        Repeater {
            model: line.names
            delegate: TvFocusable {
                id: chip
                required property string modelData
                required property int index
                objectName: "personChip_" + line.role + "_" + index
                height: 34
                width: chipText.implicitWidth + 28
                borderRadius: 17
                focusScale: 1.05
                onTapped: line.personChosen(chip.modelData, line.role)
                Rectangle {
                    anchors.fill: parent
                    radius: 17
                    color: chip.hovered || chip.focusShown ? Theme.cardHover : Theme.card
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.08)
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: Theme.textPrimary
                    }
                }
            }
        }
    }
}
