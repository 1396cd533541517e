import QtQuick
import Zenvio

// The small green "İzlendi" label of a title watched to the end.
Rectangle {
    implicitWidth: row.implicitWidth + 12
    implicitHeight: 20
    radius: 6
    color: "#1DB954"

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "check"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 12
            color: "#FFFFFF"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("İzlendi")
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 10
            font.weight: Font.Bold
            color: "#FFFFFF"
        }
    }
}
