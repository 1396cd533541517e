import QtQuick
import Zenvio

// Shown instead of the whole shell while the provider has stopped this device. It holds the
// focus and takes every key and click, so nothing of the hidden shell behind it can be reached.
Rectangle {
    color: Theme.background

    Keys.onPressed: (event) => event.accepted = true
    Keys.onReleased: (event) => event.accepted = true

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 520)
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "block"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 72
            color: Theme.error
        }
        Text {
            objectName: "blockedTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("Bu cihazın erişimi durduruldu")
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 24
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("Ayrıntı için hizmet aldığın sağlayıcıyla iletişime geç.")
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
    }
}
