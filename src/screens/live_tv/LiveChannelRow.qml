import QtQuick
import Zenvio

// One channel of a live TV list: its position, logo, name, favourite heart and catch-up mark.
// The channel now playing is tinted in the accent colour with an equaliser at the end. OK or a
// click plays it with the list as zap list; a long press toggles the favourite.
TvFocusable {
    id: row

    required property int index
    required property string channelId
    required property string displayName
    required property string logoUrl
    required property bool isFavorite
    required property bool hasCatchup
    required property string epgChannelId
    property var list: null
    property LiveTvScreenState screenState: null

    readonly property bool playing: channelId !== "" && channelId === (AppState.nowPlayingProvider.id || "")
    // The programme on air and the next one, from the guide's memory (re-read when it changes).
    readonly property var programme: {
        const epg = AppState.epgServiceProvider
        void epg.revision
        return epg.nowNext(row.epgChannelId !== "" ? row.epgChannelId : row.channelId)
    }
    readonly property bool hasProgramme: programme.title !== undefined

    objectName: "channelRow" + index
    height: 60
    borderRadius: 12
    focusScale: 1.02
    longPressOnHold: true
    onTapped: screenState.play(list, index)
    onLongPressed: screenState.toggleFavorite(list, index)
    // In a list the focused row is the list's current one, so that the list's own key handling
    // (at its ends) and a new layout start from the row the user is on.
    onActiveFocusChanged: if (activeFocus && ListView.view)
        ListView.view.currentIndex = index

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: row.playing ? Qt.rgba(0.945, 0.059, 0.29, 0.16)
                           : (row.focusShown || row.hovered ? "#262626" : "#181818")
        border.width: 1
        border.color: row.playing ? Qt.rgba(0.945, 0.059, 0.29, 0.45) : Qt.rgba(1, 1, 1, 0.045)

        Text {
            id: number
            objectName: "rowNumber"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 58
            horizontalAlignment: Text.AlignHCenter
            text: row.index + 1
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: row.playing ? Theme.accent : Theme.textSecondary
        }
        Rectangle {
            id: logoBox
            anchors.left: number.right
            anchors.verticalCenter: parent.verticalCenter
            width: 56
            height: 40
            radius: 8
            color: "#0E0E0E"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.05)
            NetImage {
                anchors.fill: parent
                anchors.margins: 4
                contain: true
                source: row.logoUrl
                placeholderIcon: "tv"
                placeholderColor: "transparent"
                placeholderIconSize: 20
            }
        }
        Row {
            id: nameRow
            anchors.left: logoBox.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            // Room for the equaliser while the channel plays.
            anchors.rightMargin: row.playing ? trailing.anchors.rightMargin + trailing.width + 12 : 30
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: row.hasProgramme ? -10 : 0
            spacing: 8
            Text {
                id: name
                objectName: "rowName"
                anchors.verticalCenter: parent.verticalCenter
                // The natural width comes from a separate measurement: an elided Text's own
                // implicitWidth follows its width, which made this a binding loop.
                width: Math.min(Math.ceil(nameMetrics.advanceWidth) + 1,
                                parent.width - (heart.visible ? 26 : 0) - (catchup.visible ? 26 : 0))
                text: row.displayName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: row.playing ? Font.Bold : Font.Medium
                color: row.playing ? Theme.accent : Theme.textPrimary
                TextMetrics {
                    id: nameMetrics
                    text: row.displayName
                    font: name.font
                }
            }
            Text {
                id: heart
                objectName: "rowHeart"
                visible: row.isFavorite
                anchors.verticalCenter: parent.verticalCenter
                text: "favorite"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 16
                color: Theme.accent
            }
            Text {
                id: catchup
                objectName: "rowCatchup"
                visible: row.hasCatchup
                anchors.verticalCenter: parent.verticalCenter
                text: "history"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 16
                color: Theme.textSecondary
            }
        }
        // Now and next, with how far the programme on air has run.
        Item {
            objectName: "rowProgramme"
            visible: row.hasProgramme
            anchors.left: nameRow.left
            anchors.right: nameRow.right
            anchors.top: nameRow.bottom
            anchors.topMargin: 3
            height: 18
            Text {
                id: nowTitle
                objectName: "rowNowTitle"
                width: Math.min(implicitWidth, parent.width * 0.55)
                text: row.hasProgramme ? row.programme.title : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.textSecondary
            }
            Text {
                anchors.left: nowTitle.right
                anchors.leftMargin: 10
                anchors.right: parent.right
                visible: row.hasProgramme && row.programme.next !== undefined
                text: visible ? qsTr("Sonra") + ": " + row.programme.next : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 11
                color: Qt.rgba(1, 1, 1, 0.38)
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: nowTitle.width
                height: 2
                radius: 1
                color: Qt.rgba(1, 1, 1, 0.12)
                Rectangle {
                    objectName: "rowProgress"
                    width: parent.width * Math.max(0, Math.min(1, row.hasProgramme ? row.programme.progress : 0))
                    height: parent.height
                    radius: 1
                    color: Theme.accent
                }
            }
        }
        Text {
            id: trailing
            objectName: "rowEqualizer"
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            visible: row.playing
            // A fixed box: a width that follows the visibility asks for the icon's implicit width
            // in the middle of the binding the first time a channel plays (a binding loop).
            width: 22
            horizontalAlignment: Text.AlignHCenter
            text: "equalizer"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: Theme.accent
        }
    }
}
