import QtQuick
import Zenvio

// The seek bar of movies and episodes: the played part in the accent colour, a white thumb,
// the position and the length. A drag shows its target and seeks on release.
Item {
    id: bar

    property alias engine: seek.engine
    signal interacted()

    implicitHeight: 36

    PlayerSeekBarState {
        id: seek
        onInteracted: bar.interacted()
    }

    Text {
        id: positionLabel
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 64
        text: seek.positionText
        textFormat: Text.PlainText
        color: seek.dragging ? Theme.accent : "#FFFFFF"
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }

    Item {
        id: track
        anchors.left: positionLabel.right
        anchors.right: durationLabel.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        height: 24

        Rectangle {
            id: rail
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: area.containsMouse || seek.dragging ? 5 : 3
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.24)
            Behavior on height { NumberAnimation { duration: 120 } }
            Rectangle {
                width: parent.width * seek.fraction
                height: parent.height
                radius: parent.radius
                color: Theme.accent
            }
        }
        Rectangle {
            x: track.width * seek.fraction - width / 2
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 7
            color: "#FFFFFF"
            scale: area.containsMouse || seek.dragging ? 1.25 : 1
            Behavior on scale { NumberAnimation { duration: 120 } }
        }
        MouseArea {
            id: area
            anchors.fill: parent
            anchors.topMargin: -8
            anchors.bottomMargin: -8
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            function fractionAt(x) { return Math.max(0, Math.min(1, x / track.width)) }
            onPressed: (mouse) => seek.beginDrag(fractionAt(mouse.x))
            onPositionChanged: (mouse) => { if (pressed) seek.moveDrag(fractionAt(mouse.x)) }
            onReleased: seek.endDrag()
            onCanceled: seek.endDrag()
        }
    }

    Text {
        id: durationLabel
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: seek.durationText
        textFormat: Text.PlainText
        color: Qt.rgba(1, 1, 1, 0.72)
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.weight: Font.Medium
    }
}
