import QtQuick
import QtTest
import Zenvio

Item {
    id: root
    width: 600
    height: 300

    Row {
        x: 40
        y: 60
        spacing: 30
        Repeater {
            id: cards
            model: 3
            TvFocusable {
                required property int index
                property int taps: 0
                property int longPresses: 0
                width: 120
                height: 160
                focusScale: 1.06
                onTapped: taps++
                onLongPressed: longPresses++
                Rectangle { anchors.fill: parent; color: "#333" }
            }
        }
    }

    TvFocusable {
        id: holdable
        x: 40
        y: 240
        width: 120
        height: 40
        longPressOnHold: true
        holdDuration: 150
        property int taps: 0
        property int longPresses: 0
        onTapped: taps++
        onLongPressed: longPresses++
    }

    TestCase {
        id: testCase
        name: "TvFocusable"
        when: windowShown

        function ring(item) { return findChild(item, "focusRing") }

        function init() {
            FocusHighlight.alwaysOn = false
            for (let i = 0; i < 3; ++i) {
                cards.itemAt(i).taps = 0
                cards.itemAt(i).longPresses = 0
            }
            mouseMove(root, 590, 290)
            cards.itemAt(0).forceActiveFocus()
            keyClick(Qt.Key_Shift) // keyboard use: the focus is marked
        }

        function test_arrowMovesFocusAndMarksIt() {
            const first = cards.itemAt(0)
            const second = cards.itemAt(1)
            tryCompare(first, "scale", 1.06)
            tryCompare(ring(first), "opacity", 1)

            keyClick(Qt.Key_Right)
            verify(second.activeFocus)
            tryCompare(second, "scale", 1.06)
            tryCompare(ring(second), "opacity", 1)
            tryCompare(first, "scale", 1)
            tryCompare(ring(first), "opacity", 0)

            keyClick(Qt.Key_Left)
            verify(first.activeFocus)
            tryCompare(second, "scale", 1)
        }

        function test_nothingThatWayKeepsFocus() {
            keyClick(Qt.Key_Up)
            verify(cards.itemAt(0).activeFocus)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            verify(cards.itemAt(2).activeFocus)
        }

        function test_hoverEnlargesWithoutRing() {
            const third = cards.itemAt(2)
            mouseMove(third, 60, 80)
            tryVerify(() => third.hovered)
            tryCompare(third, "scale", 1.06)
            compare(ring(third).opacity, 0)
            verify(!third.activeFocus)
            mouseMove(root, 590, 290)
            tryCompare(third, "scale", 1)
        }

        function test_activationKeys_data() {
            return [
                { tag: "Return", key: Qt.Key_Return, taps: 1 },
                { tag: "numpad Enter", key: Qt.Key_Enter, taps: 1 },
                { tag: "Space", key: Qt.Key_Space, taps: 1 },
                { tag: "remote select", key: Qt.Key_Select, taps: 1 },
                { tag: "a letter", key: Qt.Key_A, taps: 0 }
            ]
        }
        function test_activationKeys(data) {
            const second = cards.itemAt(1)
            second.forceActiveFocus()
            keyClick(data.key)
            compare(second.taps, data.taps)
            compare(cards.itemAt(0).taps, 0)
        }

        function test_clickActivatesAndHidesTheMark() {
            const second = cards.itemAt(1)
            mouseClick(second)
            compare(second.taps, 1)
            verify(second.activeFocus)
            // A pointer press ends keyboard marking; the next key brings it back.
            verify(!FocusHighlight.active)
            verify(!second.focusShown)
            keyClick(Qt.Key_Shift)
            verify(second.focusShown)
            tryCompare(ring(second), "opacity", 1)
        }

        function test_markingPinnedOnTelevisions() {
            FocusHighlight.alwaysOn = true
            mouseClick(cards.itemAt(2))
            verify(FocusHighlight.active)
            verify(cards.itemAt(2).focusShown)
        }

        // OK on an item with a long-press action: `repeats` release-and-press pairs while held
        // (keys that repeat without the repeat flag), `held` whether it is held long enough.
        function test_okHeldDoesOnlyTheLongPress_data() {
            return [
                { tag: "short press", held: false, repeats: 0, taps: 1, longPresses: 0 },
                { tag: "held", held: true, repeats: 0, taps: 0, longPresses: 1 },
                { tag: "held, repeating", held: true, repeats: 4, taps: 0, longPresses: 1 },
            ]
        }
        function test_okHeldDoesOnlyTheLongPress(data) {
            holdable.taps = 0
            holdable.longPresses = 0
            holdable.forceActiveFocus()
            keyPress(Qt.Key_Return)
            if (data.held)
                tryCompare(holdable, "longPresses", 1, 5000)
            for (let i = 0; i < data.repeats; ++i) {
                keyRelease(Qt.Key_Return)
                keyPress(Qt.Key_Return)
            }
            keyRelease(Qt.Key_Return)
            compare(holdable.taps, data.taps)
            compare(holdable.longPresses, data.longPresses)

            // A press of its own afterwards is a tap again.
            wait(400)
            keyClick(Qt.Key_Return)
            compare(holdable.taps, data.taps + 1)
        }

        function test_longPress() {
            const first = cards.itemAt(0)
            mousePress(first, 50, 50)
            tryCompare(first, "longPresses", 1)
            mouseRelease(first, 50, 50)
            compare(first.taps, 0)
        }

    }
}
