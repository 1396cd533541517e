pragma Singleton
import QtQuick

// The keys that mean "OK" on keyboards, remotes and game pads.
QtObject {
    // Game pads reach us as the remote's select key or as Enter: Qt has no key code of its own
    // for a pad's A button.
    function isActivate(key) {
        return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Space
            || key === Qt.Key_Select
    }
    // OK on a text field: like activation, but Space stays a character.
    function isOk(key) {
        return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Select
    }
    function isArrow(key) {
        return key === Qt.Key_Left || key === Qt.Key_Right || key === Qt.Key_Up || key === Qt.Key_Down
    }
    function isBack(key) {
        return key === Qt.Key_Back || key === Qt.Key_Escape
    }
}
