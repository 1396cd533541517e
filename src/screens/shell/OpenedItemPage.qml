import QtQuick
import Zenvio

// A plain page for an opened catalogue item whose own page is not there yet: its logo or
// poster, its name and a way back. It plays nothing.
FocusScope {
    id: page

    required property var channel
    property string icon: "live_tv"

    Keys.onPressed: (event) => {
        if (TvKeys.isBack(event.key) && page.StackView.view) {
            event.accepted = true
            page.StackView.view.pop()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            height: parent.height * 0.6
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.backgroundTop }
                GradientStop { position: 1; color: Theme.background }
            }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 20
        NetImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 110
            radius: 16
            contain: true
            source: page.channel.logoUrl || ""
            placeholderIcon: page.icon
            placeholderColor: Theme.surface
        }
        Text {
            objectName: "pageTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, page.width - 80)
            horizontalAlignment: Text.AlignHCenter
            text: page.channel.displayName || page.channel.name || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 30
            font.weight: Font.Bold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text !== ""
            text: page.channel.groupTitle ? CategoryUi.label(page.channel.groupTitle) : ""
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        TvFocusable {
            id: backButton
            objectName: "openedBack"
            anchors.horizontalCenter: parent.horizontalCenter
            width: backRow.implicitWidth + 36
            height: 44
            borderRadius: 22
            autofocus: true
            onTapped: if (page.StackView.view) page.StackView.view.pop()
            Rectangle {
                anchors.fill: parent
                radius: 22
                color: Theme.card
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.08)
                Row {
                    id: backRow
                    anchors.centerIn: parent
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "arrow_back"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 18
                        color: Theme.textPrimary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Geri")
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                }
            }
        }
    }
}
