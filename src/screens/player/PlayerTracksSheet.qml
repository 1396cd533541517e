import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// The bottom sheet for audio, subtitles and (movies and episodes) the playback speed. Choosing
// keeps the sheet open; back, a tap outside or a drag down closes it.
Popup {
    id: sheet

    property alias engine: tracks.engine
    property alias isVod: tracks.isVod

    modal: true
    focus: true
    width: Math.min(560, parent ? parent.width : 560)
    height: Math.min(sheetColumn.implicitHeight + 48, (parent ? parent.height : 600) * 0.8)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height + slide * 120 : 0
    padding: 0
    // Escape and the remote's Back close it below, on the press alone, so that one press
    // closes one layer.
    closePolicy: Popup.CloseOnPressOutside

    PlayerTracksState { id: tracks }


    // Rising from the bottom edge; the height follows the tracks as they arrive.
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
        NumberAnimation { property: "slide"; from: 1; to: 0; duration: 260; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 160 }
        NumberAnimation { property: "slide"; from: 0; to: 1; duration: 180; easing.type: Easing.InCubic }
    }
    property real slide: 0

    onOpened: Qt.callLater(() => {
        const first = audioRepeater.count > 0 ? audioRepeater.itemAt(Math.max(0, tracks.selectedAudioRow))
                    : (subtitleRepeater.count > 0 ? subtitleRepeater.itemAt(0)
                    : (speedRepeater.count > 0 ? speedRepeater.itemAt(1) : null))
        if (first)
            first.forceActiveFocus()
        else
            flick.forceActiveFocus()
    })

    background: Rectangle {
        color: "#161618"
        radius: 22
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.06)
        // Square bottom corners: the sheet rests on the window's edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Flickable {
        id: flick
        clip: true
        contentHeight: sheetColumn.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds

        // Pulling the sheet down from the top closes it.
        onVerticalOvershootChanged: if (verticalOvershoot < -70) sheet.close()

        Keys.onPressed: (event) => {
            if (TvKeys.isBack(event.key)) {
                event.accepted = true
                if (!event.isAutoRepeat)
                    sheet.close()
                return
            }
            if (TvKeys.isArrow(event.key) && sheet.activeFocusItem)
                event.accepted = FocusTraversal.move(sheet.activeFocusItem, event.key)
        }

        Column {
            id: sheetColumn
            x: 24
            y: 14
            width: flick.width - 48
            spacing: 10

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 44
                height: 5
                radius: 3
                color: Qt.rgba(1, 1, 1, 0.2)
            }

            SheetHeading { icon: "volume_up"; text: qsTr("Ses") }
            Text {
                visible: audioRepeater.count === 0
                text: qsTr("Bu yayında tek ses izi var")
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 14
                leftPadding: 4
            }
            Repeater {
                id: audioRepeater
                model: tracks.audioRows
                TrackRow {
                    required property var modelData
                    width: sheetColumn.width
                    label: modelData.label
                    selected: modelData.selected
                    onTapped: tracks.chooseAudio(modelData.trackId)
                }
            }

            SheetHeading { icon: "subtitles"; text: qsTr("Altyazı") }
            Text {
                visible: subtitleRepeater.count === 0
                text: qsTr("Bu yayında altyazı yok")
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 14
                leftPadding: 4
            }
            Repeater {
                id: subtitleRepeater
                model: tracks.subtitleRows
                TrackRow {
                    required property var modelData
                    width: sheetColumn.width
                    label: modelData.label
                    selected: modelData.selected
                    onTapped: tracks.chooseSubtitle(modelData.trackId)
                }
            }

            SheetHeading { visible: tracks.isVod; icon: "speed"; text: qsTr("Oynatma hızı") }
            Flow {
                visible: tracks.isVod
                width: sheetColumn.width
                spacing: 10
                Repeater {
                    id: speedRepeater
                    model: tracks.speedChips
                    TvFocusable {
                        id: chip
                        required property var modelData
                        width: chipText.implicitWidth + 32
                        height: 38
                        borderRadius: 19
                        onTapped: tracks.chooseSpeed(modelData.rate)
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: chip.modelData.selected ? Theme.accent : Qt.rgba(1, 1, 1, 0.08)
                            border.width: chip.modelData.selected ? 0 : 1
                            border.color: Qt.rgba(1, 1, 1, 0.12)
                        }
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: chip.modelData.label
                            textFormat: Text.PlainText
                            color: "#FFFFFF"
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: chip.modelData.selected ? Font.Bold : Font.Medium
                        }
                    }
                }
            }
            Item { visible: !tracks.isVod; width: 1; height: 12 }
        }
    }

    component SheetHeading: Row {
        property string icon
        property string text
        spacing: 10
        topPadding: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.icon
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 20
            color: Theme.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.text
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Bold
        }
    }

    component TrackRow: TvFocusable {
        id: row
        property string label
        property bool selected
        // The width comes from the sheet; the content would only measure itself against it.
        implicitWidth: 200
        implicitHeight: 48
        height: 48
        borderRadius: 12
        focusScale: 1.02
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: row.selected ? Theme.accentSoft : (row.focusShown || row.hovered ? Qt.rgba(1, 1, 1, 0.07) : "transparent")
        }
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: check.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.selected ? Theme.accent : Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: row.selected ? Font.Bold : Font.Medium
        }
        Text {
            id: check
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: row.selected
            text: "check"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: Theme.accent
        }
    }
}
