import QtQuick
import QtTest
import Zenvio

// The arrow keys inside list and grid views: along a view the focus steps from delegate to
// delegate in the view's order, also to rows the view has not made yet; at a view's ends and
// across it the focus goes on to whatever lies that way on screen.
Item {
    id: root
    width: 800
    height: 600

    // A vertical list with a button above, one below and a rail on the left; it makes no rows
    // beyond its viewport.
    Component {
        id: listHost
        Item {
            property alias list: list
            anchors.fill: parent
            TvFocusable { objectName: "rail"; x: 0; y: 60; width: 60; height: 300 }
            TvFocusable { objectName: "top"; x: 100; y: 10; width: 200; height: 40 }
            ListView {
                id: list
                x: 100
                y: 60
                width: 400
                height: 300
                clip: true
                cacheBuffer: 0
                spacing: 6
                model: 100
                delegate: TvFocusable {
                    required property int index
                    objectName: "row" + index
                    width: list.width
                    height: 40
                    focusScale: 1.02
                }
            }
            TvFocusable { objectName: "bottom"; x: 100; y: 380; width: 200; height: 40 }
        }
    }

    // A horizontal row of cards.
    Component {
        id: rowHost
        Item {
            property alias list: list
            anchors.fill: parent
            ListView {
                id: list
                x: 100
                y: 100
                width: 500
                height: 100
                clip: true
                cacheBuffer: 0
                orientation: ListView.Horizontal
                spacing: 10
                model: 30
                delegate: TvFocusable {
                    required property int index
                    objectName: "card" + index
                    y: 10
                    width: 120
                    height: 80
                }
            }
            TvFocusable { objectName: "below"; x: 100; y: 260; width: 300; height: 40 }
        }
    }

    // A grid of four columns and ten cells (a short last row of two), with controls around it;
    // the one below lies under the first two columns only. The cells are plain focusables or,
    // as in the catalogue grids, focus scopes holding one card.
    Component {
        id: gridHost
        Item {
            property alias grid: grid
            property bool scoped: false
            anchors.fill: parent
            TvFocusable { objectName: "rail"; x: 0; y: 80; width: 60; height: 300 }
            TvFocusable { objectName: "top"; x: 100; y: 10; width: 380; height: 40 }
            TvFocusable { objectName: "side"; x: 540; y: 80; width: 80; height: 80 }
            GridView {
                id: grid
                x: 100
                y: 80
                width: 400
                height: 300
                cellWidth: 100
                cellHeight: 90
                cacheBuffer: 0
                model: 10
                delegate: parent.scoped ? scopedCell : plainCell
            }
            TvFocusable { objectName: "bottom"; x: 100; y: 420; width: 180; height: 40 }
            Component {
                id: plainCell
                TvFocusable {
                    required property int index
                    objectName: "cell" + index
                    width: 90
                    height: 80
                }
            }
            Component {
                id: scopedCell
                FocusScope {
                    required property int index
                    width: 100
                    height: 90
                    TvFocusable {
                        objectName: "cell" + parent.index
                        width: 90
                        height: 80
                    }
                }
            }
        }
    }

    TestCase {
        name: "ListFocus"
        when: windowShown

        function focusedName() {
            const item = root.Window.activeFocusItem
            return item ? item.objectName : "(none)"
        }

        function named(host, name) {
            const item = findChild(host, name)
            verify(item, name)
            return item
        }

        // Whether the item lies wholly inside the view's viewport.
        function inView(item, view) {
            const r = item.mapToItem(view, 0, 0, item.width, item.height)
            return r.y >= 0 && r.y + r.height <= view.height && r.x >= 0 && r.x + r.width <= view.width
        }

        function focusRow(list, index) {
            list.positionViewAtIndex(index, ListView.Contain)
            const item = list.itemAtIndex(index)
            verify(item)
            item.forceActiveFocus()
            compare(focusedName(), item.objectName)
            // Scrolled to with its margin once the layout settles.
            tryVerify(() => inView(item, list))
            return item
        }

        function test_heldDownWalksTheRowsInOrder() {
            const host = createTemporaryObject(listHost, root)
            focusRow(host.list, 0)
            for (let i = 1; i <= 30; ++i) {
                keyPress(Qt.Key_Down)
                keyRelease(Qt.Key_Down)
                compare(focusedName(), "row" + i)
                verify(inView(host.list.itemAtIndex(i), host.list), "row " + i + " scrolled into view")
            }
            for (let i = 29; i >= 20; --i) {
                keyClick(Qt.Key_Up)
                compare(focusedName(), "row" + i)
                verify(inView(host.list.itemAtIndex(i), host.list), "row " + i + " scrolled into view")
            }
        }

        // A row flush with the list's bottom edge: the next one is not made yet, and Down still
        // lands on it rather than on the button below the list.
        function test_downReachesARowTheListHasNotMade() {
            const host = createTemporaryObject(listHost, root)
            const list = host.list
            focusRow(list, 10)
            wait(Theme.focusDuration + 100)
            list.contentY = 10 * 46 + 40 - list.height
            list.forceLayout()
            verify(list.itemAtIndex(10))
            compare(list.itemAtIndex(11), null)
            keyClick(Qt.Key_Down)
            compare(focusedName(), "row11")
            verify(inView(list.itemAtIndex(11), list))
        }

        function test_endsAndSidesLeadOutOfTheList_data() {
            return [
                { tag: "up from the first row", row: 0, key: Qt.Key_Up, to: "top" },
                { tag: "down from the last row", row: 99, key: Qt.Key_Down, to: "bottom" },
                { tag: "left from a row", row: 5, key: Qt.Key_Left, to: "rail" },
                { tag: "nothing on the right", row: 5, key: Qt.Key_Right, to: "row5" }
            ]
        }
        function test_endsAndSidesLeadOutOfTheList(data) {
            const host = createTemporaryObject(listHost, root)
            focusRow(host.list, data.row)
            keyClick(data.key)
            compare(focusedName(), data.to)
        }

        // Back from outside, the focus lands on the row nearest on screen.
        function test_returningFromBelowLandsOnTheLastRowShown() {
            const host = createTemporaryObject(listHost, root)
            focusRow(host.list, 99)
            keyClick(Qt.Key_Down)
            compare(focusedName(), "bottom")
            keyClick(Qt.Key_Up)
            compare(focusedName(), "row99")
        }

        function test_rightWalksAHorizontalRow() {
            const host = createTemporaryObject(rowHost, root)
            focusRow(host.list, 0)
            for (let i = 1; i <= 12; ++i) {
                keyClick(Qt.Key_Right)
                compare(focusedName(), "card" + i)
                verify(inView(host.list.itemAtIndex(i), host.list), "card " + i + " scrolled into view")
            }
            keyClick(Qt.Key_Left)
            compare(focusedName(), "card11")
            keyClick(Qt.Key_Down)
            compare(focusedName(), "below")
        }

        function test_gridCells_data() {
            const moves = [
                { tag: "down a column", from: "cell1", key: Qt.Key_Down, to: "cell5" },
                { tag: "up a column", from: "cell5", key: Qt.Key_Up, to: "cell1" },
                { tag: "along a row", from: "cell5", key: Qt.Key_Right, to: "cell6" },
                { tag: "back along a row", from: "cell6", key: Qt.Key_Left, to: "cell5" },
                { tag: "past a row's end", from: "cell3", key: Qt.Key_Right, to: "side" },
                { tag: "before a row's start", from: "cell4", key: Qt.Key_Left, to: "rail" },
                { tag: "above the first row", from: "cell2", key: Qt.Key_Up, to: "top" },
                { tag: "onto the short last row", from: "cell5", key: Qt.Key_Down, to: "cell9" },
                // Nothing straight below: the nearest cell of the short row.
                { tag: "beside the short last row", from: "cell7", key: Qt.Key_Down, to: "cell9" },
                { tag: "below the last row", from: "cell9", key: Qt.Key_Down, to: "bottom" }
            ]
            const cases = []
            for (const scoped of [false, true]) {
                for (const m of moves)
                    cases.push(Object.assign({}, m, { tag: (scoped ? "card in a scope, " : "") + m.tag, scoped: scoped }))
            }
            return cases
        }
        function test_gridCells(data) {
            const host = createTemporaryObject(gridHost, root, { scoped: data.scoped })
            tryVerify(() => findChild(host, "cell9") !== null)
            named(host, data.from).forceActiveFocus()
            keyClick(data.key)
            compare(focusedName(), data.to)
        }
    }
}
