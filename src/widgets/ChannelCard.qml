import QtQuick
import Zenvio

// A live channel as a 150-wide tile: its logo and name. Choosing it opens the channel with the
// card's list as zap list.
TvFocusable {
    id: card

    required property int index
    required property string displayName
    required property string logoUrl
    // The list the card belongs to: the zap list of the channel.
    property var list: null

    width: 150
    height: ListView.view ? ListView.view.height - ListView.view.topMargin - ListView.view.bottomMargin : 110
    borderRadius: 14
    focusScale: 1.06
    onTapped: ContentOpener.openContent(card.list, card.index, true)

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: card.hovered || card.focusShown ? Theme.cardHover : Theme.card
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.06)

        NetImage {
            id: logo
            anchors.top: parent.top
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 36
            height: parent.height - 50
            contain: true
            source: card.logoUrl
            placeholderIcon: "live_tv"
            placeholderColor: "transparent"
        }
        Text {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            horizontalAlignment: Text.AlignHCenter
            text: card.displayName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: card.focusShown ? "#FFFFFF" : Theme.textPrimary
        }
    }
}
