import QtQuick
import Zenvio

// Shown instead of the whole shell while the provider has stopped this device.
Rectangle {
    color: Theme.background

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
