import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// A drop-down of the filter bar: shows the current entry; OK opens the list of entries, where
// the arrows move and OK chooses.
TvFocusable {
    id: button

    property var entries: []
    property int currentIndex: 0
    property string icon: ""
    readonly property alias popup: menu

    signal chosen(int index)

    height: 36
    width: Math.min(260, buttonRow.implicitWidth + 28)
    borderRadius: 18
    focusScale: 1.04
    onTapped: menu.open()

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: button.hovered || button.focusShown ? Theme.cardHover : Theme.card
        border.width: 1
        border.color: Theme.divider
        Row {
            id: buttonRow
            anchors.centerIn: parent
            spacing: 6
            Text {
                visible: button.icon !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: button.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 16
                color: Theme.textSecondary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 190)
                elide: Text.ElideRight
                text: button.entries[button.currentIndex] !== undefined ? button.entries[button.currentIndex] : ""
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.textPrimary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "expand_more"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 18
                color: Theme.textSecondary
            }
        }
    }

    Popup {
        id: menu
        objectName: "menuPopup"
        y: button.height + 4
        width: Math.max(220, button.width)
        height: Math.min(list.contentHeight + 16, 380)
        padding: 8
        modal: true
        dim: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onOpened: {
            list.currentIndex = button.currentIndex
            list.positionViewAtIndex(button.currentIndex, ListView.Contain)
            Qt.callLater(() => { if (list.currentItem) list.currentItem.forceActiveFocus(Qt.OtherFocusReason) })
        }
        onClosed: button.forceActiveFocus(Qt.OtherFocusReason)
        background: Rectangle {
            radius: 14
            color: "#202020"
            border.width: 1
            border.color: "#333333"
        }
        contentItem: ListView {
            id: list
            clip: true
            model: button.entries
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            delegate: TvFocusable {
                id: entry
                required property int index
                required property string modelData
                objectName: "menuEntry" + index
                width: list.width
                height: 40
                borderRadius: 10
                focusScale: 1.0
                onTapped: {
                    menu.close()
                    button.chosen(entry.index)
                }
                Keys.onUpPressed: if (index > 0) { list.currentIndex = index - 1; list.currentItem.forceActiveFocus() }
                Keys.onDownPressed: if (index < list.count - 1) { list.currentIndex = index + 1; list.currentItem.forceActiveFocus() }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: entry.hovered || entry.focusShown ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
                    Text {
                        x: 14
                        width: parent.width - 40
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: entry.modelData
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: entry.index === button.currentIndex ? Font.DemiBold : Font.Normal
                        color: entry.index === button.currentIndex ? Theme.accent : Theme.textPrimary
                    }
                    Text {
                        visible: entry.index === button.currentIndex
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
