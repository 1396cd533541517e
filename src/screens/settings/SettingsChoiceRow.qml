import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// A settings row whose end shows the current choice with a drop-down arrow; OK opens the
// choices, where the arrows move and OK picks one.
SettingsRow {
    id: row

    // { key, label } maps in the order shown.
    property var choices: []
    property string currentKey
    // Whether the labels go through the translation table (language names do not).
    property bool translate: true
    readonly property alias menu: menu

    signal chosen(string key)

    function labelOf(entry) {
        return translate ? qsTr(entry.label) : entry.label
    }
    function currentLabel() {
        for (let i = 0; i < choices.length; ++i)
            if (choices[i].key === currentKey)
                return labelOf(choices[i])
        // A stored value that is not a choice is shown as itself.
        return currentKey
    }
    function currentIndex() {
        for (let i = 0; i < choices.length; ++i)
            if (choices[i].key === currentKey)
                return i
        return 0
    }

    trailingText: currentLabel()
    trailingIcon: "arrow_drop_down"
    onTapped: menu.open()

    Popup {
        id: menu
        objectName: "choiceMenu"
        parent: row
        x: row.width - width - 8
        y: row.height - 6
        width: 240
        height: Math.min(list.contentHeight + 16, 360)
        padding: 8
        // Kept inside the window: near the bottom edge the list moves up instead of being cut off.
        margins: 12
        modal: true
        dim: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onOpened: {
            list.currentIndex = row.currentIndex()
            Qt.callLater(() => { if (list.currentItem) list.currentItem.forceActiveFocus(Qt.OtherFocusReason) })
        }
        onClosed: row.forceActiveFocus(Qt.OtherFocusReason)
        background: Rectangle {
            radius: 14
            color: "#202020"
            border.width: 1
            border.color: "#333333"
        }
        contentItem: ListView {
            id: list
            clip: true
            model: row.choices
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            delegate: TvFocusable {
                id: entry
                required property int index
                required property var modelData
                readonly property bool current: modelData.key === row.currentKey
                objectName: "choice_" + modelData.key
                width: list.width
                height: 40
                borderRadius: 10
                focusScale: 1.0
                onTapped: {
                    menu.close()
                    row.chosen(entry.modelData.key)
                }
                Keys.onUpPressed: if (index > 0) { list.currentIndex = index - 1; list.currentItem.forceActiveFocus() }
                Keys.onDownPressed: if (index < list.count - 1) { list.currentIndex = index + 1; list.currentItem.forceActiveFocus() }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: entry.hovered || entry.focusShown ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
                    Text {
                        x: 14
                        width: parent.width - 44
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: row.labelOf(entry.modelData)
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: entry.current ? Font.DemiBold : Font.Normal
                        color: entry.current ? Theme.accent : Theme.textPrimary
                    }
                    Text {
                        visible: entry.current
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: "check"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 18
                        color: Theme.accent
                    }
                }
            }
        }
    }
}
