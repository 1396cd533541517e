import QtQuick
import QtQuick.Shapes
import Zenvio

// A small drawn flag for a language code, used by the language choices until the flag
// pictures arrive. "en" alternates between the American and the British flag.
Item {
    id: root
    property string code: "tr"

    readonly property var flags: code === "tr" ? ["tr"] : code === "en" ? ["us", "gb"]
                                 : code === "de" ? ["de"] : code === "fr" ? ["fr"] : ["gb"]
    property int shown: 0
    readonly property string flag: flags[shown % flags.length]

    implicitWidth: 38
    implicitHeight: 28.5

    Timer {
        interval: 1600
        repeat: true
        running: root.flags.length > 1 && root.visible
        onTriggered: flip.restart()
    }
    SequentialAnimation {
        id: flip
        NumberAnimation { target: face; property: "xScale"; to: 0; duration: 225; easing.type: Easing.InQuad }
        ScriptAction { script: root.shown = (root.shown + 1) % root.flags.length }
        NumberAnimation { target: face; property: "xScale"; to: 1; duration: 225; easing.type: Easing.OutQuad }
    }

    Item {
        id: face
        property real xScale: 1
        anchors.fill: parent
        transform: Scale { origin.x: face.width / 2; xScale: face.xScale }
        opacity: 0.4 + 0.6 * xScale

        Item {
            anchors.fill: parent
            clip: true
            Loader {
                anchors.fill: parent
                sourceComponent: root.flag === "tr" ? turkey : root.flag === "us" ? usa
                               : root.flag === "de" ? germany : root.flag === "fr" ? france : britain
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 4
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.18)
        }
    }

    Component {
        id: turkey
        Rectangle {
            color: "#E30A17"
            readonly property real h: height
            Rectangle { x: parent.h * 0.25; y: parent.h * 0.25; width: parent.h * 0.5; height: width; radius: width / 2; color: "white" }
            Rectangle { x: parent.h * 0.3625; y: parent.h * 0.3; width: parent.h * 0.4; height: width; radius: width / 2; color: "#E30A17" }
            Shape {
                id: star
                readonly property real cx: parent.h * 0.9
                readonly property real cy: parent.h * 0.5
                readonly property real r: parent.h * 0.125
                anchors.fill: parent
                ShapePath {
                    strokeColor: "transparent"
                    fillColor: "white"
                    PathPolyline {
                        path: {
                            const pts = []
                            const s = star
                            for (let i = 0; i <= 10; ++i) {
                                const a = Math.PI * i / 5 + Math.PI
                                const rr = i % 2 === 0 ? s.r : s.r * 0.4
                                pts.push(Qt.point(s.cx + rr * Math.cos(a), s.cy + rr * Math.sin(a)))
                            }
                            return pts
                        }
                    }
                }
            }
        }
    }
    Component {
        id: germany
        Column {
            Repeater {
                model: ["#000000", "#DD0000", "#FFCE00"]
                Rectangle { required property string modelData; width: root.width; height: root.height / 3 + 0.5; color: modelData }
            }
        }
    }
    Component {
        id: france
        Row {
            Repeater {
                model: ["#0055A4", "#FFFFFF", "#EF4135"]
                Rectangle { required property string modelData; width: root.width / 3 + 0.5; height: root.height; color: modelData }
            }
        }
    }
    Component {
        id: usa
        Item {
            Column {
                Repeater {
                    model: 13
                    Rectangle { required property int index; width: root.width; height: root.height / 13 + 0.2; color: index % 2 === 0 ? "#B22234" : "#FFFFFF" }
                }
            }
            Rectangle {
                width: root.width * 0.4; height: root.height * 7 / 13
                color: "#3C3B6E"
                Grid {
                    anchors.centerIn: parent
                    columns: 5; spacing: parent.width * 0.08
                    Repeater { model: 15; Rectangle { width: 1.4; height: 1.4; radius: 0.7; color: "white" } }
                }
            }
        }
    }
    Component {
        id: britain
        Rectangle {
            color: "#012169"
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: "white"; strokeWidth: root.height * 0.2; fillColor: "transparent"
                    startX: 0; startY: 0
                    PathLine { x: root.width; y: root.height }
                    PathMove { x: root.width; y: 0 }
                    PathLine { x: 0; y: root.height }
                }
                ShapePath {
                    strokeColor: "#C8102E"; strokeWidth: root.height * 0.07; fillColor: "transparent"
                    startX: 0; startY: 0
                    PathLine { x: root.width; y: root.height }
                    PathMove { x: root.width; y: 0 }
                    PathLine { x: 0; y: root.height }
                }
            }
            Rectangle { anchors.centerIn: parent; width: parent.width; height: parent.height * 0.33; color: "white" }
            Rectangle { anchors.centerIn: parent; height: parent.height; width: parent.height * 0.33; color: "white" }
            Rectangle { anchors.centerIn: parent; width: parent.width; height: parent.height * 0.2; color: "#C8102E" }
            Rectangle { anchors.centerIn: parent; height: parent.height; width: parent.height * 0.2; color: "#C8102E" }
        }
    }
}
