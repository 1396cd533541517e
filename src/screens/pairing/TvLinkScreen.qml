import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// The pairing panel on a page of its own, opened from the settings and the setup screen.
FocusScope {
    id: screen

    signal closeRequested()
    signal replaceRouteRequested(string route)

    readonly property alias panel: pairPanel

    AuroraBackground {
        anchors.fill: parent
        intensity: 0.8
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: pairPanel.height + 120
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        TvLinkPanel {
            id: pairPanel
            objectName: "tvLinkPanel"
            width: Math.min(720, flick.width - 48)
            height: implicitHeight
            y: Math.max(84, (flick.height - height) / 2)
            // Polls only while its page is the one shown (or stands alone, outside a page stack).
            active: screen.visible && (!screen.StackView.view || screen.StackView.status !== StackView.Inactive)
            canLeave: screen.StackView.index > 0
            onLeaveRequested: (message) => {
                SnackBar.show(message)
                screen.closeRequested()
            }
            onHomeRequested: screen.replaceRouteRequested("/")
        }
    }

    TvFocusable {
        id: backButton
        objectName: "backButton"
        x: 24
        y: 24
        width: 48
        height: 48
        borderRadius: 24
        focusScale: 1.08
        focus: true
        Component.onCompleted: forceActiveFocus()
        onTapped: screen.closeRequested()
        TipBubble {
            visible: backButton.hovered || backButton.focusShown
            text: qsTr("Geri")
        }
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: backButton.hovered ? Theme.cardHover : Theme.card
            border.width: 1
            border.color: Theme.divider
            Text {
                anchors.centerIn: parent
                text: "arrow_back"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 24
                color: Theme.textPrimary
            }
        }
    }
}
