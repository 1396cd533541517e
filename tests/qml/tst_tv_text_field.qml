import QtQuick
import QtTest
import Zenvio

Item {
    id: root
    width: 500
    height: 500

    Component {
        id: form
        Column {
            property alias topItem: top
            property alias first: first
            property alias second: second
            property alias bottomItem: bottom
            x: 20
            y: 20
            spacing: 16
            TvFocusable { id: top; width: 300; height: 40 }
            TvTextField { id: first; width: 300 }
            TvTextField { id: second; width: 300; obscureText: true }
            TvFocusable { id: bottom; width: 300; height: 40 }
        }
    }

    TestCase {
        id: testCase
        name: "TvTextField"
        when: windowShown

        function makeForm(deviceType) {
            DeviceInfo.deviceType = deviceType
            const f = createTemporaryObject(form, root)
            verify(f)
            f.topItem.forceActiveFocus()
            return f
        }

        function cleanup() {
            DeviceInfo.deviceType = "desktop"
        }

        function test_tvPassesOverFields() {
            const f = makeForm("tv")
            verify(f.first.tv)
            keyClick(Qt.Key_Down)
            verify(f.first.activeFocus)
            verify(f.first.readOnly)
            verify(!f.first.cursorVisible)
            keyClick(Qt.Key_X)
            compare(f.first.text, "")
            keyClick(Qt.Key_Down)
            verify(f.second.activeFocus)
            keyClick(Qt.Key_Down)
            verify(f.bottomItem.activeFocus)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            verify(f.first.activeFocus)
        }

        function test_tvOkEditsAndLeavingEnds() {
            const f = makeForm("tv")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            verify(f.first.editing)
            verify(!f.first.readOnly)
            keyClick(Qt.Key_H)
            keyClick(Qt.Key_I)
            compare(f.first.text, "hi")
            // A second OK asks for the on-screen keyboard and keeps editing.
            keyClick(Qt.Key_Select)
            verify(f.first.editing)
            verify(f.first.activeFocus)
            // Left and right move the cursor while editing.
            keyClick(Qt.Key_Left)
            verify(f.first.activeFocus)
            compare(f.first.cursorPosition, 1)
            // Down leaves the field even while editing; editing ends.
            keyClick(Qt.Key_Down)
            verify(f.second.activeFocus)
            verify(!f.first.editing)
            verify(f.first.readOnly)
        }

        function test_tvArrowsSideways_data() {
            return [ { tag: "left", key: Qt.Key_Left }, { tag: "right", key: Qt.Key_Right } ]
        }
        function test_tvArrowsSideways(data) {
            const f = makeForm("tv")
            keyClick(Qt.Key_Down)
            f.first.text = "abc"
            f.first.cursorPosition = 1
            keyClick(data.key)
            // Nothing lies sideways: the focus stays and the cursor does not move.
            verify(f.first.activeFocus)
            compare(f.first.cursorPosition, 1)
        }

        function test_desktopTypesAtOnce() {
            const f = makeForm("desktop")
            verify(!f.first.tv)
            keyClick(Qt.Key_Down)
            verify(f.first.activeFocus)
            verify(!f.first.readOnly)
            keyClick(Qt.Key_A)
            compare(f.first.text, "a")
            keyClick(Qt.Key_Return)
            compare(f.first.text, "a")
            verify(f.first.activeFocus)
        }

        function test_deviceTypeTakenAtCreation() {
            const f = makeForm("desktop")
            DeviceInfo.deviceType = "tv"
            verify(!f.first.tv)
            verify(!f.first.readOnly)
        }

        function test_hiddenTextMask() {
            const f = makeForm("desktop")
            f.second.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(f.second.text, "ab")
            compare(f.second.displayText, "\u2022\u2022")
        }

    }
}
