import QtQuick
import Zenvio

// The page of a destination whose screen is not built yet: its title, nothing more.
Rectangle {
    id: page
    required property string title
    property string icon: ""

    color: Theme.background

    // A faint warm light from the top, as on every full page.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        height: parent.height * 0.6
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.backgroundTop }
            GradientStop { position: 1; color: Theme.background }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 18
        Rectangle {
            visible: page.icon !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84
            height: 84
            radius: 42
            color: Theme.surface
            border.width: 1
            border.color: Theme.divider
            Text {
                anchors.centerIn: parent
                text: page.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 38
                color: Theme.accent
            }
        }
        Text {
            objectName: "pageTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.title
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 30
            font.weight: Font.Bold
        }
    }
}
