import QtQuick
import Zenvio

// A movie or series as a poster with its name below. It marks a title watched to the end with
// the "İzlendi" badge and shows the progress of a partly watched one as a thin accent bar.
// Choosing it opens the title (without a zap list).
TvFocusable {
    id: card

    required property int index
    required property string channelId
    required property string displayName
    required property string logoUrl
    required property int streamType
    property var list: null
    property real cardWidth: 140
    property bool removable: false
    // The height a row gives its cards (0: none); the poster shortens to leave room for the name.
    property real fitHeight: 0

    signal removeRequested()

    // Re-read whenever the watch history changes.
    readonly property var marks: (AppState.historyVersionProvider, PosterMarks.marks(channelId))

    width: cardWidth
    // The focus ring runs along the card's edge: the name keeps clear of it.
    height: poster.height + 8 + nameText.height + 6
    borderRadius: 12
    focusScale: 1.06
    onTapped: ContentOpener.openContent(card.list, card.index, false)
    onLongPressed: if (card.removable) card.removeRequested()

    Item {
        id: poster
        width: card.cardWidth
        height: {
            const full = Math.round(card.cardWidth * 1.5)
            return card.fitHeight > 0 ? Math.min(full, card.fitHeight - 8 - nameText.height - 6) : full
        }

        NetImage {
            id: image
            objectName: "poster_" + card.channelId
            anchors.fill: parent
            radius: 12
            source: card.logoUrl
            placeholderIcon: card.streamType === 2 ? "video_library" : "movie"
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.06)
        }
        WatchedBadge {
            objectName: "watchedBadge"
            visible: card.marks.watched && !card.removable
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 6
        }
        Rectangle {
            objectName: "progressBar"
            visible: card.marks.bar > 0
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 6
            height: 3
            radius: 1.5
            width: (parent.width - 12) * card.marks.bar
            color: Theme.accent
        }
        // The remove button: a small round close mark in the top-right corner.
        TvFocusable {
            objectName: "removeButton"
            visible: card.removable
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 6
            width: 24
            height: 24
            borderRadius: 12
            focusScale: 1.1
            onTapped: card.removeRequested()
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Qt.rgba(0, 0, 0, 0.7)
                Text {
                    anchors.centerIn: parent
                    text: "close"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 15
                    color: "#FFFFFF"
                }
            }
        }
    }
    Text {
        id: nameText
        anchors.top: poster.bottom
        anchors.topMargin: 8
        x: 6
        width: card.cardWidth - 12
        text: card.displayName
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.Medium
        color: card.focusShown ? "#FFFFFF" : Theme.textPrimary
    }
}
