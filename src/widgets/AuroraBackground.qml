import QtQuick
import QtQuick.Shapes
import Zenvio

// A dark page with slow clouds of colour drifting behind its content; one loop takes 14 s.
Rectangle {
    id: aurora
    default property alias content: contentHolder.data
    property real intensity: 1.0
    property real phase: 0

    color: Theme.background
    clip: true

    NumberAnimation on phase {
        from: 0; to: 1; duration: 14000
        loops: Animation.Infinite
        running: aurora.visible
    }

    Repeater {
        model: [
            { cx: 0.18, cy: 0.12, r: 0.55, ax: 0.10, ay: 0.06, c: "#F10F4A", a: 0.30, k: 1 },
            { cx: 0.85, cy: 0.20, r: 0.45, ax: 0.08, ay: 0.10, c: "#7A1FD1", a: 0.20, k: 2 },
            { cx: 0.60, cy: 0.95, r: 0.60, ax: 0.12, ay: 0.05, c: "#FF6B8A", a: 0.14, k: 1 }
        ]
        Shape {
            id: blob
            required property var modelData
            readonly property real t: aurora.phase * 2 * Math.PI * modelData.k
            readonly property real rad: Math.max(aurora.width, aurora.height) * modelData.r
            x: aurora.width * (modelData.cx + modelData.ax * Math.sin(t)) - rad
            y: aurora.height * (modelData.cy + modelData.ay * Math.cos(t)) - rad
            width: rad * 2
            height: rad * 2
            opacity: aurora.intensity
            ShapePath {
                strokeColor: "transparent"
                fillGradient: RadialGradient {
                    centerX: blob.rad; centerY: blob.rad
                    centerRadius: blob.rad
                    focalX: blob.rad; focalY: blob.rad
                    GradientStop { position: 0.0; color: Qt.rgba(Qt.color(blob.modelData.c).r, Qt.color(blob.modelData.c).g, Qt.color(blob.modelData.c).b, blob.modelData.a) }
                    GradientStop { position: 0.45; color: Qt.rgba(Qt.color(blob.modelData.c).r, Qt.color(blob.modelData.c).g, Qt.color(blob.modelData.c).b, blob.modelData.a * 0.35) }
                    GradientStop { position: 1.0; color: Qt.rgba(Qt.color(blob.modelData.c).r, Qt.color(blob.modelData.c).g, Qt.color(blob.modelData.c).b, 0) }
                }
                startX: 0; startY: 0
                PathLine { x: blob.width; y: 0 }
                PathLine { x: blob.width; y: blob.height }
                PathLine { x: 0; y: blob.height }
                PathLine { x: 0; y: 0 }
            }
        }
    }

    // Keeps the edges calm so text on top always reads.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0.05, 0.05, 0.05, 0.0) }
            GradientStop { position: 1.0; color: Qt.rgba(0.05, 0.05, 0.05, 0.55) }
        }
    }

    Item {
        id: contentHolder
        anchors.fill: parent
    }
}
