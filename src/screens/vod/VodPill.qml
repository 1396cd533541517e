import QtQuick
import Zenvio

// A rounded button of the browser's header: an icon, an optional label and an optional
// trailing icon; filled with the accent colour while lit; its name as tooltip.
TvFocusable {
    id: pill

    property string icon: ""
    property string label: ""
    property string trailingIcon: ""
    property string tip: ""
    property bool lit: false
    property real maxLabelWidth: 180

    height: 46
    width: pillRow.implicitWidth + (label === "" ? 0 : 28)
    implicitWidth: width
    borderRadius: 23
    focusScale: 1.03

    Rectangle {
        anchors.fill: parent
        radius: 23
        color: pill.lit ? Theme.accent : (pill.hovered || pill.focusShown ? Theme.cardHover : Theme.card)
        border.width: 1
        border.color: pill.lit ? Theme.accent : Qt.rgba(1, 1, 1, 0.06)
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            leftPadding: pill.label === "" ? 12 : 0
            rightPadding: pill.label === "" ? 12 : 0
            Text {
                visible: pill.icon !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: pill.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 20
                color: pill.lit ? "#FFFFFF" : Theme.textPrimary
            }
            Text {
                objectName: "pillLabel"
                visible: pill.label !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, pill.maxLabelWidth)
                text: pill.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: pill.lit ? "#FFFFFF" : Theme.textPrimary
            }
            Text {
                visible: pill.trailingIcon !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: pill.trailingIcon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 20
                color: pill.lit ? "#FFFFFF" : Theme.textSecondary
            }
        }
    }

    TipBubble {
        visible: (pill.hovered || pill.focusShown) && pill.tip !== ""
        text: pill.tip
        y: pill.height + 8
    }
}
