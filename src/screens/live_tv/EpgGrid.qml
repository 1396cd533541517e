import QtQuick
import Zenvio

// The programme guide as a time grid: a 24-hour timeline with half-hour ticks and a line at
// the current time over a fixed channel column and one row per live channel. The timeline
// follows the grid's horizontal scroll and the channel column its vertical scroll.
FocusScope {
    id: guide

    property var channels: AppState.filteredChannelsProvider
    readonly property string nowPlayingId: AppState.nowPlayingProvider.id || ""
    readonly property alias gridState: gridState
    readonly property alias grid: grid
    readonly property alias channelColumn: column
    readonly property alias timeline: timeline

    EpgGridState { id: gridState }

    // The time the arrow keys hold while they move between channels (a canvas position): set by
    // focusing a programme or moving along a row, kept by Up and Down, so passing a long
    // programme does not drift the column.
    property real focusX: -1

    // Up/Down from a programme of row `from`: the programme of the next row at the held time.
    // False at the first or last row or on a row without programmes (the arrow then moves on
    // spatially, to the footer or the channel column).
    function moveVertically(from, step) {
        const target = from + step
        if (target < 0 || target >= grid.count)
            return false
        let next = grid.itemAtIndex(target)
        if (!next) {
            grid.positionViewAtIndex(target, ListView.Contain)
            next = grid.itemAtIndex(target)
        }
        const cell = next ? next.cellAt(guide.focusX) : null
        if (!cell)
            return false
        cell.moveFocusKeepingTime()
        return true
    }

    // Entered from outside (the toolbar above, the footer below), the focus lands on the row's
    // programme on air rather than on whichever programme lies nearest the key's origin.
    function focusEntryFor(candidate) {
        const row = candidate ? candidate.parent : null
        return row && typeof row.cellAt === "function" ? row.cellAt(gridState.nowX) : null
    }

    function scrollToNow() {
        scrollAnimation.to = Math.min(gridState.scrollToNowTarget(), Math.max(0, grid.contentWidth - grid.width))
        scrollAnimation.restart()
    }

    // Once the first frame is up the grid glides to the current time.
    Component.onCompleted: Qt.callLater(guide.scrollToNow)

    NumberAnimation {
        id: scrollAnimation
        target: grid
        property: "contentX"
        duration: 600
        easing.type: Easing.OutCubic
    }

    // --- header: "KANALLAR" over the channel column, the timeline beside it ---
    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: gridState.headerHeight

        Text {
            width: gridState.channelColumnWidth
            height: parent.height
            leftPadding: 16
            verticalAlignment: Text.AlignVCenter
            text: qsTr("Kanallar").toLocaleUpperCase(Qt.locale(AppState.localeProvider ? AppState.localeProvider.lang : "tr"))
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 1.6
            color: Theme.textSecondary
        }

        Flickable {
            id: timeline
            objectName: "epgTimeline"
            x: gridState.channelColumnWidth
            width: parent.width - x
            height: parent.height
            clip: true
            interactive: false
            contentWidth: gridState.canvasWidth
            contentHeight: height
            contentX: grid.contentX

            Item {
                id: canvas
                width: gridState.canvasWidth
                height: timeline.height

                Repeater {
                    model: gridState.ticks
                    Item {
                        required property var modelData
                        x: modelData.x
                        height: canvas.height
                        Rectangle {
                            width: 0.5
                            height: parent.height
                            color: "#2C2C2C"
                        }
                        Text {
                            objectName: "tick_" + parent.modelData.label
                            x: 4
                            y: 10
                            text: parent.modelData.label
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 10
                            color: Theme.textSecondary
                        }
                    }
                }
                Rectangle {
                    objectName: "epgNowLine"
                    x: gridState.nowX - 1
                    width: 2
                    height: parent.height
                    color: Theme.accent
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.divider
        }
    }

    // --- body: the channel column and the grid of rows ---
    ListView {
        id: column
        objectName: "epgChannelColumn"
        anchors.left: parent.left
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: gridState.channelColumnWidth
        clip: true
        interactive: false
        model: guide.channels
        cacheBuffer: 256
        // Follows the grid; a focus move inside the column leads the grid instead.
        onContentYChanged: if (!grid.moving && Math.abs(grid.contentY - contentY) > 0.5) grid.contentY = contentY

        delegate: TvFocusable {
            id: cell
            required property int index
            required property string channelId
            required property string displayName
            required property string logoUrl
            readonly property bool playing: cell.channelId === guide.nowPlayingId
            objectName: "epgChannel" + index
            width: gridState.channelColumnWidth
            height: gridState.rowHeight
            borderRadius: 8
            focusScale: 1.0
            onTapped: gridState.activate(guide.channels, cell.index)
            // Into the row at the programme on air now (else the nearest one).
            Keys.onRightPressed: (event) => {
                const row = grid.itemAtIndex(cell.index)
                const target = row ? row.cellAt(gridState.nowX) : null
                if (target)
                    target.forceActiveFocus(Qt.TabFocusReason)
                else
                    event.accepted = false
            }

            Rectangle {
                anchors.fill: parent
                color: cell.playing ? Qt.rgba(0.945, 0.059, 0.29, 0.15)
                                    : (cell.focusShown || cell.hovered ? Theme.cardHover : Theme.surface)
                Rectangle {
                    visible: cell.playing
                    width: 3
                    height: parent.height
                    color: Theme.accent
                }
                NetImage {
                    id: cellLogo
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    radius: 8
                    contain: true
                    source: cell.logoUrl
                    placeholderIcon: "tv"
                    placeholderColor: "#222222"
                }
                Text {
                    anchors.left: cellLogo.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: cell.displayName
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: cell.playing ? Font.DemiBold : Font.Normal
                    color: cell.playing ? Theme.accent : Theme.textPrimary
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.divider
                }
            }
        }
    }
    Rectangle {
        anchors.left: column.right
        anchors.top: header.top
        anchors.bottom: footer.top
        width: 1
        color: Theme.divider
    }

    ListView {
        id: grid
        objectName: "epgGrid"
        anchors.left: column.right
        anchors.leftMargin: 1
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: footer.top
        clip: true
        model: guide.channels
        cacheBuffer: 256
        contentWidth: gridState.canvasWidth
        flickableDirection: Flickable.HorizontalAndVerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        onContentYChanged: if (Math.abs(column.contentY - contentY) > 0.5) column.contentY = contentY

        // Half-hour lines and the current time across the rows.
        Item {
            parent: grid.contentItem
            width: gridState.canvasWidth
            height: Math.max(grid.contentHeight, grid.height)
            y: grid.contentY
            z: -1
            Repeater {
                model: gridState.ticks
                Rectangle {
                    required property var modelData
                    x: modelData.x
                    width: 0.5
                    height: grid.height
                    color: "#1E1E1E"
                }
            }
        }

        delegate: Item {
            id: row
            required property int index
            required property string channelId
            required property string epgChannelId
            width: gridState.canvasWidth
            height: gridState.rowHeight
            required property bool hasCatchup
            readonly property var programmes: {
                void AppState.epgServiceProvider.revision
                return gridState.programmes(row.epgChannelId !== "" ? row.epgChannelId : row.channelId)
            }

            // The programme at canvas position x, else the nearest one; null on an empty row.
            function cellAt(x) {
                let best = null
                let bestDistance = Infinity
                for (let i = 0; i < cells.count; ++i) {
                    const c = cells.itemAt(i)
                    if (!c)
                        continue
                    const from = c.modelData.x
                    const to = from + c.modelData.width
                    const distance = x < from ? from - x : (x >= to ? x - to + 1 : 0)
                    if (distance < bestDistance) {
                        best = c
                        bestDistance = distance
                    }
                }
                return best
            }

            Repeater {
                id: cells
                model: row.programmes
                TvFocusable {
                    id: cellItem
                    required property var modelData
                    required property int index
                    readonly property bool archive: modelData.past && row.hasCatchup
                    property bool keepTime: false

                    function moveFocusKeepingTime() {
                        keepTime = true
                        forceActiveFocus(Qt.TabFocusReason)
                        keepTime = false
                    }
                    // A programme focused by other means holds its start, or the grid's left edge
                    // when it began earlier.
                    onActiveFocusChanged: if (activeFocus && !keepTime)
                                              guide.focusX = Math.max(modelData.x, Math.min(guide.grid.contentX, modelData.x + modelData.width - 1))
                    // Along the row; left of its first programme is the row's channel, right of its
                    // last the focus stays (nothing of another row lies that way).
                    Keys.onLeftPressed: {
                        const previous = cells.itemAt(index - 1) || column.itemAtIndex(row.index)
                        if (previous)
                            previous.forceActiveFocus(Qt.TabFocusReason)
                    }
                    Keys.onRightPressed: {
                        const next = cells.itemAt(index + 1)
                        if (next)
                            next.forceActiveFocus(Qt.TabFocusReason)
                    }
                    Keys.onUpPressed: (event) => { event.accepted = guide.moveVertically(row.index, -1) }
                    Keys.onDownPressed: (event) => { event.accepted = guide.moveVertically(row.index, 1) }
                    objectName: "epgCell_" + row.index + "_" + index
                    x: modelData.x + 1
                    y: 6
                    width: Math.max(0, modelData.width - 2)
                    height: row.height - 12
                    borderRadius: 8
                    focusScale: 1.0
                    onTapped: gridState.activateProgramme(guide.channels, row.index, modelData.start)
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: cellItem.focusShown || cellItem.hovered ? Theme.cardHover
                                                                       : (cellItem.modelData.onAir ? "#2A1A20" : Theme.card)
                        border.width: cellItem.modelData.onAir ? 1 : 1
                        border.color: cellItem.modelData.onAir ? Qt.rgba(0.945, 0.059, 0.29, 0.45) : Qt.rgba(1, 1, 1, 0.05)
                        opacity: cellItem.modelData.past && !cellItem.archive ? 0.55 : 1
                        clip: true
                        Column {
                            anchors.fill: parent
                            anchors.margins: 8
                            // A programme that began left of the view keeps its title in view.
                            anchors.leftMargin: 8 + Math.max(0, Math.min(guide.grid.contentX - cellItem.x,
                                                                         cellItem.width - 80))
                            anchors.rightMargin: cellItem.archive ? 26 : 8
                            Text {
                                objectName: "epgCellTitle"
                                width: parent.width
                                text: cellItem.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: Theme.textPrimary
                            }
                            Text {
                                width: parent.width
                                text: cellItem.modelData.time
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: 10
                                color: Theme.textSecondary
                            }
                        }
                        // A past programme the channel keeps in its archive: OK plays it from its start.
                        Text {
                            objectName: "epgCellArchive"
                            visible: cellItem.archive
                            anchors.right: parent.right
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            text: "history"
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 16
                            color: Theme.accent
                            Accessible.name: qsTr("Arşivden izle")
                        }
                    }
                }
            }
            // A channel the guide has nothing for says so in view, wherever the grid is scrolled.
            Text {
                objectName: "epgRowEmpty"
                visible: row.programmes.length === 0
                x: guide.grid.contentX + 16
                width: guide.grid.width - 32
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Program bilgisi yok")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.textSecondary
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.divider
            }
        }

        Rectangle {
            parent: grid.contentItem
            objectName: "epgBodyNowLine"
            x: gridState.nowX - 1
            y: grid.contentY
            width: 2
            height: grid.height
            color: Theme.accent
            opacity: 0.55
            z: 2
        }
    }

    // --- footer: "Şimdi" ---
    Item {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 56

        TvFocusable {
            id: nowButton
            objectName: "epgNowButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: nowRow.implicitWidth + 28
            height: 38
            borderRadius: 19
            focusScale: 1.05
            onTapped: guide.scrollToNow()
            Rectangle {
                anchors.fill: parent
                radius: 19
                color: Theme.accent
                Row {
                    id: nowRow
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "schedule"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 18
                        color: "#FFFFFF"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Şimdi")
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: "#FFFFFF"
                    }
                }
            }
        }
    }
}
