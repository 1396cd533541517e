import QtQuick
import QtTest
import Zenvio

// The focus ring of an item in the first or last column or row of a screen stays inside the
// window and inside the list that clips it, with a little air, enlarged or not.
Item {
    id: root
    width: 800
    height: 600

    // A horizontal row flush with the window's left edge, clipped, a little taller than its items.
    ListView {
        id: row
        objectName: "row"
        x: 0
        y: 0
        width: 560
        height: 140
        clip: true
        orientation: ListView.Horizontal
        spacing: 12
        model: 3
        delegate: TvFocusable {
            required property int index
            objectName: "rowItem" + index
            y: 10
            width: 176
            height: 120
            focusScale: 1.08
        }
    }

    // Full-width rows in a clipped vertical list, the last one flush with its bottom.
    ListView {
        id: column
        objectName: "column"
        x: 100
        y: 200
        width: 500
        height: 3 * 60 + 2 * 8
        clip: true
        spacing: 8
        model: 3
        delegate: TvFocusable {
            required property int index
            objectName: "columnItem" + index
            width: column.width
            height: 60
            focusScale: 1.03
        }
    }

    // In the window's bottom right corner, no list around it.
    TvFocusable {
        id: corner
        objectName: "corner"
        x: root.width - width
        y: root.height - height
        width: 120
        height: 48
        focusScale: 1.1
    }

    // With room all round, the enlargement and the ring are as they always were.
    TvFocusable {
        id: free
        objectName: "free"
        x: 660
        y: 200
        width: 100
        height: 60
        focusScale: 1.1
    }

    TestCase {
        name: "FocusEdges"
        when: windowShown

        function init() {
            FocusHighlight.alwaysOn = true
        }
        function cleanup() {
            FocusHighlight.alwaysOn = false
        }

        function itemNamed(name) {
            if (name === "corner")
                return corner
            if (name === "free")
                return free
            const list = name.startsWith("row") ? row : column
            return list.itemAtIndex(Number(name.slice(-1)))
        }

        // The ring's drawn rectangle in the given item's coordinates.
        function ringIn(item, target) {
            const ring = findChild(item, "focusRing")
            return ring.mapToItem(target, Qt.rect(0, 0, ring.width, ring.height))
        }

        function inside(r, bounds, air) {
            return r.x >= bounds.x + air && r.y >= bounds.y + air
                && r.x + r.width <= bounds.x + bounds.width - air
                && r.y + r.height <= bounds.y + bounds.height - air
        }

        function test_ringStaysInside_data() {
            return [
                { tag: "first of a row at the window's left edge", name: "rowItem0", clipper: "row" },
                { tag: "first of a list at its top", name: "columnItem0", clipper: "column" },
                { tag: "last of a list at its bottom", name: "columnItem2", clipper: "column" },
                { tag: "window corner", name: "corner", clipper: "" }
            ]
        }
        function test_ringStaysInside(data) {
            const item = itemNamed(data.name)
            verify(item)
            item.forceActiveFocus()
            tryCompare(findChild(item, "focusRing"), "opacity", 1)
            // The enlargement and the glide settle.
            wait(Theme.focusDuration * 2 + 120)
            const bounds = data.clipper === "" ? Qt.rect(0, 0, root.width, root.height)
                                               : Qt.rect(0, 0, (data.clipper === "row" ? row : column).width,
                                                               (data.clipper === "row" ? row : column).height)
            const target = data.clipper === "" ? root : (data.clipper === "row" ? row : column)
            const r = ringIn(item, target)
            verify(inside(r, bounds, 2),
                   "ring " + JSON.stringify(r) + " in " + JSON.stringify(bounds))
            // Still marked: a visible, enlarged-or-level ring at least as large as most of the item.
            verify(r.width >= item.width * 0.95 && r.height >= item.height * 0.9, JSON.stringify(r))
            verify(item.scale >= 1)
        }

        function test_roomAllRoundKeepsTheFullEnlargement() {
            free.forceActiveFocus()
            tryCompare(free, "scale", 1.1)
            const r = ringIn(free, root)
            fuzzyCompare(r.width, 110, 0.5)
            fuzzyCompare(r.x, 660 - 5, 0.5)
        }

        // Where the row's left edge leaves no room, the enlargement grows to the right instead.
        function test_enlargementGrowsAwayFromTheEdge() {
            const first = row.itemAtIndex(0)
            first.forceActiveFocus()
            tryCompare(first, "scale", 1.08)
            const r = ringIn(first, row)
            verify(r.x >= 2, JSON.stringify(r))
            fuzzyCompare(r.width, 176 * 1.08, 1)
        }
    }
}
