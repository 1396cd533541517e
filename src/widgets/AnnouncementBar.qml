import QtQuick
import Zenvio

// The provider's announcement above the content, sliding open; the close button hides it.
Item {
    id: bar
    property string text: ""
    property bool open: false
    signal closeRequested()

    clip: true
    implicitHeight: open ? 48 : 0
    height: implicitHeight
    visible: height > 0
    Behavior on implicitHeight { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 48
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(0.945, 0.059, 0.29, 0.22) }
            GradientStop { position: 1; color: Theme.surface }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.divider
        }

        Text {
            id: megaphone
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "campaign"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: Theme.accent
        }
        Text {
            objectName: "announcementText"
            anchors.left: megaphone.right
            anchors.leftMargin: 12
            anchors.right: closeButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: bar.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
        }
        TvFocusable {
            id: closeButton
            objectName: "announcementClose"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            borderRadius: 17
            focusScale: 1.1
            onTapped: bar.closeRequested()
            Rectangle {
                anchors.fill: parent
                radius: 17
                color: closeButton.hovered || closeButton.focusShown ? Theme.cardHover : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: "close"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 20
                    color: Theme.textSecondary
                }
            }
        }
    }
}
