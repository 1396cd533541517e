import QtQuick
import QtQuick.Shapes
import Zenvio

// A spinning accent ring around the pulsing brand mark.
Item {
    id: loader
    property real size: 64
    readonly property real stroke: size >= 60 ? 3 : 2.5

    implicitWidth: size
    implicitHeight: size

    Shape {
        id: ring
        anchors.fill: parent
        ShapePath {
            fillColor: "transparent"
            strokeColor: Qt.rgba(1, 1, 1, 0.08)
            strokeWidth: loader.stroke
            PathAngleArc {
                centerX: loader.size / 2; centerY: loader.size / 2
                radiusX: (loader.size - loader.stroke) / 2; radiusY: radiusX
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            fillColor: "transparent"
            strokeColor: Theme.accent
            strokeWidth: loader.stroke
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: loader.size / 2; centerY: loader.size / 2
                radiusX: (loader.size - loader.stroke) / 2; radiusY: radiusX
                startAngle: -90; sweepAngle: 100
            }
        }
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 1000
            loops: Animation.Infinite
            running: loader.visible
        }
    }

    BrandMark {
        id: markItem
        anchors.centerIn: parent
        size: loader.size * 0.46
        SequentialAnimation on scale {
            running: loader.visible
            loops: Animation.Infinite
            NumberAnimation { from: 0.88; to: 1.0; duration: 450; easing.type: Easing.InOutSine }
            NumberAnimation { from: 1.0; to: 0.88; duration: 450; easing.type: Easing.InOutSine }
        }
    }
}
