import QtQuick
import Zenvio

// The resume chip at the bottom left: where playback went on from, and a button that starts
// over from the beginning. Rises into place while `shown`; sits `bottomMargin` above the
// bottom edge of its parent.
Rectangle {
    id: chip

    property bool shown: false
    // "Kaldığınız yerden: …", as the screen words it.
    property string text
    property real bottomMargin: 32

    signal restartRequested()

    y: parent.height - height - bottomMargin + (shown ? 0 : 24)
    width: resumeRow.implicitWidth + 28
    height: 56
    radius: 16
    color: Qt.rgba(0.07, 0.07, 0.08, 0.92)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.08)
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 300 } }
    Behavior on y { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

    Row {
        id: resumeRow
        anchors.centerIn: parent
        spacing: 12
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "history"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: Theme.accent
        }
        Text {
            objectName: "resumeText"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            color: "#FFFFFF"
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        PlayerPillButton {
            objectName: "restartButton"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Baştan başla")
            filled: false
            onTapped: chip.restartRequested()
        }
    }
}
