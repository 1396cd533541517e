import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// The order menu of the browser: the four orders, the current one marked. Emits chosen(i).
Popup {
    id: menu

    property var labels: []
    property int current: 0
    property Item returnFocusTo: null

    signal chosen(int sort)

    width: Math.max(220, entries.implicitWidth + 16)
    padding: 8
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: Qt.callLater(() => {
        const item = entryRepeater.itemAt(menu.current)
        if (item)
            item.forceActiveFocus(Qt.OtherFocusReason)
    })
    onClosed: if (returnFocusTo) returnFocusTo.forceActiveFocus(Qt.OtherFocusReason)

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 140 }
            NumberAnimation { property: "scale"; from: 0.94; to: 1; duration: 140; easing.type: Easing.OutCubic }
        }
    }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }

    background: Rectangle {
        radius: 14
        color: "#202020"
        border.width: 1
        border.color: "#333333"
    }

    contentItem: FocusScope {
        implicitWidth: entries.implicitWidth
        implicitHeight: entries.implicitHeight
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Back) {
                event.accepted = true
                menu.close()
            }
        }
        Column {
            id: entries
            spacing: 2
            Repeater {
                id: entryRepeater
                model: menu.labels
                delegate: TvFocusable {
                    id: entry
                    required property int index
                    required property string modelData
                    objectName: "sortEntry" + index
                    width: Math.max(204, entryRow.implicitWidth + 28)
                    height: 44
                    borderRadius: 10
                    focusScale: 1.0
                    onTapped: {
                        menu.chosen(entry.index)
                        menu.close()
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: entry.hovered || entry.focusShown ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
                        Row {
                            id: entryRow
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 20
                                text: entry.index === menu.current ? "check" : ""
                                textFormat: Text.PlainText
                                font.family: Theme.iconFamily
                                font.pixelSize: 20
                                color: Theme.accent
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.modelData
                                textFormat: Text.PlainText
                                color: entry.index === menu.current ? Theme.accent : Theme.textPrimary
                                font.family: Theme.fontFamily
                                font.pixelSize: 15
                                font.weight: entry.index === menu.current ? Font.DemiBold : Font.Medium
                            }
                        }
                    }
                }
            }
        }
    }
}
