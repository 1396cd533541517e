import QtQuick
import Zenvio

// "Açık kaynak lisansları": the third-party software this application ships with and its
// licences, as the distribution's copyright files give them.
FocusScope {
    id: screen
    signal closeRequested()

    readonly property var libraries: [
        { name: "Qt 6", licence: "LGPL-3.0 / GPL-2.0 / GPL-3.0" },
        { name: "mpv (libmpv)", licence: "LGPL-2.1+ / GPL-2.0+" },
        { name: "FFmpeg", licence: "LGPL-2.1+ / GPL-2.0+" },
        { name: "QCoro", licence: "MIT" },
        { name: "libsodium", licence: "ISC" },
        { name: "simdjson", licence: "Apache-2.0 / MIT" },
        { name: "libqrencode", licence: "LGPL-2.1+" },
        { name: "SQLite", licence: "Public domain" },
        { name: "Inter", licence: "SIL Open Font License 1.1" },
        { name: "Material Icons", licence: "Apache-2.0" }
    ]

    Component.onCompleted: flick.forceActiveFocus(Qt.OtherFocusReason)

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    PageHeader {
        id: header
        x: 24
        y: 24
        title: qsTr("Açık kaynak lisansları")
        onBackRequested: screen.closeRequested()
    }
    Flickable {
        id: flick
        anchors.top: header.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: list.height + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        focus: true
        Keys.onDownPressed: contentY = Math.min(Math.max(0, contentHeight - height), contentY + 220)
        Keys.onUpPressed: contentY = Math.max(0, contentY - 220)
        Column {
            id: list
            width: Math.min(720, flick.width - 48)
            x: (flick.width - width) / 2
            spacing: 8
            Repeater {
                model: screen.libraries
                Rectangle {
                    required property var modelData
                    width: list.width
                    height: 56
                    radius: 12
                    color: Theme.card
                    Text {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.name
                        textFormat: Text.PlainText
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.licence
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
}
