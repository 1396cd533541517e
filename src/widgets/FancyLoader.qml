import QtQuick
import QtQuick.Shapes
import Zenvio

// The large loading animation of the loading and progress views: a fast comet ring, slowly
// orbiting sparks and the brand mark breathing in the middle.
Item {
    id: loader
    property real size: 80
    readonly property real extent: size * 1.5

    implicitWidth: extent
    implicitHeight: extent

    // Soft halo behind the mark, breathing with it.
    Rectangle {
        id: halo
        anchors.centerIn: parent
        width: loader.size * 0.9
        height: width
        radius: width / 2
        color: Theme.accent
        opacity: 0.10
    }

    Shape {
        id: comet
        anchors.fill: parent
        ShapePath {
            fillColor: "transparent"
            strokeColor: Qt.rgba(1, 1, 1, 0.06)
            strokeWidth: Math.max(2, loader.size * 0.04)
            PathAngleArc {
                centerX: loader.extent / 2; centerY: loader.extent / 2
                radiusX: loader.extent * 0.42; radiusY: radiusX
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            fillColor: "transparent"
            strokeWidth: Math.max(2, loader.size * 0.04)
            capStyle: ShapePath.RoundCap
            strokeColor: Theme.accent
            PathAngleArc {
                centerX: loader.extent / 2; centerY: loader.extent / 2
                radiusX: loader.extent * 0.42; radiusY: radiusX
                startAngle: 0; sweepAngle: 70
            }
        }
        ShapePath {
            fillColor: "transparent"
            strokeWidth: Math.max(2, loader.size * 0.04)
            capStyle: ShapePath.RoundCap
            strokeColor: Qt.rgba(0.945, 0.059, 0.29, 0.35)
            PathAngleArc {
                centerX: loader.extent / 2; centerY: loader.extent / 2
                radiusX: loader.extent * 0.42; radiusY: radiusX
                startAngle: -40; sweepAngle: 40
            }
        }
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 1400
            loops: Animation.Infinite
            running: loader.visible
        }
    }

    Item {
        id: orbit
        anchors.fill: parent
        Repeater {
            model: 3
            Rectangle {
                required property int index
                readonly property real angle: index * 2 * Math.PI / 3
                readonly property real radiusOut: loader.extent * 0.32
                width: loader.size * (0.09 - index * 0.02)
                height: width
                radius: width / 2
                color: index === 0 ? Theme.secondary : Theme.accent
                opacity: 0.9 - index * 0.25
                x: loader.extent / 2 + Math.cos(angle) * radiusOut - width / 2
                y: loader.extent / 2 + Math.sin(angle) * radiusOut - height / 2
            }
        }
        RotationAnimator on rotation {
            from: 360; to: 0; duration: 5200
            loops: Animation.Infinite
            running: loader.visible
        }
    }

    BrandMark {
        id: mark
        anchors.centerIn: parent
        size: loader.size * 0.5
    }

    SequentialAnimation {
        running: loader.visible
        loops: Animation.Infinite
        ParallelAnimation {
            NumberAnimation { target: mark; property: "scale"; from: 0.92; to: 1.04; duration: 1300; easing.type: Easing.InOutSine }
            NumberAnimation { target: halo; property: "opacity"; from: 0.06; to: 0.18; duration: 1300; easing.type: Easing.InOutSine }
        }
        ParallelAnimation {
            NumberAnimation { target: mark; property: "scale"; from: 1.04; to: 0.92; duration: 1300; easing.type: Easing.InOutSine }
            NumberAnimation { target: halo; property: "opacity"; from: 0.18; to: 0.06; duration: 1300; easing.type: Easing.InOutSine }
        }
    }
}
