import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// "Listelerim": the playlist section on a page of its own.
FocusScope {
    id: screen

    signal replaceRouteRequested(string route)
    signal pushRouteRequested(string route)
    signal closeRequested()

    readonly property alias section: section
    readonly property real columnWidth: Math.min(680, width - 2 * (width >= 720 ? 40 : 18))

    // The first playlist (or the add row) has the focus on entry.
    Component.onCompleted: Qt.callLater(() => FocusTraversal.focusFirst(section, -1))

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            height: parent.height * 0.5
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.backgroundTop }
                GradientStop { position: 1; color: Theme.background }
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height + 64
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: page
            width: screen.columnWidth
            x: (flick.width - width) / 2
            y: 28
            spacing: 24

            Row {
                spacing: 14
                TvFocusable {
                    id: backButton
                    objectName: "backButton"
                    width: 44
                    height: 44
                    borderRadius: 22
                    focusScale: 1.08
                    onTapped: screen.closeRequested()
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
                    text: qsTr("Listelerim")
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 26
                    font.weight: Font.Bold
                }
            }

            PlaylistSection {
                id: section
                width: parent.width
                onMessageShown: (text) => toast.show(text)
                onAddRequested: screen.pushRouteRequested("/setup")
                onSetupRequested: screen.replaceRouteRequested("/setup")
            }
        }
    }

    // Short messages at the bottom of the page.
    Rectangle {
        id: toast
        objectName: "toast"
        property string text
        function show(message) {
            text = message
            shown = true
            hideTimer.restart()
        }
        property bool shown: false
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - height - (shown ? 28 : 8)
        width: Math.min(toastText.implicitWidth + 40, parent.width - 40)
        height: toastText.implicitHeight + 24
        radius: 14
        color: "#262626"
        border.width: 1
        border.color: "#3A3A3A"
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        Text {
            id: toastText
            anchors.centerIn: parent
            width: Math.min(implicitWidth, toast.parent.width - 80)
            text: toast.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
        }
        Timer {
            id: hideTimer
            interval: 3000
            onTriggered: toast.shown = false
        }
    }
}
