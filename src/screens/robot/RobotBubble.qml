import QtQuick
import Zenvio

// One message of the robot's chat: the robot's on the left with its small icon on a dark
// background, the user's on the right in the accent colour. It fades in while sliding up.
Item {
    id: bubble

    property string text: ""
    property bool fromUser: false
    // Shown under the text (the thinking animation).
    default property alias extra: extraHolder.data

    readonly property real maxBubble: Math.min(width * 0.78, 560)

    implicitHeight: Math.max(box.height, fromUser ? 0 : 30)
    height: implicitHeight
    opacity: 0
    transform: Translate { id: shift; y: 14 }
    Component.onCompleted: appear.start()
    ParallelAnimation {
        id: appear
        NumberAnimation { target: bubble; property: "opacity"; from: 0; to: 1; duration: 360; easing.type: Easing.OutCubic }
        NumberAnimation { target: shift; property: "y"; from: 14; to: 0; duration: 360; easing.type: Easing.OutCubic }
    }

    BotIcon {
        id: face
        visible: !bubble.fromUser
        size: 26
        y: 2
        color: Theme.accent
    }

    Rectangle {
        id: box
        x: bubble.fromUser ? bubble.width - width : face.width + 10
        width: Math.min(bubble.maxBubble, Math.max(label.implicitWidth, extraHolder.childrenRect.width) + 28)
        height: content.height + 20
        radius: 16
        color: bubble.fromUser ? Theme.accent : "#1E1E1E"
        border.width: bubble.fromUser ? 0 : 1
        border.color: "#2A2A2A"
        Column {
            id: content
            x: 14
            y: 10
            width: box.width - 28
            spacing: 8
            Text {
                id: label
                width: parent.width
                text: bubble.text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: bubble.fromUser ? Font.DemiBold : Font.Normal
                color: "#FFFFFF"
            }
            Item {
                id: extraHolder
                visible: children.length > 0
                width: childrenRect.width
                height: childrenRect.height
            }
        }
    }
}
