import QtQuick
import QtTest
import Zenvio

Item {
    id: root
    width: 1000
    height: 700

    Component {
        id: dialogComponent
        NotificationDialog {}
    }
    Component {
        id: bannerComponent
        NotificationBanner { width: 800 }
    }
    Component {
        id: bellComponent
        NotificationBell { x: 40; y: 40 }
    }
    Component {
        id: screenComponent
        NotificationsScreen { width: 900; height: 640 }
    }

    function note(id, extra) {
        const n = { id: id, title: "Başlık " + id, body: "Gövde", imageUrl: "", isPopup: true,
                    created: Date.now() - 5 * 60000, read: false, linkUrl: "", linkLabel: "",
                    linkOnImage: false, hasLink: false }
        for (const k in extra)
            n[k] = extra[k]
        return n
    }

    TestCase {
        name: "NotificationViews"
        when: windowShown

        function test_dialogButtons_data() {
            const link = { hasLink: true, linkUrl: "https://example.com/p" }
            return [
                { tag: "link button", n: Object.assign({ linkLabel: "Kampanya" }, link),
                  link: true, label: "Kampanya", image: false },
                { tag: "link button without label", n: link, link: true, label: "Aç", image: false },
                { tag: "link on the picture", n: Object.assign({ linkOnImage: true, imageUrl: "http://127.0.0.1:9/a.png" }, link),
                  link: false, label: "", image: true },
                { tag: "no link", n: {}, link: false, label: "", image: false }
            ]
        }

        function test_dialogButtons(data) {
            const dialog = createTemporaryObject(dialogComponent, root, { notification: note(1, data.n) })
            verify(dialog)
            dialog.open()
            tryCompare(dialog, "opened", true, 20000)
            const linkButton = findChild(dialog.contentItem, "dialogLinkButton")
            const closeButton = findChild(dialog.contentItem, "dialogCloseButton")
            const okButton = findChild(dialog.contentItem, "dialogOkButton")
            const image = findChild(dialog.contentItem, "dialogImage")
            compare(linkButton.visible, data.link)
            compare(closeButton.visible, data.link)
            compare(okButton.visible, !data.link)
            if (data.link)
                compare(linkButton.text, data.label)
            compare(image.enabled, data.image)
            // "Kapat" or "Tamam" starts with the focus and closes the dialog.
            const first = data.link ? closeButton : okButton
            tryCompare(first, "activeFocus", true, 20000)
            keyClick(Qt.Key_Return)
            tryCompare(dialog, "opened", false, 20000)
        }

        function test_bannerLinkLabel_data() {
            return [
                { tag: "label", n: { hasLink: true, linkUrl: "https://e.com", linkLabel: "Bak" }, shown: true, text: "Bak" },
                { tag: "picture link", n: { hasLink: true, linkUrl: "https://e.com", linkLabel: "Bak", linkOnImage: true },
                  shown: true, text: "Aç" },
                { tag: "no label", n: { hasLink: true, linkUrl: "https://e.com" }, shown: true, text: "Aç" },
                { tag: "no link", n: {}, shown: false, text: "" }
            ]
        }

        function test_bannerLinkLabel(data) {
            const banner = createTemporaryObject(bannerComponent, root, { notification: note(2, data.n) })
            verify(banner)
            const link = findChild(banner, "bannerLink")
            compare(link.visible, data.shown)
            if (data.shown)
                compare(link.text, data.text)
            compare(findChild(banner, "bannerTitle").text, "Başlık 2")
            tryVerify(() => banner.height > 0, 20000)
        }

        function test_clearAllAsksFirst() {
            const screen = createTemporaryObject(screenComponent, root)
            verify(screen)
            compare(findChild(screen, "emptyText").visible, true)
            compare(findChild(screen, "clearAllButton").visible, false)

            screen.items = [note(3, {}), note(2, { read: true }), note(1, {})]
            const clear = findChild(screen, "clearAllButton")
            tryCompare(clear, "visible", true, 20000)
            compare(findChild(screen, "emptyText").visible, false)
            clear.tapped()
            const dialog = findChild(screen, "clearAllDialog")
            tryCompare(dialog, "opened", true, 20000)
            const confirm = findChild(dialog.contentItem, "confirmButton")
            tryCompare(confirm, "activeFocus", true, 20000)
            // "İptal" deletes nothing.
            findChild(dialog.contentItem, "cancelButton").tapped()
            tryCompare(dialog, "opened", false, 20000)
            compare(screen.items.length, 3)
        }

        // The rows are made anew after a deletion; the focus stays on a delete button, of the
        // row that took the deleted one's place (or of the new last row).
        function test_deletingKeepsTheFocusInTheList_data() {
            return [
                { tag: "first row", remove: 3, focused: 2 },
                { tag: "middle row", remove: 2, focused: 1 },
                { tag: "last row", remove: 1, focused: 2 }
            ]
        }

        function test_deletingKeepsTheFocusInTheList(data) {
            const screen = createTemporaryObject(screenComponent, root)
            screen.items = [note(3, {}), note(2, {}), note(1, {})]
            // The screen opens with the focus on its first row.
            tryVerify(() => findChild(screen, "entry_3") !== null && findChild(screen, "entry_3").activeFocus, 20000)
            findChild(screen, "delete_" + data.remove).forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(screen.items.map(n => n.id).indexOf(data.remove), -1)
            compare(screen.items.length, 2)
            tryVerify(() => {
                const focused = screen.Window.activeFocusItem
                return focused !== null && focused.objectName === "delete_" + data.focused
            }, 20000)
        }

        function test_clearingAllLeavesTheFocusOnBack() {
            const screen = createTemporaryObject(screenComponent, root)
            screen.items = [note(3, {}), note(2, {})]
            tryVerify(() => findChild(screen, "entry_3") !== null && findChild(screen, "entry_3").activeFocus, 20000)
            const clear = findChild(screen, "clearAllButton")
            verify(clear.visible)
            clear.forceActiveFocus()
            keyClick(Qt.Key_Return)
            const dialog = findChild(screen, "clearAllDialog")
            tryCompare(dialog, "opened", true, 20000)
            tryCompare(findChild(dialog.contentItem, "confirmButton"), "activeFocus", true, 20000)
            keyClick(Qt.Key_Return)
            tryCompare(dialog, "opened", false, 20000)
            compare(screen.items.length, 0)
            tryCompare(findChild(screen, "backButton"), "activeFocus", true, 20000)
        }

        // A banner's close button opens no tooltip with the focus: it would cover the next
        // strip's close button or the bell.
        function test_bannerCloseHasNoTooltipOnFocus() {
            const banner = createTemporaryObject(bannerComponent, root, { notification: note(5, {}) })
            const close = findChild(banner, "bannerClose")
            // The marked focus, whatever pointer input earlier tests sent.
            FocusHighlight.alwaysOn = true
            close.forceActiveFocus()
            verify(close.focusShown)
            const shown = findChild(close, "tip").visible
            FocusHighlight.alwaysOn = false
            verify(!shown)
        }

        // The count stays readable while the bell has the focus: the ring is drawn below it.
        function test_bellCountAboveTheFocusRing() {
            const bell = createTemporaryObject(bellComponent, root, { unread: 3 })
            bell.forceActiveFocus()
            const ring = findChild(bell, "focusRing")
            const badge = findChild(bell, "bellBadge")
            verify(badge.visible)
            compare(findChild(badge, "bellCount").text, "3")
            compare(badge.parent, ring.parent)
            verify(badge.z > ring.z)
        }

        // However long the body, the time stays readable inside its row.
        function test_longBodyKeepsTheTime() {
            const screen = createTemporaryObject(screenComponent, root, { width: 480 })
            screen.items = [note(8, { body: "Uzun bir gövde metni. ".repeat(30),
                                      created: Date.now() - 2 * 3600 * 1000 })]
            let ago = null
            tryVerify(() => (ago = findChild(screen, "entryAgo")) !== null, 20000)
            compare(ago.text, "2 sa önce")
            verify(ago.visible)
            verify(!ago.truncated)
            const card = findChild(screen, "entry_8")
            const at = ago.mapToItem(card, 0, 0)
            verify(at.y >= 0 && at.y + ago.height <= card.height)
        }

        function test_entriesShowRelativeTimes() {
            const screen = createTemporaryObject(screenComponent, root)
            screen.items = [note(7, { created: Date.now() - 2 * 3600 * 1000 })]
            const entry = findChild(screen, "entry_7")
            verify(entry)
            tryVerify(() => {
                const texts = []
                const walk = (item) => {
                    if (item.text !== undefined)
                        texts.push(String(item.text))
                    for (let i = 0; i < item.children.length; ++i)
                        walk(item.children[i])
                }
                walk(entry)
                return texts.some(t => t.indexOf("2 sa önce") >= 0)
            }, 20000)
        }
    }
}
