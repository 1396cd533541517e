import QtQuick
import Zenvio

// A banner notification as a slim strip above the content: bell, title and body (two lines at
// most), the link when it has one, and a close button. Opens downwards when it appears.
Item {
    id: banner

    // A notification map (PanelNotification::toMap).
    property var notification: ({})
    signal closeRequested()

    readonly property bool hasLink: notification.hasLink === true
    property bool opened: false

    clip: true
    implicitHeight: opened ? strip.height : 0
    height: implicitHeight
    Behavior on implicitHeight { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }
    Component.onCompleted: opened = true

    Rectangle {
        id: strip
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.max(56, texts.implicitHeight + 20)
        color: Qt.rgba(0.945, 0.059, 0.29, 0.12)
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.divider
        }

        Text {
            id: bell
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "notifications"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: Theme.accent
        }
        Column {
            id: texts
            anchors.left: bell.right
            anchors.leftMargin: 12
            anchors.right: buttons.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "bannerTitle"
                width: parent.width
                text: banner.notification.title || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: banner.notification.body || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            FeedTextButton {
                objectName: "bannerLink"
                visible: banner.hasLink
                enabled: visible
                anchors.verticalCenter: parent.verticalCenter
                look: "text"
                icon: "open_in_new"
                text: banner.notification.linkOnImage || !banner.notification.linkLabel
                      ? qsTr("Aç") : banner.notification.linkLabel
                onTapped: LinkOpener.open(banner.notification.linkUrl)
            }
            FeedIconButton {
                objectName: "bannerClose"
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                iconColor: Theme.textSecondary
                size: 34
                tip: qsTr("Kapat")
                tipOnFocus: false
                onTapped: banner.closeRequested()
            }
        }
    }
}
