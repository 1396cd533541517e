import QtQuick
import Zenvio

// A page's back button and title.
Row {
    id: header
    property string title
    readonly property alias backButton: backButton
    signal backRequested()
    spacing: 14
    TvFocusable {
        id: backButton
        objectName: "backButton"
        width: 44
        height: 44
        borderRadius: 22
        focusScale: 1.08
        onTapped: header.backRequested()
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: backButton.hovered ? Theme.cardHover : Theme.card
            border.width: 1
            border.color: Theme.divider
            Text {
                anchors.centerIn: parent
                text: "arrow_back"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.textPrimary
            }
        }
    }
    Text {
        objectName: "pageTitle"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, (header.parent ? header.parent.width : 600) - 120)
        elide: Text.ElideRight
        text: header.title
        textFormat: Text.PlainText
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 24
        font.weight: Font.Bold
    }
}
