import QtQuick
import Zenvio

// What covers the picture once the stream could not be opened: the reason in a few words and
// "try again", which takes the focus whenever the overlay appears. Shown while `shown`; clicks
// stop here.
Rectangle {
    id: overlay

    property bool shown: false

    signal retryRequested()

    color: Qt.rgba(0, 0, 0, 0.8)
    visible: shown
    onVisibleChanged: if (visible) Qt.callLater(() => retryButton.forceActiveFocus())

    MouseArea { anchors.fill: parent }
    Column {
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 48)
        spacing: 14
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84
            height: 84
            radius: 42
            color: Theme.accentSoft
            Text {
                anchors.centerIn: parent
                text: "wifi_off"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 42
                color: Theme.accent
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Yayın açılamadı")
            textFormat: Text.PlainText
            color: "#FFFFFF"
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("Sunucu yanıt vermiyor ya da bu yayın şu an kapalı.")
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        Item { width: 1; height: 6 }
        PlayerPillButton {
            id: retryButton
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Tekrar dene")
            icon: "refresh"
            onTapped: overlay.retryRequested()
        }
    }
}
