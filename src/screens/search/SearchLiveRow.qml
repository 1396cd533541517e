import QtQuick
import Zenvio

// One live channel of the results: logo, name, group title and a play mark. Choosing it plays
// the channel with the live results as the channels to zap through.
TvFocusable {
    id: row

    property string displayName: ""
    property string groupTitle: ""
    property string logoUrl: ""

    height: 64
    borderRadius: 12
    focusScale: 1.02

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: row.focusShown || row.hovered ? "#262626" : "#181818"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.045)

        NetImage {
            id: logo
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 44
            radius: 8
            contain: true
            source: row.logoUrl
            placeholderIcon: "live_tv"
        }
        Column {
            anchors.left: logo.right
            anchors.leftMargin: 14
            anchors.right: play.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                elide: Text.ElideRight
                text: row.displayName
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Medium
                color: Theme.textPrimary
            }
            Text {
                visible: row.groupTitle !== ""
                width: parent.width
                elide: Text.ElideRight
                text: row.groupTitle
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.textSecondary
            }
        }
        Text {
            id: play
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "play_circle_outline"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 26
            color: row.focusShown || row.hovered ? Theme.accent : Theme.textSecondary
        }
    }
}
