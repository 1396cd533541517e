import QtQuick
import Zenvio

// Shows what SnackBar.show(text) hands in: one message at a time at the bottom of the window,
// for a few seconds each, in the order they came. Lives once, in the application's root window.
Item {
    id: host

    property var waiting: []
    property string current: ""
    readonly property int showMs: 4500

    anchors.fill: parent
    z: 1000

    function next() {
        if (waiting.length === 0) {
            current = ""
            return
        }
        current = waiting[0]
        waiting = waiting.slice(1)
        hideTimer.restart()
    }

    Connections {
        target: SnackBar
        function onShown(text) {
            host.waiting = host.waiting.concat([text])
            if (host.current === "")
                host.next()
        }
    }

    Timer {
        id: hideTimer
        interval: host.showMs
        onTriggered: host.next()
    }

    Rectangle {
        objectName: "snackBar"
        visible: host.current !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28
        width: Math.min(560, host.width - 32)
        height: snackText.implicitHeight + 28
        radius: 12
        color: "#2A2A2E"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
        Text {
            id: snackText
            objectName: "snackText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 18
            anchors.rightMargin: 18
            text: host.current
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
        MouseArea {
            anchors.fill: parent
            onClicked: host.next()
        }
    }
}
