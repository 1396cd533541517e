import QtQuick
import QtTest
import Zenvio

Item {
    id: root
    width: 1200
    height: 760

    Component {
        id: viewHost
        MultiviewPlayer {
            width: 1000
            height: 640
        }
    }

    // How the live TV tab hosts it.
    Component {
        id: tabHost
        Loader {
            width: 1000
            height: 640
            active: AppState.multiviewProvider > 0
            sourceComponent: MultiviewPlayer { count: AppState.multiviewProvider }
        }
    }

    TestCase {
        name: "MultiviewPlayer"
        when: windowShown

        function cleanup() {
            AppState.multiviewProvider = 0
        }

        function tiles(view) {
            waitForItemPolished(findChild(view, "multiviewGrid"))
            const out = []
            for (let i = 0; i < view.count; ++i)
                out.push(findChild(view, "slot" + i))
            return out
        }
        function distinct(values) {
            return values.filter((v, i) => values.indexOf(v) === i).length
        }

        function test_nineEmptyTilesInThreeColumns() {
            const view = createTemporaryObject(viewHost, root, { count: 9 })
            const all = tiles(view)
            compare(all.length, 9)
            for (let i = 0; i < 9; ++i) {
                verify(all[i], "tile " + i)
                compare(findChild(all[i], "slotLabel").text, "Ekran " + (i + 1))
                verify(findChild(all[i], "slotLabel").visible)
                verify(!findChild(all[i], "slotVideo").active)
            }
            compare(findChild(all[2], "slotLabel").text, "Ekran 3")
            compare(distinct(all.map(t => t.x)), 3)
            compare(distinct(all.map(t => t.y)), 3)
            // 16:9 tiles that fit the area under the header without scrolling.
            const area = findChild(view, "multiviewGridArea")
            const grid = findChild(view, "multiviewGrid")
            fuzzyCompare(all[0].height, all[0].width * 9 / 16, 0.01)
            verify(grid.width <= area.width && grid.height <= area.height)
            compare(findChild(view, "multiviewHeader").height, 44)
            compare(findChild(view, "multiviewTitle").text, "Çoklu Ekran")
        }

        function test_twoTilesSideBySide() {
            const view = createTemporaryObject(viewHost, root, { count: 2 })
            const all = tiles(view)
            compare(all.length, 2)
            compare(all[0].y, all[1].y)
            verify(all[1].x >= all[0].x + all[0].width)
        }

        function test_pickingASlotOpensTheStrip() {
            const view = createTemporaryObject(viewHost, root, { count: 4 })
            const strip = findChild(view, "channelStrip")
            verify(!strip.visible)
            const all = tiles(view)
            all[0].forceActiveFocus()
            keyClick(Qt.Key_Right)
            verify(all[1].activeFocus)
            keyClick(Qt.Key_Down)
            verify(all[3].activeFocus)
            keyClick(Qt.Key_Return)
            compare(view.multiview.picking, 3)
            compare(findChild(all[3], "slotBorder").border.width, 2)
            verify(Qt.colorEqual(findChild(all[3], "slotBorder").border.color, Theme.accent))
            compare(findChild(all[0], "slotBorder").border.width, 1)
            tryCompare(strip, "height", 80)
            mouseClick(all[1])
            compare(view.multiview.picking, 1)
            compare(findChild(all[3], "slotBorder").border.width, 1)
            // The strip stays open for the next choice.
            compare(strip.height, 80)
        }

        function test_countButtonsAndCloseDriveTheTab() {
            AppState.multiviewProvider = 4
            const host = createTemporaryObject(tabHost, root)
            tryVerify(() => host.item !== null)
            compare(tiles(host.item).length, 4)
            const nine = findChild(host.item, "countButton9")
            nine.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(AppState.multiviewProvider, 9)
            compare(host.item.count, 9)
            compare(tiles(host.item).length, 9)
            verify(nine.current)
            verify(!findChild(host.item, "countButton4").current)
            keyClick(Qt.Key_Right)
            verify(findChild(host.item, "multiviewClose").activeFocus)
            keyClick(Qt.Key_Return)
            compare(AppState.multiviewProvider, 0)
            verify(!host.item)
        }
    }
}
