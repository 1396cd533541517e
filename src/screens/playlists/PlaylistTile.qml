import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// One playlist in the playlist section: its kind, name and source, the "KULLANILIYOR" badge on
// the active one, and a menu with its actions. Choosing an inactive tile uses it.
Item {
    id: tile

    // Named apart from the model's roles, which the section's delegate takes as they are.
    property string playlistName
    property string playlistType
    property string subtitle
    property bool isActive: false

    signal use()
    signal refresh()
    signal rename()
    signal remove()

    readonly property alias menuOpen: menu.opened
    readonly property bool xtream: playlistType === "xtream"

    height: 76

    TvFocusable {
        id: body
        objectName: "tileBody"
        anchors.fill: parent
        borderRadius: 16
        focusScale: 1.02
        onTapped: if (!tile.isActive) tile.use()
        onLongPressed: menu.openMenu()

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: tile.isActive ? Theme.accentSoft : (body.hovered ? Theme.cardHover : Theme.card)
            border.width: tile.isActive ? 1.5 : 1
            border.color: tile.isActive ? Theme.accent : "#2E2E2E"
            Behavior on color { ColorAnimation { duration: Theme.focusDuration } }

            Rectangle {
                id: iconBox
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 12
                color: tile.isActive ? Qt.rgba(0.945, 0.059, 0.29, 0.22) : Qt.rgba(1, 1, 1, 0.05)
                Text {
                    anchors.centerIn: parent
                    text: tile.xtream ? "account_circle" : "format_list_bulleted"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 24
                    color: tile.isActive ? Theme.accent : Theme.textSecondary
                }
            }

            Column {
                anchors.left: iconBox.right
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.rightMargin: 16 + 44 + 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Row {
                    width: parent.width
                    spacing: 10
                    Text {
                        id: nameText
                        objectName: "tileName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 10 : 0))
                        text: tile.playlistName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: tile.isActive ? Theme.accent : Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        font.weight: tile.isActive ? Font.Bold : Font.DemiBold
                    }
                    Rectangle {
                        id: badge
                        objectName: "activeBadge"
                        visible: tile.isActive
                        anchors.verticalCenter: parent.verticalCenter
                        width: badgeText.implicitWidth + 14
                        height: badgeText.implicitHeight + 6
                        radius: 5
                        color: Theme.accent
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: qsTr("KULLANILIYOR")
                            textFormat: Text.PlainText
                            color: "#FFFFFF"
                            font.family: Theme.fontFamily
                            font.pixelSize: 10
                            font.weight: Font.Bold
                            font.letterSpacing: 0.8
                            font.capitalization: Font.AllUppercase
                        }
                    }
                }
                Text {
                    objectName: "tileSubtitle"
                    width: parent.width
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }
        }
    }

    // The menu button sits beside the tile's body (not inside it) so the arrows reach it.
    TvFocusable {
        id: menuButton
        objectName: "menuButton"
        width: 44
        height: 44
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        // Above the body, which grows over it while focused.
        z: 3
        borderRadius: 22
        focusScale: 1.08
        onTapped: menu.openMenu()
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: menuButton.hovered || menu.opened ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
            Text {
                anchors.centerIn: parent
                text: "more_vert"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.textPrimary
            }
        }
    }

    Popup {
        id: menu
        objectName: "tileMenu"
        x: tile.width - width - 14
        y: menuButton.y + menuButton.height + 4
        width: Math.max(230, entries.implicitWidth + 16)
        padding: 8
        modal: true
        dim: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        function openMenu() {
            open()
        }
        onOpened: Qt.callLater(() => FocusTraversal.focusFirst(entries, -1))
        onClosed: menuButton.forceActiveFocus(Qt.OtherFocusReason)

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

        contentItem: Column {
            id: entries
            spacing: 2
            MenuEntry {
                objectName: "menuUse"
                visible: !tile.isActive
                icon: "check_circle_outline"
                label: qsTr("Bu listeyi kullan")
                onTapped: { menu.close(); tile.use() }
            }
            MenuEntry {
                objectName: "menuRefresh"
                icon: "refresh"
                label: qsTr("Kanalları yenile")
                onTapped: { menu.close(); tile.refresh() }
            }
            MenuEntry {
                objectName: "menuRename"
                icon: "edit"
                label: qsTr("Yeniden adlandır")
                onTapped: { menu.close(); tile.rename() }
            }
            MenuEntry {
                objectName: "menuDelete"
                icon: "delete_outline"
                label: qsTr("Sil")
                danger: true
                onTapped: { menu.close(); tile.remove() }
            }
        }
    }

    component MenuEntry: TvFocusable {
        id: entry
        property string icon
        property string label
        property bool danger: false
        width: Math.max(214, entryRow.implicitWidth + 28)
        height: 44
        borderRadius: 10
        focusScale: 1.0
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
                    text: entry.icon
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 20
                    color: entry.danger ? Theme.error : Theme.textSecondary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.label
                    textFormat: Text.PlainText
                    color: entry.danger ? Theme.error : Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.Medium
                }
            }
        }
    }
}
