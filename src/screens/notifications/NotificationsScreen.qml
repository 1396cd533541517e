import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Zenvio

// "Bildirimler": the stored notifications, newest first. The list is taken once on opening;
// what was unread is reported read at once but still looks unread for this visit. Deleting an
// entry (or all, after asking) removes it here at once and then from the inbox.
FocusScope {
    id: screen

    signal closeRequested()

    // The copy of the inbox this visit shows.
    property var items: []

    function removeIds(ids) {
        if (ids.length === 0)
            return
        items = items.filter(n => ids.indexOf(n.id) < 0)
        PanelFeed.deleteNotifications(ids)
    }

    // The delete button of a row (which goes away with it).
    function deleteRow(row, id) {
        removeIds([id])
        focusRow(row, true)
    }

    // After a deletion the rows are made anew: the focus goes to the same place of the row now
    // at `row` (or the last row), and to the back button when none is left.
    function focusRow(row, onDelete) {
        list.forceLayout()
        if (list.count === 0) {
            backButton.forceActiveFocus(Qt.OtherFocusReason)
            return
        }
        const i = Math.min(row, list.count - 1)
        list.positionViewAtIndex(i, ListView.Contain)
        const entry = list.itemAtIndex(i)
        if (!entry)
            return
        if (!onDelete) {
            entry.forceActiveFocus(Qt.OtherFocusReason)
            return
        }
        for (let c = 0; c < entry.children.length; ++c) {
            const part = entry.children[c]
            if (part.objectName.startsWith("delete_"))
                part.forceActiveFocus(Qt.OtherFocusReason)
        }
    }

    Component.onCompleted: {
        items = AppState.inboxProvider.slice()
        const unread = items.filter(n => !n.read).map(n => n.id)
        if (unread.length > 0)
            PanelFeed.markRead(unread)
        Qt.callLater(() => (list.count > 0 ? list.itemAtIndex(0) : backButton).forceActiveFocus(Qt.OtherFocusReason))
    }

    Keys.onPressed: (event) => {
        if (TvKeys.isBack(event.key) && !dialog.opened && !confirm.opened) {
            event.accepted = true
            screen.closeRequested()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // Title bar: back, "Bildirimler", "Tümünü temizle".
    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 72
        FeedIconButton {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            icon: "arrow_back"
            size: 44
            onTapped: screen.closeRequested()
        }
        Text {
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Bildirimler")
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 24
            font.weight: Font.Bold
        }
        FeedTextButton {
            objectName: "clearAllButton"
            visible: screen.items.length > 0
            enabled: visible
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            look: "text"
            icon: "delete_sweep"
            text: qsTr("Tümünü temizle")
            onTapped: confirm.open()
        }
    }

    Text {
        objectName: "emptyText"
        visible: screen.items.length === 0
        anchors.centerIn: parent
        text: qsTr("Henüz bildirim yok")
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 16
    }

    ListView {
        id: list
        objectName: "notificationList"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        // The rows keep room at both sides (their `inset`), and the list at its top, for the
        // focus ring's glow.
        width: Math.min(760, parent.width - 40) + 40
        topMargin: 20
        bottomMargin: 24
        spacing: 10
        clip: true
        model: screen.items
        keyNavigationEnabled: false

        delegate: Item {
            id: entry
            required property var modelData
            required property int index
            readonly property bool unread: !modelData.read
            width: ListView.view.width
            height: Math.max(76, texts.implicitHeight + 28)

            // Room at both sides for the focus ring's glow, which the list would cut off.
            readonly property real inset: 20
            function forceActiveFocus(reason) { card.forceActiveFocus(reason) }

            TvFocusable {
                id: card
                objectName: "entry_" + entry.modelData.id
                anchors.left: parent.left
                anchors.leftMargin: entry.inset
                anchors.right: deleteButton.left
                anchors.rightMargin: 8
                height: parent.height
                borderRadius: 14
                focusScale: 1.01
                onTapped: {
                    dialog.notification = entry.modelData
                    dialog.open()
                }
                Rectangle {
                    width: card.width
                    height: card.height
                    radius: 14
                    color: entry.unread ? Qt.rgba(0.945, 0.059, 0.29, 0.10) : Theme.card
                    border.width: 1
                    border.color: card.hovered ? "#3A3A3A" : Qt.rgba(1, 1, 1, 0.04)

                    Item {
                        id: lead
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 72
                        height: 44
                        NetImage {
                            visible: entry.modelData.imageUrl !== ""
                            anchors.fill: parent
                            source: entry.modelData.imageUrl
                            placeholderIcon: "movie"
                            radius: 8
                        }
                        Text {
                            visible: entry.modelData.imageUrl === ""
                            anchors.centerIn: parent
                            text: entry.unread ? "notifications_active" : "notifications_none"
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 26
                            color: entry.unread ? Theme.accent : Theme.textSecondary
                        }
                    }
                    Column {
                        id: texts
                        anchors.left: lead.right
                        anchors.leftMargin: 14
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Text {
                            width: parent.width
                            text: entry.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 15
                            font.weight: entry.unread ? Font.Bold : Font.Medium
                        }
                        Text {
                            width: parent.width
                            visible: entry.modelData.body !== ""
                            text: entry.modelData.body
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                        }
                        // Its own line, so a long body never cuts it off.
                        Text {
                            objectName: "entryAgo"
                            width: parent.width
                            text: PanelFeed.ago(entry.modelData.created)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                        }
                    }
                }
            }
            FeedIconButton {
                id: deleteButton
                objectName: "delete_" + entry.modelData.id
                anchors.right: parent.right
                anchors.rightMargin: entry.inset
                anchors.verticalCenter: parent.verticalCenter
                icon: "delete_outline"
                iconColor: Theme.textSecondary
                tip: qsTr("Sil")
                onTapped: screen.deleteRow(entry.index, entry.modelData.id)
            }
        }
    }

    NotificationDialog {
        id: dialog
    }

    // "Tümünü temizle": asked first; only "Sil" deletes.
    Popup {
        id: confirm
        objectName: "clearAllDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, (parent ? parent.width : 420) - 48)
        padding: 24
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.62) }
        onOpened: confirmDelete.forceActiveFocus(Qt.OtherFocusReason)
        background: Rectangle {
            radius: 20
            color: "#1A1A1A"
            border.width: 1
            border.color: "#303030"
        }
        contentItem: Column {
            spacing: 16
            Text {
                width: parent.width
                text: qsTr("Tümünü temizle")
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                text: qsTr("Tüm bildirimler silinsin mi?")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            Item {
                width: parent.width
                height: confirmRow.height
                Row {
                    id: confirmRow
                    anchors.right: parent.right
                    spacing: 10
                    FeedTextButton {
                        id: confirmCancel
                        objectName: "cancelButton"
                        look: "outlined"
                        text: qsTr("İptal")
                        KeyNavigation.right: confirmDelete
                        onTapped: confirm.close()
                    }
                    FeedTextButton {
                        id: confirmDelete
                        objectName: "confirmButton"
                        text: qsTr("Sil")
                        danger: true
                        KeyNavigation.left: confirmCancel
                        onTapped: {
                            confirm.close()
                            screen.removeIds(screen.items.map(n => n.id))
                            screen.focusRow(0, false)
                        }
                    }
                }
            }
        }
    }
}
