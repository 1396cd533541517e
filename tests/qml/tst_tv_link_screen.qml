import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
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

        // A shown tooltip's text item with `text`, looked up among the window's popups.
        function shownTip(text) {
            const stack = [T.Overlay.overlay]
            while (stack.length > 0) {
                const item = stack.pop()
                if (item.visible && item.text === text && item !== root)
                    return item
                for (let i = 0; i < item.children.length; ++i)
                    stack.push(item.children[i])
            }
            return null
        }
        function luminance(c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b }

        // The back button's tooltip (shown while it has the marked focus) is dark like the
        // page, not the style's white box.
        function test_backTooltipInTheDarkLook() {
            FocusHighlight.alwaysOn = true
            const screen = createTemporaryObject(screenComponent, root)
            const back = findChild(screen, "backButton")
            tryVerify(() => back.focusShown)
            let label = null
            tryVerify(() => (label = shownTip("Geri")) !== null, 3000)
            FocusHighlight.alwaysOn = false
            const bubble = label.parent
            let ground = null
            for (let i = 0; i < bubble.children.length; ++i) {
                const c = bubble.children[i]
                if (c !== label && c.color !== undefined && c.width >= label.width)
                    ground = c
            }
            verify(ground, "no background behind the tooltip's text")
            verify(luminance(ground.color) < 0.3, "background " + ground.color)
            verify(luminance(label.color) > 0.7, "text " + label.color)
            // It stays inside the window.
            const r = bubble.mapToItem(root, Qt.rect(0, 0, bubble.width, bubble.height))
            verify(r.x >= 0 && r.y >= 0 && r.x + r.width <= root.width && r.y + r.height <= root.height, JSON.stringify(r))
        }

        // A new character slides in over a time that grows with the tile's place.
        function test_tileSlidesInTheNewCharacter() {
            const tile = createTemporaryObject(tileComponent, root)
            compare(tile.slideMs, 320 + 70 * 3)
            const glyph = findChild(tile, "codeGlyph")
            tile.character = "K"
            compare(glyph.text, "K")
            verify(glyph.opacity < 1)
            // Both run together; the opacity reads as 1 a little before the slide's last step.
            tryCompare(glyph, "opacity", 1, 2000)
            tryCompare(glyph, "lift", 0, 500)
        }
    }
}
