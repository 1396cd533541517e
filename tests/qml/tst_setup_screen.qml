import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Zenvio

Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: setupComponent
        SetupScreen {
            width: root.width
            height: root.height
        }
    }
    Component {
        id: tileComponent
        PlaylistTile {
            width: 600
            playlistName: "Ev listesi"
            playlistType: "xtream"
            subtitle: "tv.example.com · ali"
        }
    }
    Component {
        id: stackComponent
        StackView {
            width: root.width
            height: root.height
        }
    }
    Component {
        id: managerComponent
        PlaylistManagerScreen {
            width: root.width
            height: root.height
        }
    }
    Component {
        id: blankPage
        Item {}
    }

    SignalSpy { id: pushSpy; signalName: "pushRouteRequested" }
    SignalSpy { id: useSpy; signalName: "use" }
    SignalSpy { id: removeSpy; signalName: "remove" }

    TestCase {
        id: testCase
        name: "SetupScreen"
        when: windowShown

        function cleanup() {
            DeviceInfo.deviceType = "desktop"
        }

        function makeScreen() {
            const screen = createTemporaryObject(setupComponent, root)
            verify(screen)
            return screen
        }
        function child(item, name) { return findChild(item, name) }

        function test_m3uFieldHasTheFirstFocus() {
            const screen = makeScreen()
            tryVerify(() => child(screen, "m3uField").activeFocus)
            verify(!child(screen, "setupHeader").visible)
        }

        function test_chipChosenWithThePointerFocusesTheEntry_data() {
            return [
                { tag: "account", chip: "modeAccount", field: "addressField" },
                { tag: "m3u", chip: "modeM3u", field: "m3uField" },
            ]
        }
        function test_chipChosenWithThePointerFocusesTheEntry(data) {
            const screen = makeScreen()
            // Start from the other kind, so that the chip changes it.
            mouseClick(findChild(screen, data.chip === "modeM3u" ? "modeAccount" : "modeM3u"))
            mouseClick(findChild(screen, data.chip))
            tryVerify(() => findChild(screen, data.field).activeFocus)
        }

        function test_fileButtonOnlyOffTelevisions_data() {
            return [ { tag: "desktop", type: "desktop", shown: true }, { tag: "tv", type: "tv", shown: false } ]
        }
        function test_fileButtonOnlyOffTelevisions(data) {
            DeviceInfo.deviceType = data.type
            const screen = makeScreen()
            compare(child(screen, "fileButton").visible, data.shown)
        }

        function test_accountFieldsMoveOnConfirm() {
            const screen = makeScreen()
            tryVerify(() => child(screen, "m3uField").activeFocus)
            keyClick(Qt.Key_Up)
            verify(child(screen, "modeM3u").activeFocus)
            keyClick(Qt.Key_Right)
            verify(child(screen, "modeAccount").activeFocus)
            keyClick(Qt.Key_Return)
            compare(screen.setupState.mode, SetupScreenState.Account)
            tryVerify(() => child(screen, "accountFields").visible && !child(screen, "m3uFields").visible)
            // The fields have grown to their new size.
            const nameField = child(screen, "nameField")
            tryVerify(() => nameField.mapToItem(screen, 0, 0).y > child(screen, "passwordField").mapToItem(screen, 0, 0).y + 40)
            keyClick(Qt.Key_Down)
            verify(child(screen, "addressField").activeFocus)
            keyClick(Qt.Key_Return)
            verify(child(screen, "usernameField").activeFocus)
            keyClick(Qt.Key_Return)
            const password = child(screen, "passwordField")
            verify(password.activeFocus)
            compare(password.echoMode, TextInput.Password)
            keyClick(Qt.Key_Right)
            verify(child(screen, "eyeButton").activeFocus)
            keyClick(Qt.Key_Return)
            compare(password.echoMode, TextInput.Normal)
            // Down goes on through the name field to "Bağlan" and the routing button.
            keyClick(Qt.Key_Down)
            verify(nameField.activeFocus)
            keyClick(Qt.Key_Down)
            verify(child(screen, "connectButton").activeFocus)
            keyClick(Qt.Key_Down)
            verify(child(screen, "vpnButton").activeFocus)
            pushSpy.target = screen
            pushSpy.clear()
            keyClick(Qt.Key_Return)
            compare(pushSpy.count, 1)
            compare(pushSpy.signalArguments[0][0], "/vpn")
        }

        function test_emptySubmissionShowsTheMessageAndKeepsTheForm() {
            const screen = makeScreen()
            const box = child(screen, "errorBox")
            verify(!box.visible)
            child(screen, "connectButton").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => box.visible, 3000)
            compare(child(screen, "errorText").text, "M3U bağlantısı gir veya dosya seç")
            tryVerify(() => child(screen, "setupForm").opacity === 1)
            tryVerify(() => child(screen, "connectButton").activeFocus)
            // Another kind of source clears it.
            screen.setupState.mode = SetupScreenState.Account
            verify(!box.visible)
        }

        function test_widths_data() {
            return [ { tag: "wide", width: 1280 }, { tag: "small", width: 480 } ]
        }
        function test_widths(data) {
            const screen = makeScreen()
            screen.width = data.width
            verify(child(screen, "setupForm").width <= 440)
            verify(child(screen, "setupForm").width <= data.width - 32)
            verify(child(screen, "progressCard").width <= 520)
        }

        // A television with room shows the pairing panel beside the form; a narrower one (and a
        // running submission) offers the pairing page through a button instead.
        function test_televisionLayout_data() {
            return [
                { tag: "tv wide", type: "tv", width: 1280, columns: true, button: false },
                { tag: "tv at 820", type: "tv", width: 820, columns: true, button: false },
                { tag: "tv narrow", type: "tv", width: 819, columns: false, button: true },
                { tag: "desktop wide", type: "desktop", width: 1280, columns: false, button: false }
            ]
        }
        function test_televisionLayout(data) {
            DeviceInfo.deviceType = data.type
            const screen = makeScreen()
            screen.width = data.width
            compare(child(screen, "setupPairColumn").visible, data.columns)
            compare(child(screen, "pairButton").visible, data.button)
            compare(child(screen, "setupPairPanel").active, data.columns)
            if (data.columns) {
                const form = child(screen, "setupForm")
                const pair = child(screen, "setupPairPanel")
                const formBox = form.mapToItem(screen, 0, 0, form.width, form.height)
                const pairBox = pair.mapToItem(screen, 0, 0, pair.width, pair.height)
                verify(pairBox.x >= formBox.x + formBox.width, "the panel stands right of the form")
                verify(pairBox.x + pairBox.width <= screen.width, "and inside the window")
                compare(child(screen, "orLabel").text, "veya")
            }
        }

        function test_pairButtonOpensThePairingPage() {
            DeviceInfo.deviceType = "tv"
            const screen = makeScreen()
            screen.width = 700
            pushSpy.clear()
            pushSpy.target = screen
            const button = child(screen, "pairButton")
            button.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(pushSpy.count, 1)
            compare(pushSpy.signalArguments[0][0], "/tvlink")
        }

        function test_titleAndBackOnlyOverAnotherPage() {
            const stack = createTemporaryObject(stackComponent, root)
            stack.push(blankPage)
            const screen = stack.push(setupComponent, {}, StackView.Immediate)
            verify(screen.overPage)
            verify(child(screen, "setupHeader").visible)
        }

        function test_managerPageAddsThroughTheSetup() {
            const page = createTemporaryObject(managerComponent, root)
            verify(page)
            compare(child(page, "pageTitle").text, "Listelerim")
            pushSpy.target = page
            pushSpy.clear()
            // Without playlists the add row is the first control and has the focus.
            const add = child(page, "addRow")
            tryVerify(() => add.activeFocus)
            keyClick(Qt.Key_Up)
            verify(child(page, "backButton").activeFocus)
            keyClick(Qt.Key_Down)
            verify(add.activeFocus)
            keyClick(Qt.Key_Return)
            compare(pushSpy.count, 1)
            compare(pushSpy.signalArguments[0][0], "/setup")
        }

        function test_tileActionsAndMenuFocus() {
            const tile = createTemporaryObject(tileComponent, root, { isActive: true })
            useSpy.target = tile
            removeSpy.target = tile
            useSpy.clear()
            removeSpy.clear()
            verify(child(tile, "activeBadge").visible)
            // Choosing the active tile does nothing.
            const body = child(tile, "tileBody")
            body.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(useSpy.count, 0)
            keyClick(Qt.Key_Right)
            verify(child(tile, "menuButton").activeFocus)
            keyClick(Qt.Key_Return)
            tryVerify(() => tile.menuOpen)
            // No "use" entry on the active tile; the arrows stay inside the menu.
            verify(!child(tile, "menuUse").visible)
            tryVerify(() => child(tile, "menuRefresh").activeFocus)
            keyClick(Qt.Key_Up)
            verify(child(tile, "menuRefresh").activeFocus)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            verify(child(tile, "menuDelete").activeFocus)
            keyClick(Qt.Key_Down)
            verify(child(tile, "menuDelete").activeFocus)
            keyClick(Qt.Key_Return)
            compare(removeSpy.count, 1)
            tryVerify(() => !tile.menuOpen)

            tile.isActive = false
            verify(!child(tile, "activeBadge").visible)
            body.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(useSpy.count, 1)
        }
    }
}
