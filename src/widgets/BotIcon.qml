import QtQuick
import QtQuick.Shapes
import Zenvio

// The content robot's face: a rounded head with an antenna and ear pods, and two eyes that
// squint once every three seconds.
Item {
    id: bot
    property real size: 24
    property color color: Theme.accent
    // The eyes and mouth are cut-outs in this colour.
    property color faceColor: Theme.background
    property bool animated: true

    // 1 = eyes open; the squint closes them to 37.5 % height and 84 % width.
    property real squint: 0

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    SequentialAnimation on squint {
        running: bot.animated && bot.visible
        loops: Animation.Infinite
        PauseAnimation { duration: 1000 }
        NumberAnimation { from: 0; to: 1; duration: 1000; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1; to: 0; duration: 1000; easing.type: Easing.InOutQuad }
    }

    readonly property real u: size / 24

    // Antenna stalk and ball.
    Rectangle {
        x: 11.1 * bot.u; y: 2.6 * bot.u
        width: 1.8 * bot.u; height: 3.4 * bot.u
        color: bot.color
    }
    Rectangle {
        x: 10 * bot.u; y: 0.6 * bot.u
        width: 4 * bot.u; height: width
        radius: width / 2
        color: bot.color
    }
    // Ear pods.
    Rectangle {
        x: 0.6 * bot.u; y: 11 * bot.u
        width: 2.6 * bot.u; height: 6 * bot.u
        radius: 1.2 * bot.u
        color: bot.color
    }
    Rectangle {
        x: 20.8 * bot.u; y: 11 * bot.u
        width: 2.6 * bot.u; height: 6 * bot.u
        radius: 1.2 * bot.u
        color: bot.color
    }
    // Head.
    Rectangle {
        id: head
        x: 2.8 * bot.u; y: 5.6 * bot.u
        width: 18.4 * bot.u; height: 16.8 * bot.u
        radius: 5.6 * bot.u
        color: bot.color

        // Eyes: ovals that narrow and flatten as the robot squints.
        Repeater {
            model: 2
            Rectangle {
                required property int index
                readonly property real openW: 3.6 * bot.u
                readonly property real openH: 4.6 * bot.u
                width: openW * (1 - 0.16 * bot.squint)
                height: openH * (1 - 0.625 * bot.squint)
                radius: Math.min(width, height) / 2
                x: (index === 0 ? 3.5 : 11.3) * bot.u + (openW - width) / 2
                y: 4.8 * bot.u + (openH - height) / 2
                color: bot.faceColor
            }
        }
        // Smile.
        Shape {
            anchors.fill: parent
            ShapePath {
                fillColor: "transparent"
                strokeColor: bot.faceColor
                strokeWidth: 1.6 * bot.u
                capStyle: ShapePath.RoundCap
                startX: 6.4 * bot.u; startY: 11.6 * bot.u
                PathQuad { x: 12.0 * bot.u; y: 11.6 * bot.u; controlX: 9.2 * bot.u; controlY: 14.0 * bot.u }
            }
        }
    }
}
