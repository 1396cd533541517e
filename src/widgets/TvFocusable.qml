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

    readonly property bool raised: focusShown || hovered
    scale: raised ? edge.scale : 1
    Behavior on scale { NumberAnimation { duration: Theme.focusDuration; easing.type: Easing.OutCubic } }
    // Moved back inside by as much as the enlargement would cross an edge, in step with it.
    transform: Translate {
        x: edge.scale > 1 ? edge.dx * (root.scale - 1) / (edge.scale - 1) : 0
        y: edge.scale > 1 ? edge.dy * (root.scale - 1) / (edge.scale - 1) : 0
    }

    // Keeps the enlarged item, its ring and the glow's inner halo clear of the window's edges and
    // of any clipping list or flickable around it: the enlargement grows away from a close
    // edge, and shrinks when both sides are close; an item already flush with an edge draws its
    // ring that much inside.
    QtObject {
        id: edge
        readonly property real gap: 5
        property real scale: root.focusScale
        property real dx: 0
        property real dy: 0
        property real insetLeft: 0
        property real insetTop: 0
        property real insetRight: 0
        property real insetBottom: 0

        function fit() {
            const area = FocusTraversal.drawableArea(root)
            const w = root.width
            const h = root.height
            if (area.width <= 0 || area.height <= 0 || w <= 0 || h <= 0) {
                scale = root.focusScale
                dx = dy = insetLeft = insetTop = insetRight = insetBottom = 0
                return
            }
            const left = -area.x
            const top = -area.y
            const right = area.x + area.width - w
            const bottom = area.y + area.height - h
            // The largest enlargement each axis has room for, both sides together.
            const sx = (w + Math.max(0, left - gap) + Math.max(0, right - gap)) / w
            const sy = (h + Math.max(0, top - gap) + Math.max(0, bottom - gap)) / h
            const s = Math.max(1, Math.min(root.focusScale, sx, sy))
            const gx = (s - 1) * w / 2
            const gy = (s - 1) * h / 2
            const shift = (near, far, grow) => Math.min(Math.max(0, grow + gap - near), Math.max(0, far - grow - gap))
                                               - Math.min(Math.max(0, grow + gap - far), Math.max(0, near - grow - gap))
            scale = s
            // The move goes with the enlargement: an item kept level stays where it is.
            dx = s > 1 ? shift(left, right, gx) : 0
            dy = s > 1 ? shift(top, bottom, gy) : 0
            // What is still too close once enlarged and moved, in the item's own units.
            insetLeft = Math.max(0, gap - (left + dx - gx)) / s
            insetRight = Math.max(0, gap - (right - dx - gx)) / s
            insetTop = Math.max(0, gap - (top + dy - gy)) / s
            insetBottom = Math.max(0, gap - (bottom - dy - gy)) / s
        }
    }
    onRaisedChanged: if (raised) edge.fit()
    onWidthChanged: if (raised) edge.fit()
    onHeightChanged: if (raised) edge.fit()

    Component.onCompleted: if (autofocus) forceActiveFocus()
    // Scrolled into view once the layout has settled, then fitted to where it ended up.
    onActiveFocusChanged: {
        if (activeFocus) {
            Qt.callLater(root.settleFocus)
        } else {
            hold.stop()
            okKey.down = false
        }
    }
    function settleFocus() {
        FocusTraversal.ensureVisible(root)
        edge.fit()
        settle.restart()
    }
    // Lists may still glide to the item for a moment.
    Timer {
        id: settle
        interval: Theme.focusDuration + 50
        onTriggered: if (root.raised) edge.fit()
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
        anchors.leftMargin: edge.insetLeft
        anchors.topMargin: edge.insetTop
        anchors.rightMargin: edge.insetRight
        anchors.bottomMargin: edge.insetBottom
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
        anchors.leftMargin: edge.insetLeft
        anchors.topMargin: edge.insetTop
        anchors.rightMargin: edge.insetRight
        anchors.bottomMargin: edge.insetBottom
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
