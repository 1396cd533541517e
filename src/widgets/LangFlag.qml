import QtQuick
import Zenvio

// The flag of an application language, 38 × 28.5 with rounded corners and a faint border.
// A language with several flags ("en": American, then British) turns to the next one every
// 1600 ms; the timer runs only while the flag is visible.
Item {
    id: root

    property string code: "tr"
    readonly property var flags: AppLocale.flagsFor(root.code)
    property int flagIndex: 0
    readonly property string flag: root.flags[root.flagIndex % root.flags.length]
    readonly property bool cycling: cycle.running
    readonly property url source: "qrc:/Zenvio/assets/flags/" + root.flag + ".svg"
    readonly property real radius: 5

    implicitWidth: 38
    implicitHeight: 28.5
    onCodeChanged: root.flagIndex = 0

    // Drawn through a canvas so the corners are rounded with every scene graph backend.
    Canvas {
        id: face
        anchors.fill: parent
        transform: Rotation {
            id: turn
            origin.x: face.width / 2
            origin.y: face.height / 2
            axis { x: 0; y: 1; z: 0 }
            angle: 0
        }

        function show() {
            if (isImageLoaded(root.source))
                requestPaint()
            else
                loadImage(root.source)
        }

        Component.onCompleted: show()
        onImageLoaded: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.beginPath()
            ctx.roundedRect(0, 0, width, height, root.radius, root.radius)
            ctx.clip()
            if (isImageLoaded(root.source))
                ctx.drawImage(root.source, 0, 0, width, height)
        }

        Connections {
            target: root
            function onSourceChanged() { face.show() }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.18)
    }

    Timer {
        id: cycle
        interval: 1600
        repeat: true
        running: root.flags.length > 1 && root.visible
        onTriggered: {
            root.flagIndex = (root.flagIndex + 1) % root.flags.length
            flip.restart()
        }
    }

    // A quarter turn about the vertical axis while the new flag fades in.
    ParallelAnimation {
        id: flip
        NumberAnimation { target: turn; property: "angle"; from: 90; to: 0; duration: 450; easing.type: Easing.OutCubic }
        NumberAnimation { target: face; property: "opacity"; from: 0; to: 1; duration: 450 }
    }
}
