import QtQuick
import Zenvio

// Stands in for the multi-view player until it exists: its title and a way back.
FocusScope {
    id: page

    signal closeRequested()

    Keys.onPressed: (event) => {
        if (TvKeys.isBack(event.key)) {
            event.accepted = true
            page.closeRequested()
        }
    }
    Component.onCompleted: Qt.callLater(() => closeButton.forceActiveFocus(Qt.OtherFocusReason))

    PlaceholderPage {
        anchors.fill: parent
        title: qsTr("Çoklu ekran")
        icon: "grid_view"
    }
    TvFocusable {
        id: closeButton
        objectName: "multiviewClose"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: parent.height * 0.25
        width: closeText.implicitWidth + 40
        height: 44
        borderRadius: 22
        onTapped: page.closeRequested()
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: Theme.card
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.08)
            Text {
                id: closeText
                anchors.centerIn: parent
                text: qsTr("Kapat")
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
        }
    }
}
