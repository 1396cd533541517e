import QtQuick
import Zenvio

// The next-episode card at the bottom right: the episode's title, "play now" and a close
// button. Slides in while `shown` and then takes the focus on "play now"; sits `bottomMargin`
// above the bottom edge of its parent, 28 from its right edge.
Rectangle {
    id: card

    property bool shown: false
    // The title of the episode that follows.
    property string title
    property real bottomMargin: 32

    signal playRequested()
    signal closeRequested()

    width: 300
    height: nextColumn.implicitHeight + 32
    x: parent.width - width - 28 + (shown ? 0 : 60)
    y: parent.height - height - bottomMargin
    radius: 18
    color: Qt.rgba(0.07, 0.07, 0.08, 0.94)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.08)
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 320 } }
    Behavior on x { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }
    onShownChanged: if (shown) Qt.callLater(() => playNextButton.forceActiveFocus())

    Column {
        id: nextColumn
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 8
        Item {
            width: parent.width
            height: nextLabel.implicitHeight
            Text {
                id: nextLabel
                text: qsTr("Sonraki bölüm")
                textFormat: Text.PlainText
                color: Theme.accent
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Bold
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 0.8
            }
            PlayerIconButton {
                objectName: "nextCloseButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                iconSize: 18
                tip: qsTr("Kapat")
                onTapped: card.closeRequested()
            }
        }
        Text {
            objectName: "nextTitle"
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: "#FFFFFF"
            font.family: Theme.fontFamily
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        PlayerPillButton {
            id: playNextButton
            objectName: "playNextButton"
            text: qsTr("Şimdi oynat")
            icon: "play_arrow"
            onTapped: card.playRequested()
        }
    }
}
