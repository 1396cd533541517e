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
            readonly property string guideId: row.epgChannelId !== "" ? row.epgChannelId : row.channelId
            // The revision of the guide this row drew: a new revision rebuilds only the rows
            // whose own programmes changed (a rebuild makes every cell anew).
            property int drawn: AppState.epgServiceProvider.changeOf(row.guideId)
            readonly property int revision: AppState.epgServiceProvider.revision
            onRevisionChanged: {
                const change = AppState.epgServiceProvider.changeOf(row.guideId)
                if (change !== row.drawn)
                    row.drawn = change
            }
            readonly property var programmes: {
                void row.drawn
                return gridState.programmes(row.guideId)
            }
            // Cells are made from the left up to a screen beyond the right edge of the view (and
            // one more), and more as the view moves right; never fewer while the row lives, so a
            // focused cell stays. A row that scrolls into view costs a screenful of cells, not
            // the whole day's.
            property int cellCount: 0
            function grow() {
                const list = row.programmes
                const edge = guide.grid.contentX + 2 * guide.grid.width
                let n = 0
                while (n < list.length && list[n].x < edge)
                    ++n
                n = Math.min(list.length, n + 1)
                if (n > row.cellCount)
                    row.cellCount = n
            }
            // New programmes: the cells there are show them (no cell is made anew), those past the
            // new end go.
            onProgrammesChanged: {
                row.cellCount = Math.min(row.cellCount, row.programmes.length)
                row.grow()
            }
            Component.onCompleted: row.grow()
            Connections {
                target: guide.grid
                function onContentXChanged() { row.grow() }
                function onWidthChanged() { row.grow() }
            }

            // The programme at canvas position x, else the nearest one; null on an empty row.
            function cellAt(x) {
                let best = null
                let bestDistance = Infinity
                for (let i = 0; i < cells.count; ++i) {
                    const c = cells.itemAt(i)
                    if (!c)
                        continue
                    const from = c.programme.x
                    const to = from + c.programme.width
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
                model: row.cellCount
                // A cell is a light focus target of its own rather than a TvFocusable: a row holds
                // some twenty of them and a scroll makes a row a frame, so every object and binding
                // counts. It keeps the ring, OK and the spatial arrows; the row's pointer area
                // serves its clicks and hover.
                Rectangle {
                    id: cellItem
                    required property int index
                    // Placed while a changed list of fewer programmes waits for the count to follow.
                    readonly property var programme: row.programmes[index] ?? ({x: 0, width: 0, title: "", time: "", start: 0, past: false, onAir: false})
                    readonly property bool archive: programme.past && row.hasCatchup
                    readonly property bool focusShown: activeFocus && FocusHighlight.active
                    readonly property bool hovered: pointer.hoveredCell === cellItem
                    property bool keepTime: false
                    activeFocusOnTab: true
                    objectName: "epgCell_" + row.index + "_" + index
                    x: programme.x + 1
                    y: 6
                    z: focusShown || hovered ? 2 : 0
                    width: Math.max(0, programme.width - 2)
                    height: row.height - 12
                    radius: 8
                    clip: true
                    color: focusShown || hovered ? Theme.cardHover : (programme.onAir ? "#2A1A20" : Theme.card)
                    // The focus ring is the cell's own border.
                    border.width: focusShown ? 2.5 : 1
                    border.color: focusShown ? Theme.accent
                                             : (programme.onAir ? Qt.rgba(0.945, 0.059, 0.29, 0.45) : Qt.rgba(1, 1, 1, 0.05))
                    opacity: programme.past && !archive && !focusShown ? 0.55 : 1
                    // A programme that began left of the view keeps its title in view.
                    readonly property real textLeft: 8 + Math.max(0, Math.min(guide.grid.contentX - x, width - 80))
                    readonly property real textWidth: width - textLeft - (archive ? 26 : 8)

                    function moveFocusKeepingTime() {
                        keepTime = true
                        forceActiveFocus(Qt.TabFocusReason)
                        keepTime = false
                    }
                    function activate() {
                        gridState.activateProgramme(guide.channels, row.index, programme.start)
                    }
                    // Scrolled into view once the layout has settled.
                    function reveal() {
                        if (cellItem.activeFocus)
                            FocusTraversal.ensureVisible(cellItem)
                    }
                    // A programme focused by other means holds its start, or the grid's left edge
                    // when it began earlier.
                    onActiveFocusChanged: if (activeFocus) {
                        if (!keepTime)
                            guide.focusX = Math.max(programme.x, Math.min(guide.grid.contentX, programme.x + programme.width - 1))
                        Qt.callLater(cellItem.reveal)
                    }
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
                    Keys.onPressed: (event) => {
                        if (TvKeys.isActivate(event.key)) {
                            event.accepted = true
                            if (!event.isAutoRepeat)
                                cellItem.activate()
                        } else if (TvKeys.isArrow(event.key)) {
                            event.accepted = FocusTraversal.move(cellItem, event.key)
                        }
                    }

                    Text {
                        objectName: "epgCellTitle"
                        x: cellItem.textLeft
                        y: 8
                        width: cellItem.textWidth
                        text: cellItem.programme.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                    Text {
                        x: cellItem.textLeft
                        y: 26
                        width: cellItem.textWidth
                        text: cellItem.programme.time
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: 10
                        color: Theme.textSecondary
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
            // Clicks and hover of the row's cells: one area for the row rather than one a cell.
            MouseArea {
                id: pointer
                property Item hoveredCell: null
                anchors.fill: parent
                z: 3
                hoverEnabled: true
                cursorShape: hoveredCell ? Qt.PointingHandCursor : Qt.ArrowCursor
                function cellUnder(px, py) {
                    for (let i = 0; i < cells.count; ++i) {
                        const c = cells.itemAt(i)
                        if (c && px >= c.x && px < c.x + c.width && py >= c.y && py < c.y + c.height)
                            return c
                    }
                    return null
                }
                onPositionChanged: (mouse) => { hoveredCell = cellUnder(mouse.x, mouse.y) }
                onExited: hoveredCell = null
                onClicked: (mouse) => {
                    const c = cellUnder(mouse.x, mouse.y)
                    if (c) {
                        c.forceActiveFocus(Qt.MouseFocusReason)
                        c.activate()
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
