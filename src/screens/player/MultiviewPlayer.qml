import QtQuick
import Zenvio

// The multi-view: 2, 4 or 9 live channels at once, each on an engine of its own. A header with
// the count buttons and ×, the grid of slots, and while a slot is being assigned, a strip of all
// live channels under the grid. Leaving it (× or another tab) stops every slot.
FocusScope {
    id: root

    // The number of slots (2, 4 or 9).
    property int count: 4
    // The player service whose slot engines play; the process-wide one when not set.
    property var service: null
    // The channels the strip offers: every live channel.
    property var channels: AppState.filteredChannelsProvider

    readonly property alias multiview: mv
    readonly property size tileSize: mv.tileSize(grid.availableWidth, grid.availableHeight, mv.count)

    MultiviewState {
        id: mv
        count: root.count
        player: root.service
    }

    // Closes the multi-view: the slots stop at once and the tab shows live TV again.
    function close() {
        mv.leave()
        AppState.multiviewProvider = 0
    }

    Rectangle {
        anchors.fill: parent
        color: "#080808"
    }

    // --- header -------------------------------------------------------------------------------
    Rectangle {
        id: header
        objectName: "multiviewHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 44
        color: Theme.surface

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.divider
        }

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "grid_view"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 20
                color: Theme.accent
            }
            Text {
                objectName: "multiviewTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Çoklu Ekran")
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Repeater {
                model: [2, 4, 9]
                TvFocusable {
                    id: countButton
                    required property int modelData
                    readonly property bool current: mv.count === modelData
                    objectName: "countButton" + modelData
                    width: 44
                    height: 28
                    borderRadius: 8
                    focusScale: 1.08
                    onTapped: AppState.multiviewProvider = modelData
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: countButton.current ? Theme.accent
                               : countButton.hovered || countButton.focusShown ? Theme.cardHover : Theme.card
                        border.width: countButton.current ? 0 : 1
                        border.color: Theme.divider
                        Behavior on color { ColorAnimation { duration: Theme.focusDuration } }
                        Text {
                            anchors.centerIn: parent
                            text: countButton.modelData + "x"
                            textFormat: Text.PlainText
                            color: countButton.current ? "#FFFFFF" : Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            font.weight: countButton.current ? Font.Bold : Font.Medium
                        }
                    }
                }
            }

            Item { width: 4; height: 1 }

            TvFocusable {
                id: closeButton
                objectName: "multiviewClose"
                width: 28
                height: 28
                borderRadius: 14
                focusScale: 1.1
                Accessible.name: qsTr("Kapat")
                onTapped: root.close()
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: closeButton.hovered || closeButton.focusShown ? Theme.cardHover : "transparent"
                    Text {
                        anchors.centerIn: parent
                        text: "close"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 20
                        color: Theme.textPrimary
                    }
                }
            }
        }
    }

    // --- grid ---------------------------------------------------------------------------------
    Item {
        id: grid
        objectName: "multiviewGridArea"
        readonly property real availableWidth: width - 16
        readonly property real availableHeight: height - 16
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: strip.top

        Grid {
            id: tiles
            objectName: "multiviewGrid"
            anchors.centerIn: parent
            columns: mv.columns
            spacing: 4

            Repeater {
                id: slotRepeater
                model: mv.count
                delegate: TvFocusable {
                    id: tile
                    required property int index
                    readonly property var channel: mv.slotChannels[index] || ({})
                    readonly property bool assigned: channel.id !== undefined
                    readonly property bool picking: mv.picking === index
                    readonly property var engine: mv.engines.length > index ? mv.engines[index] : null
                    objectName: "slot" + index
                    width: root.tileSize.width
                    height: root.tileSize.height
                    borderRadius: 8
                    focusScale: 1.02
                    onTapped: mv.picking = index

                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: tile.assigned ? "#000000" : (tile.hovered || tile.focusShown ? "#181818" : "#111111")
                        Behavior on color { ColorAnimation { duration: Theme.focusDuration } }
                    }

                    Loader {
                        objectName: "slotVideo"
                        anchors.fill: parent
                        anchors.margins: 1
                        active: tile.assigned && tile.engine !== null
                        sourceComponent: VideoSurface {
                            engine: tile.engine
                            fitMode: VideoSurface.Contain
                        }
                    }

                    // An empty slot: the add icon and its number.
                    Column {
                        anchors.centerIn: parent
                        spacing: 8
                        visible: !tile.assigned
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(52, tile.height * 0.3)
                            height: width
                            radius: width / 2
                            color: tile.picking ? Theme.accentSoft : Qt.rgba(1, 1, 1, 0.05)
                            border.width: 1
                            border.color: tile.picking ? Theme.accent : Qt.rgba(1, 1, 1, 0.12)
                            Text {
                                anchors.centerIn: parent
                                text: "add"
                                textFormat: Text.PlainText
                                font.family: Theme.iconFamily
                                font.pixelSize: parent.width * 0.55
                                color: tile.picking ? Theme.accent : Theme.textSecondary
                            }
                        }
                        Text {
                            objectName: "slotLabel"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: qsTr("Ekran {n}").replace("{n}", tile.index + 1)
                            textFormat: Text.PlainText
                            color: tile.picking ? Theme.textPrimary : Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: tile.height >= 160 ? 14 : 12
                            font.weight: Font.Medium
                        }
                    }

                    // The channel's name, small at the bottom left.
                    Rectangle {
                        visible: tile.assigned
                        anchors.left: parent.left
                        anchors.bottom: parent.bottom
                        anchors.margins: 8
                        width: Math.min(nameText.implicitWidth + 26, parent.width - 16)
                        height: 22
                        radius: 6
                        color: Qt.rgba(0, 0, 0, 0.62)
                        Rectangle {
                            id: nameDot
                            anchors.left: parent.left
                            anchors.leftMargin: 7
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: Theme.accent
                        }
                        Text {
                            id: nameText
                            objectName: "slotName"
                            anchors.left: nameDot.right
                            anchors.leftMargin: 5
                            anchors.right: parent.right
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.channel.displayName || tile.channel.name || ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: "#FFFFFF"
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                        }
                    }

                    // The slot being assigned has the accent edge, the others a thin dark one.
                    Rectangle {
                        objectName: "slotBorder"
                        anchors.fill: parent
                        radius: 8
                        color: "transparent"
                        border.width: tile.picking ? 2 : 1
                        border.color: tile.picking ? Theme.accent : "#262626"
                    }
                }
            }
        }
    }

    // --- channel strip ------------------------------------------------------------------------
    Rectangle {
        id: strip
        objectName: "channelStrip"
        readonly property bool open: mv.picking >= 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: open ? 80 : 0
        visible: height > 0
        clip: true
        color: Theme.surface
        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.divider
        }

        ListView {
            id: channelList
            objectName: "channelStripList"
            anchors.fill: parent
            anchors.topMargin: 9
            anchors.bottomMargin: 8
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            orientation: ListView.Horizontal
            spacing: 8
            // The strip clips; the focus glow may reach past the list's own edges.
            clip: false
            boundsBehavior: Flickable.StopAtBounds
            model: root.channels
            delegate: TvFocusable {
                id: entry
                required property int index
                required property string channelId
                required property string displayName
                required property string logoUrl
                readonly property var slotChannel: mv.picking >= 0 ? (mv.slotChannels[mv.picking] || ({})) : ({})
                readonly property bool inSlot: slotChannel.id === channelId
                objectName: "stripChannel" + index
                width: 100
                height: ListView.view.height
                borderRadius: 8
                focusScale: 1.04
                onTapped: mv.assignChannel(mv.picking, root.channels.get(index))

                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: entry.inSlot ? Theme.accentSoft : (entry.hovered || entry.focusShown ? Theme.cardHover : Theme.card)
                    border.width: entry.inSlot ? 1 : 0
                    border.color: Theme.accent
                }
                Item {
                    id: logoBox
                    anchors.top: parent.top
                    anchors.topMargin: 7
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 84
                    height: 28
                    Image {
                        id: logo
                        anchors.fill: parent
                        source: entry.logoUrl
                        sourceSize.height: 56
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        visible: status === Image.Ready
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: logo.status !== Image.Ready
                        text: "live_tv"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 26
                        color: entry.inSlot ? Theme.accent : Theme.textSecondary
                    }
                }
                Text {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    anchors.bottomMargin: 6
                    horizontalAlignment: Text.AlignHCenter
                    text: entry.displayName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: entry.inSlot ? Theme.accent : Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.weight: entry.inSlot ? Font.Bold : Font.Medium
                }
            }
        }
    }
}
