import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Zenvio

Item {
    id: root
    width: 1100
    height: 760

    // A page stack like the application's: unused arrows move the focus across the page, Escape
    // leaves a page.
    Component {
        id: stackHost
        FocusScope {
            id: host
            property alias stack: stack
            width: 1000
            height: 740
            focus: true
            StackView {
                id: stack
                anchors.fill: parent
                focus: true
                initialItem: SettingsScreen {
                    navigator: stack
                }
            }
            Keys.onPressed: (event) => {
                if (TvKeys.isArrow(event.key)) {
                    const from = host.Window.activeFocusItem
                    event.accepted = from && from !== stack.currentItem
                            ? FocusTraversal.move(from, event.key)
                            : FocusTraversal.focusFirst(stack.currentItem, 0)
                } else if (event.key === Qt.Key_Escape && stack.depth > 1) {
                    stack.pop()
                    event.accepted = true
                }
            }
        }
    }

    Component {
        id: shellHost
        MainShell {
            autoBootstrap: false
            width: 1000
            height: 740
        }
    }

    TestCase {
        id: testCase
        name: "SettingsScreen"
        when: windowShown

        function makeHost() {
            const host = createTemporaryObject(stackHost, root)
            verify(host)
            const screen = host.stack.currentItem
            tryVerify(() => screen.width > 0)
            return { host: host, screen: screen }
        }

        // Moves down with the arrow key until the named row has the focus.
        function downTo(screen, name) {
            const target = findChild(screen, name)
            verify(target, name)
            const focused = root.Window.activeFocusItem
            if (!focused || focused === screen || !FocusTraversal.contains(screen, focused))
                verify(FocusTraversal.focusFirst(screen, 0))
            for (let i = 0; i < 40 && !target.activeFocus; ++i)
                keyClick(Qt.Key_Down)
            verify(target.activeFocus, "the arrows reach " + name)
            return target
        }

        function test_vpnOpensAndBackComesHome() {
            const t = makeHost()
            downTo(t.screen, "vpnRow")
            keyClick(Qt.Key_Return)
            tryCompare(t.host.stack, "depth", 2)
            verify(t.host.stack.currentItem instanceof VpnScreen)
            keyClick(Qt.Key_Escape)
            tryCompare(t.host.stack, "depth", 1)
            compare(t.host.stack.currentItem, t.screen)
        }

        // Only a television offers pairing with a phone; the row opens the pairing page.
        function test_pairRowOnlyOnTelevisions() {
            DeviceInfo.deviceType = "desktop"
            let t = makeHost()
            verify(!findChild(t.screen, "pairRow").visible)
            t.host.destroy()
            DeviceInfo.deviceType = "tv"
            t = makeHost()
            downTo(t.screen, "pairRow")
            keyClick(Qt.Key_Return)
            tryCompare(t.host.stack, "depth", 2)
            verify(t.host.stack.currentItem instanceof TvLinkScreen)
            keyClick(Qt.Key_Escape)
            tryCompare(t.host.stack, "depth", 1)
            DeviceInfo.deviceType = "desktop"
        }

        function test_addRowOpensTheSetupFlowOnTop() {
            const t = makeHost()
            downTo(t.screen, "addRow")
            keyClick(Qt.Key_Return)
            tryCompare(t.host.stack, "depth", 2)
            verify(t.host.stack.currentItem instanceof SetupScreen)
        }

        function test_bufferShowsItsLabel() {
            const t = makeHost()
            const row = findChild(t.screen, "bufferRow")
            compare(findChild(row, "trailingText").text, "Normal · 6 sn")
        }

        function test_choiceMenuWithKeys() {
            const t = makeHost()
            const row = downTo(t.screen, "bufferRow")
            keyClick(Qt.Key_Return)
            tryVerify(() => row.menu.opened)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryVerify(() => !row.menu.opened)
            tryCompare(findChild(row, "trailingText"), "text", "Yüksek · 12 sn")
            row.chosen("6")
            tryCompare(findChild(row, "trailingText"), "text", "Normal · 6 sn")
        }

        // No PIN yet: turning adult content off starts creating one; three digits do nothing,
        // cancel keeps the switch on.
        function test_adultOffWithoutPinCancelled() {
            const t = makeHost()
            const row = downTo(t.screen, "adultRow")
            verify(t.screen.settings.hideAdult)
            keyClick(Qt.Key_Return)
            tryVerify(() => t.screen.pinDialog.opened)
            compare(findChild(t.screen.pinDialog.contentItem, "pinTitle").text, "Yeni ebeveyn PIN'i")
            verify(t.screen.pinDialog.field.activeFocus)
            keyClick(Qt.Key_1); keyClick(Qt.Key_2); keyClick(Qt.Key_3)
            keyClick(Qt.Key_Return)
            verify(t.screen.pinDialog.opened)
            verify(t.screen.settings.pinPending)
            // Letters are not taken, and no more than four digits.
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_4); keyClick(Qt.Key_5)
            compare(t.screen.pinDialog.field.text, "1234")
            keyClick(Qt.Key_Down)
            verify(findChild(t.screen.pinDialog.contentItem, "pinCancel").activeFocus)
            keyClick(Qt.Key_Return)
            tryVerify(() => !t.screen.pinDialog.opened)
            tryVerify(() => !t.screen.settings.pinPending)
            verify(t.screen.settings.hideAdult)
            verify(!findChild(t.screen, "changePinRow").visible)
        }

        // Creating a PIN twice turns the switch off and shows the change-PIN row; turning the
        // switch back on asks nothing; off again asks for the PIN, and a wrong one is refused.
        function test_adultPinRoundTrip() {
            const t = makeHost()
            const settings = t.screen.settings
            const dialog = t.screen.pinDialog
            const row = downTo(t.screen, "adultRow")
            keyClick(Qt.Key_Return)
            tryVerify(() => dialog.opened)
            keyClick(Qt.Key_2); keyClick(Qt.Key_5); keyClick(Qt.Key_8); keyClick(Qt.Key_0)
            keyClick(Qt.Key_Return)
            tryCompare(findChild(dialog.contentItem, "pinTitle"), "text", "PIN'i tekrar gir")
            tryVerify(() => dialog.opened && dialog.field.activeFocus)
            compare(dialog.field.text, "")
            keyClick(Qt.Key_2); keyClick(Qt.Key_5); keyClick(Qt.Key_8); keyClick(Qt.Key_0)
            keyClick(Qt.Key_Return)
            tryVerify(() => !settings.hideAdult && !row.checked, 20000)
            tryVerify(() => !dialog.opened)
            verify(settings.hasPin)
            verify(findChild(t.screen, "changePinRow").visible)

            row.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => settings.hideAdult && row.checked, 20000)
            verify(!dialog.opened)

            keyClick(Qt.Key_Return)
            tryVerify(() => dialog.opened)
            compare(findChild(dialog.contentItem, "pinTitle").text, "Ebeveyn PIN'i")
            keyClick(Qt.Key_1); keyClick(Qt.Key_1); keyClick(Qt.Key_1); keyClick(Qt.Key_1)
            keyClick(Qt.Key_Return)
            tryCompare(t.screen.toast, "text", "PIN hatalı")
            tryVerify(() => !dialog.opened)
            verify(settings.hideAdult)
        }

        function test_historyDialog() {
            const t = makeHost()
            const before = AppState.historyVersionProvider
            downTo(t.screen, "clearHistoryRow")
            keyClick(Qt.Key_Return)
            tryVerify(() => t.screen.historyDialog.opened)
            verify(findChild(t.screen.historyDialog.contentItem, "historyCancel").activeFocus)
            keyClick(Qt.Key_Return)
            tryVerify(() => !t.screen.historyDialog.opened)
            compare(AppState.historyVersionProvider, before)

            findChild(t.screen, "clearHistoryRow").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => t.screen.historyDialog.opened)
            keyClick(Qt.Key_Right)
            verify(findChild(t.screen.historyDialog.contentItem, "historyConfirm").activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(AppState, "historyVersionProvider", before + 1, 20000)
        }

        function test_languageSwitchesAtOnce() {
            const t = makeHost()
            const title = findChild(t.screen, "pageTitle")
            compare(title.text, "Ayarlar")
            const row = downTo(t.screen, "languageRow")
            keyClick(Qt.Key_Return)
            tryVerify(() => row.menu.opened)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(title, "text", "Settings")
            compare(findChild(findChild(t.screen, "bufferRow"), "trailingText").text, "Normal · 6 s")
            row.chosen("de")
            tryCompare(title, "text", "Einstellungen")
            row.chosen("fr")
            tryCompare(title, "text", "Paramètres")
            row.chosen("tr")
            tryCompare(title, "text", "Ayarlar")
        }
    
        // The settings destination of the shell is the settings page; a language chosen there
        // changes the rail and the page at once, German and French included.
        function test_shellLanguageSwitch() {
            const shell = createTemporaryObject(shellHost, root)
            verify(shell)
            shell.index = 6
            tryVerify(() => shell.currentScreen instanceof SettingsScreen)
            const screen = shell.currentScreen
            const railLabel = (i) => findChild(findChild(shell, "railItem" + i), "railLabel")
            const expected = [
                { code: "de", title: "Einstellungen", home: "Startseite", live: "Live-TV" },
                { code: "fr", title: "Paramètres", home: "Accueil", live: "TV en direct" },
                { code: "en", title: "Settings", home: "Home", live: "Live TV" },
                { code: "tr", title: "Ayarlar", home: "Ana Sayfa", live: "Canlı TV" }
            ]
            for (const e of expected) {
                findChild(screen, "languageRow").chosen(e.code)
                tryCompare(findChild(screen, "pageTitle"), "text", e.title)
                compare(railLabel(0).text, e.home)
                compare(railLabel(1).text, e.live)
                compare(railLabel(6).text, e.title)
            }
        }

        // Any visible text item under `item` that shows `text`.
        function findText(item, text) {
            if (!item || !item.visible)
                return null
            if (item.text === text && item instanceof Text)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findText(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        // A language chosen in settings reaches the live TV screen opened afterwards, and a change
        // made while it is open reaches it too.
        function test_liveTvFollowsTheLanguage() {
            const shell = createTemporaryObject(shellHost, root)
            verify(shell)
            shell.index = 6
            tryVerify(() => shell.currentScreen instanceof SettingsScreen)
            findChild(shell.currentScreen, "languageRow").chosen("en")
            shell.index = 1
            tryVerify(() => shell.currentScreen instanceof LiveTvScreen)
            tryVerify(() => findText(shell.currentScreen, "Live TV") !== null, 3000, "the live TV title in English")
            AppState.localeProvider.setLocale("de")
            tryVerify(() => findText(shell.currentScreen, "Live-TV") !== null, 3000, "the open screen follows")
            AppState.localeProvider.setLocale("tr")
            tryVerify(() => findText(shell.currentScreen, "Canlı TV") !== null, 3000)
        }
    }
}
