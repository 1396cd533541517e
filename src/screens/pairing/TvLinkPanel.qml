import QtQuick
import Zenvio

// The pairing panel: a QR code and a device address with a six-character code, so playlists
// can be entered on a phone or a computer. Polls only while `active`.
Item {
    id: panel

    property bool compact: false
    property bool active: visible
    // Whether the page that holds the panel may be popped.
    property bool canLeave: false
    readonly property alias linkState: link

    signal leaveRequested(string message)
    signal homeRequested()

    readonly property int qrSize: compact ? 138 : 230
    readonly property int tileHeight: compact ? 44 : 58

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight

    TvLinkPanelState {
        id: link
        active: panel.active
        canLeave: panel.canLeave
        onLeaveRequested: (message) => panel.leaveRequested(message)
        onHomeRequested: panel.homeRequested()
    }

    // Two repeating animations while shown: a slow sweep over the code and a pulse.
    property real scan
    property real pulse
    SequentialAnimation on scan {
        running: panel.active && link.loaded
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1300; easing.type: Easing.InOutSine }
        NumberAnimation { from: 1; to: 0; duration: 1300; easing.type: Easing.InOutSine }
    }
    SequentialAnimation on pulse {
        running: panel.active
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1200; easing.type: Easing.InOutSine }
        NumberAnimation { from: 1; to: 0; duration: 1200; easing.type: Easing.InOutSine }
    }

    Column {
        id: content
        width: parent.width
        spacing: panel.compact ? 14 : 20

        // Heading.
        Column {
            width: parent.width
            spacing: 6
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "smartphone"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: panel.compact ? 24 : 30
                    color: Theme.accent
                    scale: 1 + 0.12 * panel.pulse
                    opacity: 0.75 + 0.25 * panel.pulse
                }
                Text {
                    objectName: "pairHeading"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Listeni telefon & PC'den ekle")
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: panel.compact ? 19 : 26
                    font.weight: Font.Bold
                }
            }
            Text {
                objectName: "pairHint"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("QR'ı okut ya da {site} adresine gir").replace("{site}", link.site)
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: panel.compact ? 13 : 16
            }
        }

        // The QR card.
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Rectangle {
                id: card
                anchors.horizontalCenter: parent.horizontalCenter
                width: panel.qrSize + (panel.compact ? 20 : 32)
                height: width
                radius: 16
                color: "#FFFFFF"
                QrCode {
                    id: qr
                    objectName: "pairQr"
                    anchors.centerIn: parent
                    width: panel.qrSize
                    height: panel.qrSize
                    text: link.qrText
                    visible: link.loaded && link.qrText !== ""
                }
                // The brand mark over the centre; the highest correction level reads through it.
                Rectangle {
                    anchors.centerIn: parent
                    visible: qr.visible
                    width: Math.round(panel.qrSize * 0.2)
                    height: width
                    radius: width * 0.22
                    color: "#FFFFFF"
                    BrandMark {
                        anchors.centerIn: parent
                        size: parent.width * 0.82
                    }
                }
                // The sweep.
                Rectangle {
                    visible: qr.visible
                    x: qr.x
                    width: qr.width
                    height: 3
                    y: qr.y + panel.scan * (qr.height - height)
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 0.5; color: Qt.rgba(0.945, 0.059, 0.29, 0.85) }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
                BrandLoader {
                    anchors.centerIn: parent
                    visible: !link.loaded
                    size: panel.qrSize * 0.4
                }
            }
            Text {
                objectName: "pairAddress"
                anchors.horizontalCenter: parent.horizontalCenter
                text: link.address
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: panel.compact ? 13 : 16
                font.weight: Font.DemiBold
            }
        }

        // Device address.
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            PairLabel { text: link.capitals(qsTr("Cihaz adresi")) }
            Row {
                objectName: "pairMac"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                Repeater {
                    model: link.addressGroups
                    delegate: Rectangle {
                        id: groupTile
                        required property string modelData
                        width: groupText.implicitWidth + 16
                        height: panel.compact ? 30 : 36
                        radius: 8
                        color: Qt.rgba(1, 1, 1, 0.06)
                        border.width: 1
                        border.color: Theme.divider
                        Text {
                            id: groupText
                            anchors.centerIn: parent
                            text: groupTile.modelData
                            textFormat: Text.PlainText
                            color: Theme.textPrimary
                            font.family: "monospace"
                            font.pixelSize: panel.compact ? 14 : 17
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }

        // The code, with a wider gap after the third character.
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            PairLabel { text: link.capitals(qsTr("Kod")) }
            Row {
                objectName: "pairCode"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Repeater {
                    model: link.codeTiles
                    delegate: Item {
                        id: slot
                        required property string modelData
                        required property int index
                        width: tile.width + (index === 2 ? 12 : 0)
                        height: tile.height
                        CodeTile {
                            id: tile
                            character: slot.modelData
                            position: slot.index
                            tileHeight: panel.tileHeight
                        }
                    }
                }
            }
        }

        // Error, or what the panel waits for.
        Text {
            objectName: "pairError"
            visible: link.error !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr(link.error)
            textFormat: Text.PlainText
            color: Theme.error
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
        Rectangle {
            objectName: "pairStatus"
            visible: link.error === ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: statusRow.implicitWidth + 28
            height: 36
            radius: 18
            color: link.addedName !== "" ? Qt.rgba(0, 0.78, 0.59, 0.14) : Qt.rgba(1, 1, 1, 0.05)
            border.width: 1
            border.color: link.addedName !== "" ? "#00C896" : Theme.divider
            Row {
                id: statusRow
                anchors.centerIn: parent
                spacing: 8
                Rectangle {
                    visible: link.addedName === ""
                    anchors.verticalCenter: parent.verticalCenter
                    width: 9
                    height: 9
                    radius: 4.5
                    color: Theme.accent
                    opacity: 0.35 + 0.65 * panel.pulse
                }
                Text {
                    visible: link.addedName !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: "check_circle"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 18
                    color: "#00C896"
                }
                Text {
                    objectName: "pairStatusText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: link.addedName !== ""
                          ? qsTr("\"{name}\" eklendi, açılıyor…").replace("{name}", link.addedName)
                          : qsTr("Telefondan liste bekleniyor")
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
            }
        }
    }

    // Labels are shown in capitals by the interface language's rules (link.capitals).
    component PairLabel: Text {
        anchors.horizontalCenter: parent.horizontalCenter
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
    }
}
