import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// The multi-line sibling of TvTextField: on television devices it stays read-only while the
// remote passes over it (OK starts editing, a second OK brings up the on-screen keyboard);
// everywhere the up and down arrows leave the field from its first and last lines, so a
// remote never gets stuck inside a long text.
TextArea {
    id: area

    readonly property bool tv: d.tv
    readonly property bool editing: d.editing

    QtObject {
        id: d
        property bool tv: false
        property bool editing: false
    }

    Component.onCompleted: d.tv = DeviceInfo.isTv

    readOnly: d.tv && !d.editing
    cursorVisible: activeFocus && !readOnly
    selectByMouse: true
    activeFocusOnTab: true
    wrapMode: TextEdit.WrapAnywhere

    color: Theme.textPrimary
    placeholderTextColor: Theme.textSecondary
    selectionColor: Theme.accent
    selectedTextColor: "#FFFFFF"
    font.pixelSize: 14
    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14
    background: Rectangle {
        implicitWidth: 280
        radius: 12
        color: Theme.card
        border.width: area.activeFocus ? 2 : 1
        border.color: area.activeFocus ? (d.editing || !d.tv ? Theme.accent : Theme.focusHighlight) : Theme.divider
        Behavior on border.color { ColorAnimation { duration: Theme.focusDuration } }
    }

    onActiveFocusChanged: {
        if (activeFocus)
            Qt.callLater(FocusTraversal.ensureVisible, area)
        else if (d.editing)
            d.editing = false
    }

    function onFirstLine() {
        return positionToRectangle(cursorPosition).y <= positionToRectangle(0).y
    }
    function onLastLine() {
        return positionToRectangle(cursorPosition).y >= positionToRectangle(length).y
    }

    Keys.onPressed: (event) => {
        if (d.tv && TvKeys.isOk(event.key)) {
            event.accepted = true
            if (event.isAutoRepeat)
                return
            if (!d.editing)
                d.editing = true
            else
                Qt.inputMethod.show()
            return
        }
        if (!TvKeys.isArrow(event.key))
            return
        const passing = d.tv && !d.editing
        const leaving = passing
                || (event.key === Qt.Key_Up && onFirstLine())
                || (event.key === Qt.Key_Down && onLastLine())
        if (leaving)
            event.accepted = FocusTraversal.move(area, event.key) || passing
    }
    Keys.onReleased: (event) => {
        if (d.tv && TvKeys.isOk(event.key))
            event.accepted = true
    }
}
