import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Zenvio

// A popup notification as a modal card over the dimmed window: the picture (the link itself
// when the notification says so), bell and title, the body and the buttons. A click on the dimmed
// background closes it like its buttons; the link closes it first and then opens.
Popup {
    id: dialog

    // A notification map (PanelNotification::toMap).
    property var notification: ({})
    // The dialog went away, whichever way it was closed.
    signal finished()

    readonly property bool hasImage: (notification.imageUrl || "") !== ""
    readonly property bool linkOnImage: notification.linkOnImage === true
    readonly property bool linkButton: notification.hasLink === true && !linkOnImage

    function openLink() {
        const url = notification.linkUrl
        close()
        LinkOpener.open(url)
    }

    objectName: "notificationDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 480) - 48)
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.62) }
    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
            NumberAnimation { property: "scale"; from: 0.94; to: 1; duration: 220; easing.type: Easing.OutCubic }
        }
    }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 } }
    onOpened: (linkButton ? closeButton : okButton).forceActiveFocus(Qt.OtherFocusReason)
    onClosed: finished()

    background: Rectangle {
        radius: 20
        color: "#1A1A1A"
        border.width: 1
        border.color: "#303030"
    }

    contentItem: Column {
        spacing: 0

        // The picture in a 16:9 frame; the film icon while it loads or when it fails.
        TvFocusable {
            id: imageLink
            objectName: "dialogImage"
            visible: dialog.hasImage
            enabled: visible && dialog.linkOnImage
            activeFocusOnTab: enabled
            width: parent.width
            height: visible ? Math.round(width * 9 / 16) : 0
            borderRadius: 20
            focusScale: 1
            showRing: false
            KeyNavigation.down: dialog.linkButton ? linkBtn : okButton
            onTapped: dialog.openLink()
            Item {
                width: imageLink.width
                height: imageLink.height
                clip: true
                // Rounded like the card it opens: a picture's own corners would stand out of it.
                Item {
                    anchors.fill: parent
                    layer.enabled: dialog.hasImage
                    layer.effect: OpacityMask {
                        id: mask
                        maskSource: Rectangle { width: mask.width; height: mask.height; radius: 20 }
                    }
                    NetImage {
                        anchors.fill: parent
                        source: dialog.notification.imageUrl || ""
                        placeholderIcon: "movie"
                        radius: 20
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 20
                    color: "transparent"
                    border.width: imageLink.activeFocus ? 3 : 0
                    border.color: Theme.accent
                }
                // The "Aç" chip of a picture that is the link.
                Rectangle {
                    visible: dialog.linkOnImage
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 12
                    height: 28
                    width: chip.implicitWidth + 20
                    radius: 14
                    color: Qt.rgba(0, 0, 0, 0.7)
                    Row {
                        id: chip
                        anchors.centerIn: parent
                        spacing: 4
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "open_in_new"
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 15
                            color: "#FFFFFF"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Aç")
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: "#FFFFFF"
                        }
                    }
                }
            }
        }

        Column {
            width: parent.width
            padding: 24
            spacing: 14

            Row {
                width: parent.width - 48
                spacing: 10
                Text {
                    id: bellIcon
                    text: "notifications"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 24
                    color: Theme.accent
                }
                Text {
                    objectName: "dialogTitle"
                    width: parent.width - bellIcon.width - 10
                    anchors.verticalCenter: bellIcon.verticalCenter
                    text: dialog.notification.title || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 19
                    font.weight: Font.Bold
                }
            }
            Text {
                objectName: "dialogBody"
                width: parent.width - 48
                visible: text !== ""
                text: dialog.notification.body || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#CFCFD4"
                font.family: Theme.fontFamily
                font.pixelSize: 15
                lineHeight: 1.15
            }
            Item {
                width: parent.width - 48
                height: buttonRow.height
                Row {
                    id: buttonRow
                    anchors.right: parent.right
                    spacing: 10
                    FeedTextButton {
                        id: linkBtn
                        objectName: "dialogLinkButton"
                        visible: dialog.linkButton
                        enabled: visible
                        icon: "open_in_new"
                        text: dialog.notification.linkLabel || qsTr("Aç")
                        KeyNavigation.right: closeButton
                        KeyNavigation.up: imageLink.enabled ? imageLink : null
                        onTapped: dialog.openLink()
                    }
                    FeedTextButton {
                        id: closeButton
                        objectName: "dialogCloseButton"
                        visible: dialog.linkButton
                        enabled: visible
                        look: "outlined"
                        text: qsTr("Kapat")
                        KeyNavigation.left: linkBtn
                        onTapped: dialog.close()
                    }
                    FeedTextButton {
                        id: okButton
                        objectName: "dialogOkButton"
                        visible: !dialog.linkButton
                        enabled: visible
                        text: qsTr("Tamam")
                        KeyNavigation.up: imageLink.enabled ? imageLink : null
                        onTapped: dialog.close()
                    }
                }
            }
        }
    }
}
