import QtQuick
import Zenvio

// The symbol of a shell destination: a Material icon, or the robot for the content robot.
Item {
    id: root
    required property var destination
    property bool selected: false
    property bool lit: false
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    Text {
        visible: !root.destination.robot
        anchors.centerIn: parent
        text: root.selected ? root.destination.iconSelected : root.destination.icon
        textFormat: Text.PlainText
        font.family: Theme.iconFamily
        font.pixelSize: root.size
        color: root.selected ? "#FFFFFF" : root.lit ? Theme.textPrimary : Theme.textSecondary
        Behavior on color { ColorAnimation { duration: Theme.focusDuration } }
    }
    BotIcon {
        visible: root.destination.robot
        anchors.centerIn: parent
        size: root.size
        // On the accent pill the robot turns white with accent features.
        color: root.selected ? "#FFFFFF" : Theme.accent
        faceColor: root.selected ? Theme.accent : Theme.surface
        animated: root.selected
    }
}
