import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Zenvio

// The pairing page with the panel unreachable (the test panel is a closed port): the back
// button holds the focus, the tiles wait with their placeholders and the failure shows.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: screenComponent
        TvLinkScreen {
            width: root.width
            height: root.height
        }
    }
    Component {
        id: tileComponent
        CodeTile {
            character: "•"
            position: 3
        }
    }

    SignalSpy { id: closeSpy; signalName: "closeRequested" }

    TestCase {
        name: "TvLinkScreen"
        when: windowShown

        function texts(row) {
            const out = []
            for (let i = 0; i < row.children.length; ++i) {
                const glyph = findChild(row.children[i], "codeGlyph")
                if (glyph)
                    out.push(glyph.text)
            }
            return out
        }

        function test_backHasTheFocusAndLeaves() {
            const screen = createTemporaryObject(screenComponent, root)
            const back = findChild(screen, "backButton")
            tryVerify(() => back.activeFocus)
            closeSpy.clear()
            closeSpy.target = screen
            keyClick(Qt.Key_Return)
            compare(closeSpy.count, 1)
        }

        function test_waitingPanel() {
            const screen = createTemporaryObject(screenComponent, root)
            const code = findChild(screen, "pairCode")
            tryCompare(code.children, "length", 7) // six tiles and the repeater
            compare(texts(code), ["•", "•", "•", "•", "•", "•"])
            compare(findChild(screen, "pairMac").children.length, 7)
            compare(findChild(screen, "pairQr").visible, false)
            tryVerify(() => findChild(screen, "pairError").visible, 10000)
            compare(findChild(screen, "pairError").text, "Sunucuya ulaşılamadı. İnternet bağlantını kontrol et.")
            verify(!findChild(screen, "pairStatus").visible)
        }

        // A new character slides in over a time that grows with the tile's place.
        function test_tileSlidesInTheNewCharacter() {
            const tile = createTemporaryObject(tileComponent, root)
            compare(tile.slideMs, 320 + 70 * 3)
            const glyph = findChild(tile, "codeGlyph")
            tile.character = "K"
            compare(glyph.text, "K")
            verify(glyph.opacity < 1)
            tryCompare(glyph, "opacity", 1, 2000)
            compare(glyph.lift, 0)
        }
    }
}
