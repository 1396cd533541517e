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

        // A live TV screen a test put into a category with the guide (both outlive the screen).
        property var liveInGuide: null

        function cleanup() {
            AppState.pipModeProvider = false
            if (liveInGuide) {
                liveInGuide.showGuide = false
                liveInGuide.back()
                liveInGuide = null
            }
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

        // In the live TV guide the mini player's place stays clear of the guide's "Şimdi" button,
        // in wide and narrow windows alike (its place is kept while it is hidden).
        function test_guideNowButtonStaysUncovered_data() {
            return [
                { tag: "1280x800", w: 1280, h: 800 },
                { tag: "1000x700", w: 1000, h: 700 },
                { tag: "640x720", w: 640, h: 720 }
            ]
        }
        function test_guideNowButtonStaysUncovered(data) {
            const shell = createTemporaryObject(shellHost, root, { width: data.w, height: data.h })
            shell.index = 1
            tryVerify(() => shell.currentScreen && shell.currentScreen.screenState !== undefined)
            const live = shell.currentScreen
            liveInGuide = live.screenState
            live.screenState.open(live.screenState.allId())
            live.screenState.showGuide = true
            let now = null
            tryVerify(() => (now = findChild(shell, "epgNowButton")) !== null && now.visible && now.width > 0, 5000)
            const box = findChild(shell.miniPlayer, "pipContainer")
            tryVerify(() => box.width > 0)
            waitForRendering(shell)
            const b = now.mapToItem(shell, Qt.rect(0, 0, now.width, now.height))
            const p = box.mapToItem(shell, Qt.rect(0, 0, box.width, box.height))
            const apart = p.x + p.width <= b.x || b.x + b.width <= p.x
                          || p.y + p.height <= b.y || b.y + b.height <= p.y
            verify(apart, "mini player " + JSON.stringify(p) + " over the button " + JSON.stringify(b))
            // Out of the guide, the mini player takes its usual corner again.
            live.screenState.showGuide = false
            tryVerify(() => box.y + box.height > b.y)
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
