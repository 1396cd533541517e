import QtQuick
import Zenvio

// One episode of the chosen season: a thumbnail with a play mark and its progress, the number
// and title, the plot in two lines, and a green check once watched.
TvFocusable {
    id: tile

    required property int index
    required property var modelData

    height: 90
    borderRadius: 12
    focusScale: 1.02

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: tile.hovered || tile.focusShown ? Theme.cardHover : Qt.rgba(1, 1, 1, 0.03)
    }
    Item {
        id: thumb
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 132
        height: 74
        NetImage {
            anchors.fill: parent
            radius: 8
            source: tile.modelData.image
            placeholderIcon: "movie"
        }
        Rectangle {
            anchors.centerIn: parent
            width: 32
            height: 32
            radius: 16
            color: Qt.rgba(0, 0, 0, 0.55)
            Text {
                anchors.centerIn: parent
                text: "play_arrow"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: "#FFFFFF"
            }
        }
        Rectangle {
            objectName: "episodeProgress"
            visible: tile.modelData.bar > 0
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            height: 3
            width: parent.width * tile.modelData.bar
            color: Theme.accent
        }
    }
    Column {
        anchors.left: thumb.right
        anchors.leftMargin: 14
        anchors.right: check.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            width: parent.width
            text: tile.modelData.number + ". " + tile.modelData.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            visible: text !== ""
            width: parent.width
            text: tile.modelData.plot
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: 2
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textSecondary
        }
    }
    Text {
        id: check
        objectName: "episodeWatched"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: tile.modelData.watched ? implicitWidth : 0
        visible: tile.modelData.watched
        text: "check_circle"
        textFormat: Text.PlainText
        font.family: Theme.iconFamily
        font.pixelSize: 22
        color: "#1DB954"
    }
}
