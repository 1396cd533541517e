import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// A text input that behaves on television devices: while the remote merely passes over it, it
// stays read-only so the arrow keys keep moving the focus; OK starts editing, a second OK
// brings up the on-screen keyboard, leaving the field ends editing. Elsewhere it is an
// ordinary text field.
TextField {
    id: field

    // Hide the text behind "•".
    property bool obscureText: false
    // The device type is taken once, when the field is made.
    readonly property bool tv: d.tv
    readonly property bool editing: d.editing
    readonly property bool focusShown: activeFocus && FocusHighlight.active

    QtObject {
        id: d
        property bool tv: false
        property bool editing: false
    }

    Component.onCompleted: d.tv = DeviceInfo.isTv

    readOnly: d.tv && !d.editing
    cursorVisible: activeFocus && !readOnly
    selectByMouse: !(d.tv && !d.editing && obscureText)
    echoMode: obscureText ? TextInput.Password : TextInput.Normal
    passwordCharacter: "\u2022"
    activeFocusOnTab: true

    color: Theme.textPrimary
    placeholderTextColor: Theme.textSecondary
    selectionColor: Theme.accent
    selectedTextColor: "#FFFFFF"
    font.family: Theme.fontFamily
    font.pixelSize: 16
    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14
    background: Rectangle {
        implicitWidth: 280
        implicitHeight: 50
        radius: 12
        color: Theme.card
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? (d.editing || !d.tv ? Theme.accent : Theme.focusHighlight) : Theme.divider
        Behavior on border.color { ColorAnimation { duration: Theme.focusDuration } }
    }

    onActiveFocusChanged: {
        if (activeFocus)
            Qt.callLater(FocusTraversal.ensureVisible, field)
        else if (d.editing)
            d.editing = false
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
        // On a television the arrows pass over a field that is not being edited, and never
        // move its cursor.
        if (d.tv && !d.editing) {
            FocusTraversal.move(field, event.key)
            event.accepted = true
        }
    }
    Keys.onReleased: (event) => {
        if (d.tv && TvKeys.isOk(event.key))
            event.accepted = true
    }
    Keys.onUpPressed: (event) => { event.accepted = FocusTraversal.move(field, Qt.Key_Up) }
    Keys.onDownPressed: (event) => { event.accepted = FocusTraversal.move(field, Qt.Key_Down) }
}
