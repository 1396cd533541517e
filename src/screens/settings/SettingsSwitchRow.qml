import QtQuick
import Zenvio

// A settings row with a switch: OK or a click asks for the other value; the owner decides
// (a flow may refuse and leave the value as it was).
SettingsRow {
    id: row

    property bool checked: false
    signal toggleRequested(bool on)

    trailingIcon: ""
    onTapped: toggleRequested(!checked)

    Rectangle {
        objectName: "switchTrack"
        width: 46
        height: 26
        radius: 13
        color: row.checked ? Theme.accent : "#3A3A3A"
        Behavior on color { ColorAnimation { duration: 140 } }
        Rectangle {
            width: 20
            height: 20
            radius: 10
            y: 3
            x: row.checked ? parent.width - width - 3 : 3
            color: "#FFFFFF"
            Behavior on x { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
        }
    }
}
