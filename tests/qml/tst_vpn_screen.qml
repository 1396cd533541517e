import QtQuick
import QtTest
import Zenvio

Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: vpnComponent
        VpnScreen {
            width: 1280
            height: 800
        }
    }

    TestCase {
        name: "VpnScreen"
        when: windowShown

        function makeScreen() {
            const screen = createTemporaryObject(vpnComponent, root)
            verify(screen)
            return screen
        }
        function child(screen, name) { return findChild(screen, name) }
        function focused(screen) { return screen.Window.activeFocusItem }

        function test_startsOffAndDirect() {
            const screen = makeScreen()
            compare(child(screen, "statusTitle").text, "Kapalı")
            compare(child(screen, "statusLine").text, "Doğrudan bağlantı")
            verify(!child(screen, "serverFields").visible)
            verify(!child(screen, "wireGuardFields").visible)
            verify(!child(screen, "testButton").visible)
            compare(child(screen, "saveLabel").text, "Kaydet")
        }

        // The whole form is walked with the arrows and OK alone.
        function test_formWithKeys() {
            const screen = makeScreen()
            tryVerify(() => child(screen, "modeChip_0").activeFocus)
            keyClick(Qt.Key_Right)
            verify(child(screen, "modeChip_1").activeFocus)
            keyClick(Qt.Key_Return)
            compare(screen.vpnState.mode, VpnScreenState.Http)
            verify(child(screen, "serverFields").visible)
            compare(child(screen, "saveLabel").text, "Kaydet ve bağlan")
            // The fields that just appeared are laid out with the next frame.
            waitForRendering(screen)

            keyClick(Qt.Key_Down)
            compare(focused(screen), child(screen, "hostField"))
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Down)
            verify(focused(screen) === child(screen, "userField") || focused(screen) === child(screen, "portField"))
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(focused(screen), child(screen, "saveButton"))
            keyClick(Qt.Key_Return)
            const error = child(screen, "formError")
            verify(error.visible)
            waitForRendering(screen)
            compare(error.text, "Sunucu adresi ve port gerekli")

            // Back up to the chips and on to WireGuard.
            const onChip = () => String(focused(screen).objectName).startsWith("modeChip_")
            for (let i = 0; i < 10 && !onChip(); ++i)
                keyClick(Qt.Key_Up)
            verify(onChip())
            for (let i = 0; i < 4 && !child(screen, "modeChip_3").activeFocus; ++i)
                keyClick(Qt.Key_Right)
            verify(child(screen, "modeChip_3").activeFocus)
            keyClick(Qt.Key_Return)
            verify(!error.visible)
            verify(child(screen, "wireGuardFields").visible)
            verify(!child(screen, "serverFields").visible)
            waitForRendering(screen)
            keyClick(Qt.Key_Down)
            compare(focused(screen), child(screen, "wgField"))
            keyClick(Qt.Key_Down)
            compare(focused(screen), child(screen, "pickFileButton"))
            keyClick(Qt.Key_Down)
            compare(focused(screen), child(screen, "saveButton"))
        }

        function test_pastingFillsTheForm() {
            const screen = makeScreen()
            child(screen, "modeChip_1").tapped()
            const host = child(screen, "hostField")
            host.forceActiveFocus()
            host.selectAll()
            host.insert(0, "socks5://alice:p%40ss@10.0.0.5:1080")
            host.textEdited()
            compare(screen.vpnState.mode, VpnScreenState.Socks5)
            compare(host.text, "10.0.0.5")
            compare(child(screen, "portField").text, "1080")
            compare(child(screen, "userField").text, "alice")
            compare(child(screen, "passwordField").text, "p@ss")
            compare(child(screen, "portField").placeholderText, "1080")
        }
    }
}
