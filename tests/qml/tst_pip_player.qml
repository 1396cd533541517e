import QtQuick
import QtTest
import Zenvio

Item {
    id: root
    width: 1300
    height: 820

    Component {
        id: pipHost
        Item {
            property alias pip: pip
            PipPlayer {
                id: pip
                anchors.fill: parent
            }
        }
    }

    Component {
        id: shellHost
        MainShell {
            autoBootstrap: false
            width: 1000
            height: 700
        }
    }

    TestCase {
        name: "PipPlayer"
        when: windowShown

        function cleanup() {
            AppState.pipModeProvider = false
        }

        function test_placeAndSizeFollowTheWindow_data() {
            return [
                { tag: "1280 wide", w: 1280, h: 800, x: 860, y: 551, pw: 400, ph: 225 },
                { tag: "900 wide", w: 900, h: 700, x: 560, y: 496, pw: 320, ph: 180 },
                { tag: "700 wide", w: 700, h: 600, x: 460, y: 380.25, pw: 220, ph: 123.75 }
            ]
        }
        function test_placeAndSizeFollowTheWindow(data) {
            const host = createTemporaryObject(pipHost, root, { width: data.w, height: data.h })
            const box = findChild(host.pip, "pipContainer")
            tryCompare(box, "width", data.pw)
            tryCompare(box, "height", data.ph)
            compare(box.x, data.x)
            compare(box.y, data.y)
        }

        // A screen's footer strip stays clear: the window moves up by the strip, not over it.
        function test_keepsClearOfABottomStrip() {
            const host = createTemporaryObject(pipHost, root, { width: 1280, height: 800 })
            const box = findChild(host.pip, "pipContainer")
            tryCompare(box, "y", 551)
            host.pip.bottomClearance = 64
            tryCompare(box, "y", 551 - 64)
            verify(box.y + box.height <= 800 - 64)
            host.pip.bottomClearance = 0
            tryCompare(box, "y", 551)
        }

        function test_takesNoSpaceWithoutAChannel() {
            const host = createTemporaryObject(pipHost, root, { width: 1280, height: 800 })
            AppState.pipModeProvider = true
            verify(!host.pip.shown)
            verify(!findChild(host.pip, "pipContainer").visible)
            verify(!findChild(host.pip, "pipVideo").active)
        }

        function test_accentEdgeWhileDragging() {
            const host = createTemporaryObject(pipHost, root, { width: 1280, height: 800 })
            const edge = findChild(host.pip, "pipBorder")
            compare(edge.border.width, 1)
            verify(Qt.colorEqual(edge.border.color, Qt.rgba(1, 1, 1, 0.24)))
            host.pip.pipState.startDrag()
            compare(edge.border.width, 2)
            verify(Qt.colorEqual(edge.border.color, Theme.accent))
            host.pip.pipState.dragBy(5000, -5000)
            const box = findChild(host.pip, "pipContainer")
            compare(box.x, 880)
            compare(box.y, 0)
            host.pip.pipState.endDrag()
            compare(edge.border.width, 1)
        }

        // Back closes the mini player first: the mode goes off and the history lists reload.
        function test_backClosesTheMiniPlayer() {
            const shell = createTemporaryObject(shellHost, root)
            shell.index = 2
            AppState.pipModeProvider = true
            const version = AppState.historyVersionProvider
            findChild(shell, "railItem2").forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(AppState.pipModeProvider, false)
            compare(shell.index, 2)
            tryCompare(AppState, "historyVersionProvider", version + 1)
            keyClick(Qt.Key_Escape)
            compare(shell.index, 0)
        }
    }
}
