import QtQuick
import Zenvio

// The person a query names: a round portrait (a person symbol until one is known), the name as
// the catalogue writes it, the role and how many titles of the list name them.
TvFocusable {
    id: card

    property string name: ""
    property string photo: ""
    property bool director: false
    property int count: 0

    height: 92
    borderRadius: 16
    focusScale: 1.02

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: card.hovered || card.focusShown ? Theme.cardHover : Theme.card
        border.width: 1
        border.color: Theme.divider

        NetImage {
            id: portrait
            objectName: "personPhoto"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 64
            radius: 32
            source: card.photo
            placeholderIcon: "person"
        }
        // A ring in the card's colour rounds the square picture off.
        Rectangle {
            anchors.centerIn: portrait
            width: portrait.width + 28
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 14
            border.color: parent.color
        }
        Column {
            anchors.left: portrait.right
            anchors.leftMargin: 16
            anchors.right: chevron.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "personName"
                width: parent.width
                elide: Text.ElideRight
                text: card.name
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            Text {
                objectName: "personLine"
                width: parent.width
                elide: Text.ElideRight
                text: qsTr("{role} · listende {n} içerik").replace("{role}", card.director ? qsTr("Yönetmen") : qsTr("Oyuncu"))
                                                          .replace("{n}", card.count)
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.textSecondary
            }
        }
        Text {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: "chevron_right"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 24
            color: Theme.textSecondary
        }
    }
}
