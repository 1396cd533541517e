import QtQuick
import Zenvio

// The robot icon in the accent colour, bobbing gently.
Item {
    id: root
    property real size: 44
    property real bob: 0

    implicitWidth: size
    implicitHeight: size + 6

    SequentialAnimation on bob {
        running: root.visible
        loops: Animation.Infinite
        NumberAnimation { from: -3; to: 3; duration: 800; easing.type: Easing.InOutSine }
        NumberAnimation { from: 3; to: -3; duration: 800; easing.type: Easing.InOutSine }
    }

    BotIcon {
        size: root.size
        y: 3 + root.bob
        color: Theme.accent
    }
}
