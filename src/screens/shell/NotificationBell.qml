import QtQuick
import Zenvio

// The bell of the home screen's header: a badge counts the unread notifications (hidden when
// there are none); pressing it opens the notifications screen (PanelFeed.openInbox, which the
// application root turns into the "/notifications" page).
TvFocusable {
    id: bell
    objectName: "notificationBell"

    // The unread notifications of the shared inbox.
    property int unread: AppState.unreadCountProvider

    width: 44
    height: 44
    borderRadius: 22
    focusScale: 1.08
    onTapped: PanelFeed.openInbox()

    Rectangle {
        anchors.fill: parent
        radius: 22
        color: bell.hovered || bell.focusShown ? Theme.cardHover : "transparent"
        Text {
            anchors.centerIn: parent
            text: bell.unread > 0 ? "notifications_active" : "notifications_none"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 24
            color: Theme.textPrimary
        }
    }
    // Above the focus ring, which would otherwise cross the count.
    Rectangle {
        objectName: "bellBadge"
        parent: bell
        z: 1
        visible: bell.unread > 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: -2
        anchors.topMargin: -2
        height: 18
        width: Math.max(18, badgeText.implicitWidth + 8)
        radius: 9
        color: Theme.accent
        Text {
            id: badgeText
            objectName: "bellCount"
            anchors.centerIn: parent
            text: bell.unread > 99 ? "99+" : String(bell.unread)
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.weight: Font.Bold
            color: "#FFFFFF"
        }
    }

    TipBubble {
        visible: bell.hovered || bell.focusShown
        text: qsTr("Bildirimler")
    }
}
