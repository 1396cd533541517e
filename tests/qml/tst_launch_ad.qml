import QtQuick
import QtTest
import Zenvio

Item {
    id: root
    width: 1000
    height: 700

    // Where the focus was before the ad covered the window.
    Rectangle {
        id: before
        objectName: "before"
        width: 40
        height: 40
        activeFocusOnTab: true
    }

    Rectangle {
        id: other
        x: 50
        width: 40
        height: 40
        activeFocusOnTab: true
    }

    Component {
        id: overlayComponent
        LaunchAdOverlay { tickInterval: 1000000 }
    }

    SignalSpy { id: closedSpy; signalName: "closed" }

    // A picture that loads (the image of a real ad is a file; the loader treats both alike).
    readonly property string imageUrl: "qrc:/Zenvio/assets/flags/tr.svg"

    function ad(skipAfter, duration, extra) {
        const a = { id: 5, image: root.imageUrl, clickUrl: "", duration: duration, skipAfter: skipAfter }
        for (const k in extra)
            a[k] = extra[k]
        return a
    }

    TestCase {
        name: "LaunchAdOverlay"
        when: windowShown

        function make(a) {
            before.forceActiveFocus()
            const overlay = createTemporaryObject(overlayComponent, root, { ad: a })
            verify(overlay)
            closedSpy.clear()
            closedSpy.target = overlay
            tryCompare(overlay, "shown", true)
            return overlay
        }

        function test_skipRules_data() {
            return [
                { tag: "skip after 2 of 8", skipAfter: 2, duration: 8 },
                { tag: "skip at once", skipAfter: 0, duration: 6 },
                { tag: "skip after more than the duration", skipAfter: 30, duration: 5 }
            ]
        }

        // Second by second: the countdown chip until skipping is allowed, then the skip button
        // with the focus and the seconds left; Back does nothing before; the ad ends at its
        // duration in any case.
        function test_skipRules(data) {
            const overlay = make(ad(data.skipAfter, data.duration))
            const skip = findChild(overlay, "skipButton")
            const countdown = findChild(overlay, "skipCountdown")
            const skipText = findChild(overlay, "skipText")
            for (let second = 0; second < data.duration; ++second) {
                const allowed = second >= data.skipAfter
                compare(skip.visible, allowed, "second " + second)
                compare(countdown.visible, !allowed, "second " + second)
                if (allowed) {
                    tryCompare(skip, "activeFocus", true)
                    compare(skipText.text, "Reklamı geç  ·  " + (data.duration - second))
                } else {
                    verify(overlay.activeFocus)
                    verify(countdown.children[0].text.startsWith((data.skipAfter - second) + " sn sonra"))
                    // Back is swallowed and changes nothing.
                    keyClick(Qt.Key_Escape)
                    compare(overlay.closing, false)
                    keyClick(Qt.Key_Left)
                    verify(overlay.activeFocus)
                }
                overlay.tick()
            }
            compare(overlay.closing, true)
            tryCompare(closedSpy, "count", 1)
        }

        function test_backClosesOnceAllowed() {
            const overlay = make(ad(1, 8))
            keyClick(Qt.Key_Escape)
            compare(overlay.closing, false)
            overlay.tick()
            keyClick(Qt.Key_Escape)
            compare(overlay.closing, true)
            tryCompare(closedSpy, "count", 1)
            // Closing happens once.
            overlay.close()
            overlay.tick()
            wait(350)
            compare(closedSpy.count, 1)
        }

        function test_skipWithOk() {
            const overlay = make(ad(0, 8))
            tryCompare(findChild(overlay, "skipButton"), "activeFocus", true)
            keyClick(Qt.Key_Return)
            tryCompare(closedSpy, "count", 1)
        }

        function test_focusReturnsWhenRemoved() {
            const overlay = make(ad(3, 8))
            verify(!before.activeFocus)
            overlay.destroy()
            tryCompare(before, "activeFocus", true)
        }

        // A screen below that grabs the focus while the ad is up (home, once its rows load)
        // gets it back only when the ad goes.
        function test_focusTakenBelowIsReclaimed() {
            const overlay = make(ad(3, 8))
            tryVerify(() => overlay.activeFocus)
            other.forceActiveFocus()
            tryVerify(() => overlay.activeFocus)
            keyClick(Qt.Key_Escape)
            compare(overlay.closing, false)
            overlay.destroy()
            tryCompare(other, "activeFocus", true)
        }

        function test_badImageCloses() {
            const overlay = make(ad(3, 8, { image: "file:///nonexistent/zenvio_ad_missing.png" }))
            tryCompare(overlay, "closing", true)
            tryCompare(closedSpy, "count", 1)
        }

        // With a click address the details chip is reachable with the arrows; OK on it keeps
        // the ad on screen.
        function test_detailsChipByKeys() {
            const overlay = make(ad(3, 8, { clickUrl: "javascript:void(0)" }))
            const chip = findChild(overlay, "detailsChip")
            verify(chip.visible)
            keyClick(Qt.Key_Down)
            tryCompare(chip, "activeFocus", true)
            keyClick(Qt.Key_Return)
            compare(overlay.closing, false)
            const noLink = make(ad(3, 8))
            verify(!findChild(noLink, "detailsChip").visible)
        }
    }
}
