import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Zenvio

// "Listeden kaldırılsın mı?": asks before a title leaves "İzlemeye devam et". "Vazgeç" holds the
// focus when it opens; only "Kaldır" removes.
Popup {
    id: dialog

    property string itemId: ""
    property string itemName: ""
    // The control that gets the focus back when the dialog closes.
    property Item returnFocusTo: null

    signal removeConfirmed(string id)

    function openFor(id, name, from) {
        itemId = id
        itemName = name
        returnFocusTo = from
        open()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 48)
    padding: 24
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.62) }
    onOpened: cancelButton.forceActiveFocus(Qt.OtherFocusReason)
    onClosed: if (returnFocusTo) returnFocusTo.forceActiveFocus(Qt.OtherFocusReason)
    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160 }
            NumberAnimation { property: "scale"; from: 0.95; to: 1; duration: 160; easing.type: Easing.OutCubic }
        }
    }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 } }
    background: Rectangle {
        radius: 20
        color: "#1A1A1A"
        border.width: 1
        border.color: "#303030"
    }

    contentItem: Column {
        spacing: 18
        Text {
            width: parent.width
            text: qsTr("Listeden kaldırılsın mı?")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Text {
            objectName: "removeText"
            width: parent.width
            text: qsTr("\"{name}\" İzlemeye devam et listesinden kaldırılacak.").replace("{name}", dialog.itemName)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 15
            lineHeight: 1.2
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            HomeButton {
                id: cancelButton
                objectName: "cancelButton"
                label: qsTr("Vazgeç")
                minWidth: 104
                onTapped: dialog.close()
            }
            HomeButton {
                objectName: "removeConfirmButton"
                primary: true
                label: qsTr("Kaldır")
                minWidth: 104
                onTapped: {
                    const id = dialog.itemId
                    dialog.close()
                    dialog.removeConfirmed(id)
                }
            }
        }
    }
}
