import QtQuick
import QtTest
import Zenvio

Item {
    id: root
    width: 1100
    height: 700

    Component {
        id: shellHost
        Item {
            id: host
            property alias shell: shell
            property alias outside: outside
            property int passedBack: 0
            width: 1000
            height: 680
            Keys.onEscapePressed: passedBack++
            MainShell {
                id: shell
                autoBootstrap: false
                width: parent.width
                height: parent.height
            }
            // A control to the right of the shell, level with the top of the rail.
            TvFocusable {
                id: outside
                x: parent.width + 20
                y: 90
                width: 60
                height: 60
            }
        }
    }

    SignalSpy { id: miniSpy; signalName: "closeMiniPlayerRequested" }
    SignalSpy { id: categorySpy; signalName: "closeLiveCategoryRequested" }
    SignalSpy { id: playerSpy; target: ContentOpener; signalName: "playerRequested" }

    TestCase {
        id: testCase
        name: "MainShell"
        when: windowShown

        function makeShell() {
            const host = createTemporaryObject(shellHost, root)
            verify(host)
            miniSpy.clear()
            categorySpy.clear()
            miniSpy.target = host.shell
            categorySpy.target = host.shell
            return host
        }

        function railItem(shell, i) { return findChild(shell, "railItem" + i) }
        function barItem(shell, i) { return findChild(shell, "barItem" + i) }
        function railLabel(item) { return findChild(item, "railLabel") }

        function test_railAndBottomBarSwitchAt720KeepingTheIndex_data() {
            return [
                { tag: "movies", index: 2, slot: 2 },
                { tag: "search", index: 5, slot: 4 },
                { tag: "robot", index: 7, slot: 5 },
                { tag: "favourites", index: 4, slot: 0 },
                { tag: "settings", index: 6, slot: 0 }
            ]
        }
        function test_railAndBottomBarSwitchAt720KeepingTheIndex(data) {
            const host = makeShell()
            const shell = host.shell
            const rail = findChild(shell, "rail")
            const bar = findChild(shell, "bottomBar")
            railItem(shell, data.index).tapped()
            compare(shell.index, data.index)
            verify(rail.visible)
            verify(!bar.visible)

            host.width = 719
            verify(!rail.visible)
            verify(bar.visible)
            compare(shell.index, data.index)
            verify(barItem(shell, data.slot).selected)
            for (let s = 0; s < 6; ++s)
                compare(barItem(shell, s).selected, s === data.slot)

            host.width = 720
            verify(rail.visible)
            verify(!bar.visible)
            compare(shell.index, data.index)
            for (let i = 0; i < 8; ++i)
                compare(railLabel(railItem(shell, i)).visible, i === data.index)
        }

        function test_bottomBarChoosesItsDestinations() {
            const host = makeShell()
            host.width = 600
            const shell = host.shell
            barItem(shell, 4).forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(shell.index, 5)
            keyClick(Qt.Key_Right)
            verify(barItem(shell, 5).activeFocus)
            keyClick(Qt.Key_Space)
            compare(shell.index, 7)
        }

        function test_railKeysAndTitlePage() {
            const host = makeShell()
            const shell = host.shell
            railItem(shell, 0).forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            verify(railItem(shell, 2).activeFocus)
            compare(shell.index, 0)
            keyClick(Qt.Key_Return)
            compare(shell.index, 2)
            // Movies is the movie browser, series the same browser over the series.
            tryVerify(() => shell.currentScreen && shell.currentScreen.contentType === 1)
            compare(findChild(shell.currentScreen, "vodTitle").text, shell.destinations[2].label)
            railItem(shell, 3).forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => shell.currentScreen && shell.currentScreen.contentType === 2)
            compare(findChild(shell.currentScreen, "vodTitle").text, shell.destinations[3].label)
        }

        function test_enteringTheRailLandsOnTheSelectedDestination() {
            const host = makeShell()
            const shell = host.shell
            shell.index = 5
            host.outside.forceActiveFocus()
            keyClick(Qt.Key_Left)
            tryVerify(() => railItem(shell, 5).activeFocus)
        }

        function test_backOrder() {
            const host = makeShell()
            const shell = host.shell
            shell.index = 1
            shell.miniPlayerShown = true
            shell.liveCategoryOpen = true
            railItem(shell, 1).forceActiveFocus()

            keyClick(Qt.Key_Escape)
            compare(miniSpy.count, 1)
            compare(categorySpy.count, 0)
            compare(shell.index, 1)

            shell.miniPlayerShown = false
            keyClick(Qt.Key_Escape)
            compare(categorySpy.count, 1)
            compare(shell.index, 1)

            shell.liveCategoryOpen = false
            keyClick(Qt.Key_Escape)
            compare(shell.index, 0)
            compare(host.passedBack, 0)

            keyClick(Qt.Key_Escape)
            compare(host.passedBack, 1)
            compare(shell.index, 0)
            compare(miniSpy.count, 1)
            compare(categorySpy.count, 1)
        }

        function test_backOnHomeClosesTheMiniPlayerFirst() {
            const host = makeShell()
            const shell = host.shell
            shell.miniPlayerShown = true
            railItem(shell, 0).forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(miniSpy.count, 1)
            compare(host.passedBack, 0)
        }

        // The mini player's "open full" goes to the content opener, the one way to the player.
        function test_miniPlayerHandsOverThroughTheOpener() {
            const host = makeShell()
            playerSpy.clear()
            host.shell.miniPlayer.openFullRequested({ id: "mini-1", name: "Kanal 1" }, true, null, null)
            compare(playerSpy.count, 1)
            compare(playerSpy.signalArguments[0][0].id, "mini-1")
            compare(playerSpy.signalArguments[0][1], true)
            compare(playerSpy.signalArguments[0][2], null)
        }

        function test_announcementStaysClosed() {
            const host = makeShell()
            const shell = host.shell
            const bar = findChild(shell, "announcementBar")
            verify(!bar.open)
            shell.announcement = "Bakım gecesi"
            verify(bar.open)
            tryCompare(bar, "height", 48)
            compare(findChild(bar, "announcementText").text, "Bakım gecesi")
            const close = findChild(bar, "announcementClose")
            close.forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(!bar.open)
            tryCompare(bar, "height", 0)
            shell.announcement = "Yeni duyuru"
            verify(!bar.open)
            compare(bar.height, 0)
        }

        function test_blockedPageReplacesTheShell() {
            const host = makeShell()
            const shell = host.shell
            const blocked = findChild(shell, "blockedPage")
            verify(!blocked.visible)
            shell.blocked = true
            verify(blocked.visible)
            verify(!findChild(shell, "rail").visible)
            shell.blocked = false
            verify(!blocked.visible)
            verify(findChild(shell, "rail").visible)
        }

        // Blocked, the page takes every key: the hidden rail that had the focus opens nothing.
        // Unblocked, the shell has the focus again.
        function test_blockedPageTakesEveryKey() {
            const host = makeShell()
            const shell = host.shell
            railItem(shell, 2).forceActiveFocus()
            shell.blocked = true
            const blocked = findChild(shell, "blockedPage")
            tryCompare(blocked, "activeFocus", true)
            for (const key of [Qt.Key_Down, Qt.Key_Return, Qt.Key_Up, Qt.Key_Return, Qt.Key_Escape])
                keyClick(key)
            compare(shell.index, 0)
            compare(host.passedBack, 0)
            verify(blocked.activeFocus)
            shell.blocked = false
            // This content has no control: the selected destination of the rail.
            tryVerify(() => railItem(shell, 0).activeFocus)
        }

        // When the last popup has gone the focus is on a control again, also when what holds it
        // then is a page with no ring of its own (the popup hands it back to whatever last held it).
        function test_focusAfterPopupsLandsOnAControl() {
            const host = makeShell()
            const shell = host.shell
            const content = findChild(shell, "content")
            content.forceActiveFocus()
            verify(content.activeFocus)
            verify(!content.activeFocusOnTab)
            // No popup waits: the run ends at once.
            shell.showNextPopup()
            tryVerify(() => {
                const focused = shell.Window.activeFocusItem
                return focused && focused.activeFocusOnTab && FocusTraversal.contains(shell, focused)
            })
        }

        // The launch ad covers the shell: no key gets through to it (not even Back before the
        // ad may be skipped), and when it ends the focus is back in the shell.
        function test_launchAdCoversTheShell() {
            const host = makeShell()
            const shell = host.shell
            railItem(shell, 2).forceActiveFocus()
            shell.shellState.offerLaunchAd({ id: 3, image: "qrc:/Zenvio/assets/flags/tr.svg", clickUrl: "",
                                             duration: 8, skipAfter: 1 })
            verify(shell.launchAdShown)
            const overlay = findChild(shell, "launchAdSlot").item
            verify(overlay)
            overlay.tickInterval = 1000000
            tryCompare(overlay, "activeFocus", true)
            keyClick(Qt.Key_Escape)
            keyClick(Qt.Key_Down)
            compare(host.passedBack, 0)
            compare(shell.index, 0)
            verify(shell.launchAdShown)
            overlay.tick()
            keyClick(Qt.Key_Escape)
            tryCompare(shell, "launchAdShown", false)
            compare(host.passedBack, 0)
            // Back in the shell: in the content, or (this content has no control) on the rail.
            tryVerify(() => {
                const focused = shell.Window.activeFocusItem
                return focused && FocusTraversal.contains(shell, focused)
            })
        }

    }
}
