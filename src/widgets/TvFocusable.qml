import QtQuick
import Zenvio

// Makes its content a remote-control target: reachable with the arrow keys, activated by the
// OK keys or a click, enlarged while focused or hovered, and ringed in the accent colour while
// the focus is marked.
Item {
    id: root

    default property alias content: holder.data
    property real borderRadius: 12
    property real focusScale: 1.05
    property bool autofocus: false
    // Draw the ring and glow (a few users draw a focus look of their own).
    property bool showRing: true

    readonly property bool focusShown: activeFocus && FocusHighlight.active
    readonly property bool hovered: hover.hovered
    readonly property bool pressed: mouse.pressed

    signal tapped()
    signal longPressed()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    activeFocusOnTab: enabled
    z: focusShown || hovered ? 2 : 0

    scale: focusShown || hovered ? focusScale : 1
    Behavior on scale { NumberAnimation { duration: Theme.focusDuration; easing.type: Easing.OutCubic } }

    Component.onCompleted: if (autofocus) forceActiveFocus()
    // Scrolled into view once the layout has settled.
    onActiveFocusChanged: {
        if (activeFocus) {
            Qt.callLater(FocusTraversal.ensureVisible, root)
        } else {
            hold.stop()
            okKey.down = false
        }
    }

    // With a long-press action, OK acts on release: held for holdDuration it is a long press,
    // and nothing else. A held key repeats, flagged as such or (some remotes and platforms) as
    // plain release-and-press pairs in quick succession; neither is a new press.
    property bool longPressOnHold: false
    property int holdDuration: 600

    Timer {
        id: hold
        interval: root.holdDuration
        onTriggered: {
            okKey.longFired = true
            root.longPressed()
        }
    }

    QtObject {
        id: okKey
        // Closer than this to the last release, a press after a long press is the key repeating.
        readonly property int repeatGap: 250
        property bool down: false
        property bool longFired: false
        property real releasedAt: 0
    }

    Keys.onPressed: (event) => {
        if (TvKeys.isActivate(event.key)) {
            event.accepted = true
            if (!root.longPressOnHold) {
                if (!event.isAutoRepeat)
                    root.tapped()
                return
            }
            if (event.isAutoRepeat || okKey.down)
                return
            okKey.down = true
            if (okKey.longFired && Date.now() - okKey.releasedAt < okKey.repeatGap)
                return
            okKey.longFired = false
            hold.restart()
        } else if (TvKeys.isArrow(event.key)) {
            event.accepted = FocusTraversal.move(root, event.key)
        }
    }
    Keys.onReleased: (event) => {
        if (!root.longPressOnHold || !TvKeys.isActivate(event.key))
            return
        event.accepted = true
        if (event.isAutoRepeat)
            return
        okKey.down = false
        okKey.releasedAt = Date.now()
        if (hold.running) {
            hold.stop()
            root.tapped()
        }
    }

    // The glow: soft accent halos widening outwards.
    Item {
        id: glow
        anchors.fill: parent
        opacity: root.showRing && root.focusShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: Theme.focusDuration } }
        Repeater {
            model: 5
            Rectangle {
                required property int index
                readonly property real spread: 3 + index * 3
                x: -spread
                y: -spread
                width: glow.width + 2 * spread
                height: glow.height + 2 * spread
                radius: root.borderRadius + spread
                color: "transparent"
                border.width: 3
                border.color: Theme.accent
                opacity: 0.35 * Math.pow(0.55, index)
            }
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Rectangle {
        id: ring
        objectName: "focusRing"
        anchors.fill: parent
        radius: root.borderRadius
        color: "transparent"
        border.width: 2.5
        border.color: Theme.accent
        opacity: root.showRing && root.focusShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: Theme.focusDuration } }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            root.forceActiveFocus(Qt.MouseFocusReason)
            root.tapped()
        }
        onPressAndHold: root.longPressed()
    }
}
