import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Zenvio

// A screen opened as a page of its own (settings, favourites from the narrow home header) must
// hand the keys a control at once, or a remote has nothing to move from.
Item {
    id: root
    width: 640
    height: 720

    Component {
        id: listBody
        FocusScope {
            Column {
                y: 20
                spacing: 10
                Repeater {
                    model: 3
                    TvFocusable {
                        required property int index
                        objectName: "bodyItem" + index
                        width: 300
                        height: 50
                    }
                }
            }
        }
    }
    Component {
        id: emptyBody
        Item {}
    }
    Component {
        id: page
        TitledPage { title: "Sayfa" }
    }
    Component {
        id: start
        FocusScope {
            TvFocusable { objectName: "startItem"; width: 100; height: 40; focus: true }
        }
    }

    StackView {
        id: stack
        anchors.fill: parent
        focus: true
    }

    TestCase {
        name: "TitledPage"
        when: windowShown

        function init() {
            stack.clear()
            stack.push(start)
            stack.forceActiveFocus()
        }

        function focusedName() {
            const item = root.Window.activeFocusItem
            return item ? item.objectName : "(none)"
        }

        function test_keysStartOnTheBody_data() {
            return [
                { tag: "a body with controls", body: listBody, first: "bodyItem0", down: "bodyItem1" },
                { tag: "a body without controls", body: emptyBody, first: "backButton", down: "backButton" }
            ]
        }
        function test_keysStartOnTheBody(data) {
            stack.push(page, { body: data.body }, StackView.Immediate)
            tryVerify(() => focusedName() === data.first, 2000, "focus on " + focusedName())
            keyClick(Qt.Key_Down)
            compare(focusedName(), data.down)
            // Up from the body's first control reaches the way back.
            if (data.first !== "backButton") {
                keyClick(Qt.Key_Up)
                keyClick(Qt.Key_Up)
                compare(focusedName(), "backButton")
            }
        }
    }
}
