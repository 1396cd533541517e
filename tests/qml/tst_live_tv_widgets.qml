import QtQuick
import QtTest
import Zenvio

Item {
    id: root
    width: 1000
    height: 700

    Component {
        id: pickerHost
        Item {
            property alias picker: picker
            anchors.fill: parent
            CategoryPicker { id: picker }
        }
    }
    Component {
        id: toolbarHost
        Item {
            property alias toolbar: toolbar
            width: 900
            height: 200
            LiveTvScreenState { id: liveState }
            LiveTvToolbar {
                id: toolbar
                width: parent.width
                screenState: liveState
                title: "Canlı TV"
            }
        }
    }
    Component {
        id: imageHost
        NetImage { width: 120; height: 80 }
    }
    Component {
        id: rowHost
        ContentRow {
            width: 600
            title: "Son izlenenler"
            model: 0
            delegate: Item { width: 10; height: 10 }
        }
    }

    Component {
        id: tileHost
        CategoryTile { width: 260; height: 70; count: 1234 }
    }

    TestCase {
        name: "LiveTvWidgets"
        when: windowShown

        function openPicker(selected) {
            const host = createTemporaryObject(pickerHost, root)
            const picker = host.picker
            const outcome = { done: false, value: "unset" }
            picker.showCategoryPicker([["TR ★ Spor", 12], ["UK| News", 3]], selected, "Kategoriler", 15)
                .then(choice => { outcome.done = true; outcome.value = choice })
            tryVerify(() => picker.opened)
            tryVerify(() => picker.grid.currentItem && picker.grid.currentItem.children[0].activeFocus, 2000,
                      "focus on " + (root.Window.activeFocusItem ? root.Window.activeFocusItem.objectName + "/" + root.Window.activeFocusItem : "nothing")
                      + " current " + picker.grid.currentIndex + " " + picker.grid.currentItem)
            return { picker: picker, outcome: outcome }
        }

        // The "all" tile answers "", a group its title as stored, dismissing undefined.
        function test_pickerAllTileAnswersEmptyText() {
            const p = openPicker(undefined)
            compare(p.picker.grid.currentIndex, 0)
            keyClick(Qt.Key_Return)
            tryVerify(() => p.outcome.done)
            compare(p.outcome.value, "")
            verify(p.outcome.value !== undefined)
        }
        function test_pickerDismissAnswersNone() {
            const p = openPicker(undefined)
            keyClick(Qt.Key_Escape)
            tryVerify(() => p.outcome.done)
            compare(p.outcome.value, undefined)
        }
        function test_pickerChoosesTheStoredTitleWithKeys() {
            const p = openPicker("UK| News")
            // The selected group has the focus first.
            compare(p.picker.grid.currentIndex, 2)
            keyClick(Qt.Key_Left)
            tryCompare(p.picker.grid, "currentIndex", 1)
            keyClick(Qt.Key_Return)
            tryVerify(() => p.outcome.done)
            compare(p.outcome.value, "TR ★ Spor")
        }
        function test_pickerDraggedFarDownCloses() {
            const p = openPicker(undefined)
            const grip = findChild(p.picker.contentItem, "pickerGrip")
            verify(grip)
            mouseDrag(grip, grip.width / 2, 10, 0, p.picker.height * 0.6)
            tryVerify(() => p.outcome.done)
            compare(p.outcome.value, undefined)
        }

        // The multi-view is offered on wide screens only.
        function test_noMultiviewButtonUnder720() {
            const host = createTemporaryObject(toolbarHost, root)
            const button = findChild(host.toolbar, "multiviewButton")
            verify(button.visible)
            host.toolbar.screenWidth = 719
            verify(!button.visible)
            verify(findChild(host.toolbar, "refreshButton").visible)
            host.toolbar.screenWidth = 720
            verify(button.visible)
        }

        // Addresses that are not http(s) never reach the image loader.
        function test_netImageShowsThePlaceholderForOtherAddresses_data() {
            return [
                { tag: "file", url: "file:///etc/hostname" },
                { tag: "relative", url: "logos/trt1.png" },
                { tag: "resource", url: "qrc:/Zenvio/assets/images/logo_mark_tight.png" },
                { tag: "empty", url: "" }
            ]
        }
        function test_netImageShowsThePlaceholderForOtherAddresses(data) {
            const image = createTemporaryObject(imageHost, root, { source: data.url })
            verify(!image.loadable)
            compare(image.requested, "")
            wait(50)
            verify(!image.showing)
        }

        // A category name too long for its tile ends with an ellipsis after two lines at most,
        // and the name and the count stay inside the tile.
        function test_longCategoryNameElidesInsideTheTile_data() {
            return [
                { tag: "short", label: "Spor", truncated: false },
                { tag: "many words", label: "Ulusal Haber ve Belgesel Kanalları Yedek Yayınlar Tam Liste HD", truncated: true },
                { tag: "one long word", label: "TR|ULUSALHABERVEBELGESELKANALLARIYEDEKYAYINLARTAMLISTE", truncated: true },
                { tag: "separators", label: "UK ▎ ENTERTAINMENT ▎ SPORTS ▎ NEWS ▎ DOCUMENTARY ▎ KIDS ▎ MUSIC", truncated: true }
            ]
        }
        function test_longCategoryNameElidesInsideTheTile(data) {
            const tile = createTemporaryObject(tileHost, root, { label: data.label })
            const label = findChild(tile, "tileLabel")
            const count = findChild(tile, "tileCount")
            waitForRendering(tile)
            verify(label.lineCount <= 2, "lines " + label.lineCount)
            compare(label.truncated, data.truncated)
            for (const t of [label, count]) {
                const r = t.mapToItem(tile, Qt.rect(0, 0, t.width, t.height))
                verify(r.y >= 0 && r.y + r.height <= tile.height, t.objectName + " " + JSON.stringify(r))
                verify(r.x >= 0 && r.x + Math.min(t.width, t.contentWidth) <= tile.width,
                       t.objectName + " " + JSON.stringify(r) + " content " + t.contentWidth)
            }
        }

        function test_emptyRowTakesNoSpace() {
            const row = createTemporaryObject(rowHost, root)
            compare(row.height, 0)
            verify(!row.visible)
        }
    }
}
