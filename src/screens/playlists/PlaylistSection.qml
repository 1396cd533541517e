import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Zenvio

// The user's playlists with their actions (use, refresh, rename, delete) and a row that adds a
// new one. Shown on its own page and inside the settings.
Column {
    id: section

    // A short message for the user (already translated).
    signal messageShown(string text)
    // Adding a playlist: the setup flow on top of the current page.
    signal addRequested()
    // The last playlist is gone: the setup flow replaces every page.
    signal setupRequested()

    readonly property alias actions: actions
    readonly property var playlists: AppState.playlistsProvider.model
    readonly property bool dialogOpen: renameDialog.opened || deleteDialog.opened

    spacing: 12

    PlaylistActions {
        id: actions
        onMessage: (text) => section.messageShown(text)
        onSetupRequested: section.setupRequested()
    }

    Repeater {
        id: tiles
        model: section.playlists
        PlaylistTile {
            required property string playlistId
            required property string name
            required property string type
            required property bool active
            objectName: "playlistTile_" + playlistId
            width: section.width
            playlistName: name
            playlistType: type
            isActive: active
            // A changed playlist resets the model, so the tile is made again with a fresh line.
            subtitle: actions.subtitleFor(playlistId)
            onUse: actions.useById(playlistId)
            onRefresh: actions.refreshById(playlistId)
            onRename: renameDialog.openFor(playlistId, name)
            onRemove: deleteDialog.openFor(playlistId, name)
        }
    }

    // "Yeni liste ekle".
    TvFocusable {
        id: addRow
        objectName: "addRow"
        width: section.width
        height: 72
        borderRadius: 16
        focusScale: 1.02
        onTapped: section.addRequested()
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: addRow.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
            border.width: 1.5
            border.color: addRow.hovered || addRow.focusShown ? Theme.accent : "#333333"
            Rectangle {
                id: plus
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 22
                color: Theme.accentSoft
                Text {
                    anchors.centerIn: parent
                    text: "add"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 26
                    color: Theme.accent
                }
            }
            Column {
                anchors.left: plus.right
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    width: parent.width
                    text: qsTr("Yeni liste ekle")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    text: qsTr("M3U bağlantısı veya hesap bilgileri")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }
        }
    }

    // "Listeyi yeniden adlandır": one field, filled with the current name.
    SectionDialog {
        id: renameDialog
        objectName: "renameDialog"
        title: qsTr("Listeyi yeniden adlandır")
        property string playlistId
        function openFor(id, name) {
            playlistId = id
            nameField.text = name
            open()
        }
        function save() {
            if (actions.renameById(playlistId, nameField.text))
                close()
        }
        onOpened: {
            nameField.forceActiveFocus(Qt.OtherFocusReason)
            nameField.selectAll()
        }

        Column {
            width: parent.width
            spacing: 8
            Text {
                text: qsTr("Liste adı")
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            TvTextField {
                id: nameField
                objectName: "renameField"
                width: parent.width
                onAccepted: renameDialog.save()
            }
        }
        DialogButtons {
            confirmText: qsTr("Kaydet")
            onCancelled: renameDialog.close()
            onConfirmed: renameDialog.save()
        }
    }

    // "Listeyi sil": what deleting means, then "Sil" in red.
    SectionDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        title: qsTr("Listeyi sil")
        property string playlistId
        property string playlistName
        function openFor(id, name) {
            playlistId = id
            playlistName = name
            open()
        }
        onOpened: deleteButtons.cancelButton.forceActiveFocus(Qt.OtherFocusReason)

        Text {
            width: parent.width
            text: qsTr("\"{name}\" bu cihazdan silinecek. Hesabın etkilenmez; istediğin zaman yeniden ekleyebilirsin.").replace("{name}", deleteDialog.playlistName)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 15
            lineHeight: 1.2
        }
        DialogButtons {
            id: deleteButtons
            confirmText: qsTr("Sil")
            danger: true
            onCancelled: deleteDialog.close()
            onConfirmed: {
                const id = deleteDialog.playlistId
                deleteDialog.close()
                actions.deleteById(id)
            }
        }
    }

    component SectionDialog: Popup {
        id: dialog
        property string title
        default property alias body: dialogBody.data
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(460, (parent ? parent.width : 460) - 48)
        padding: 24
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.62) }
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
                text: dialog.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Column {
                id: dialogBody
                width: parent.width
                spacing: 18
            }
        }
    }

    component DialogButtons: Row {
        id: buttons
        property string confirmText
        property bool danger: false
        readonly property alias cancelButton: cancel
        signal cancelled()
        signal confirmed()
        anchors.right: parent ? parent.right : undefined
        spacing: 10
        TvFocusable {
            id: cancel
            objectName: "cancelButton"
            width: Math.max(104, cancelText.implicitWidth + 36)
            height: 44
            borderRadius: 12
            focusScale: 1.04
            onTapped: buttons.cancelled()
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: cancel.hovered ? Theme.cardHover : "transparent"
                border.width: 1
                border.color: "#3A3A3A"
                Text {
                    id: cancelText
                    anchors.centerIn: parent
                    text: qsTr("İptal")
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
            }
        }
        TvFocusable {
            id: confirm
            objectName: "confirmButton"
            width: Math.max(104, confirmLabel.implicitWidth + 36)
            height: 44
            borderRadius: 12
            focusScale: 1.04
            onTapped: buttons.confirmed()
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: buttons.danger ? Theme.error : Theme.accent
                opacity: confirm.hovered ? 0.9 : 1
                Text {
                    id: confirmLabel
                    anchors.centerIn: parent
                    text: buttons.confirmText
                    textFormat: Text.PlainText
                    color: "#FFFFFF"
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
            }
        }
    }
}
