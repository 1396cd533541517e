import QtQuick
import Zenvio

// The featured titles, one page each, swiped sideways. It moves on by itself every 8 seconds
// unless the focus is inside it, and starts afresh (first page, new timer) when the set of
// picks changes.
FocusScope {
    id: carousel

    property var model: null
    // The picks' ids joined: a new set of picks is a new key.
    property string key: ""
    property var heroOf: function (row) { return ({}) }
    property bool wide: true
    // Any pick with a plot (narrow windows make room for it).
    property bool anyPlot: false
    // False while the screen is not shown: the timer stops.
    property bool active: true

    readonly property int count: pages.count
    readonly property int currentIndex: pages.currentIndex
    readonly property alias pages: pages
    readonly property bool focusInside: activeFocus

    signal watchRequested(int row)
    signal detailRequested(int row)

    height: wide ? 384 : (anyPlot ? 332 : 256)
    implicitHeight: height + (dots.visible ? dots.height + 10 : 0)

    onKeyChanged: {
        pages.positionViewAtBeginning()
        pages.currentIndex = 0
        advance.restart()
    }

    // Moves by `delta` pages, wrapping; `byButton` also puts the focus on that page's "İzle".
    function go(delta, byButton) {
        if (pages.count === 0)
            return
        const target = ((pages.currentIndex + delta) % pages.count + pages.count) % pages.count
        pages.currentIndex = target
        if (byButton)
            Qt.callLater(() => carousel.focusHero(target))
    }
    // Focuses the "İzle" of page `row` and returns it (null when the page is not made).
    function focusHero(row) {
        const page = pages.itemAtIndex(row)
        return page ? page.focusWatch() : null
    }
    function focusFirst() {
        return focusHero(pages.currentIndex < 0 ? 0 : pages.currentIndex)
    }

    Timer {
        id: advance
        interval: 8000
        repeat: true
        running: carousel.active && carousel.visible && !carousel.focusInside && pages.count > 1
        onTriggered: carousel.go(1, false)
    }

    ListView {
        id: pages
        objectName: "featuredPages"
        width: parent.width
        height: carousel.height
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: width
        highlightMoveDuration: 520
        highlightMoveVelocity: -1
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // Pages are made as they slide in: the first frame builds only the one it shows.
        cacheBuffer: 0
        model: carousel.model
        // Swiping ends with a page changed: the timer counts from there.
        onMovementEnded: advance.restart()

        delegate: FeaturedHero {
            required property int index
            width: pages.width
            height: pages.height
            // Only the page on screen takes the focus: the arrow keys never land off screen.
            enabled: index === pages.currentIndex
            wide: carousel.wide
            arrows: carousel.wide && pages.count > 1
            facts: (carousel.key, carousel.heroOf(index))
            onWatchRequested: carousel.watchRequested(index)
            onDetailRequested: carousel.detailRequested(index)
            onPreviousRequested: carousel.go(-1, true)
            onNextRequested: carousel.go(1, true)
        }
    }

    Row {
        id: dots
        objectName: "featuredDots"
        visible: pages.count > 1
        anchors.top: pages.bottom
        anchors.topMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        height: 8
        spacing: 6
        Repeater {
            model: pages.count
            Rectangle {
                required property int index
                readonly property bool current: index === pages.currentIndex
                width: current ? 22 : 8
                height: 8
                radius: 4
                color: current ? Theme.accent : "#4A4A4A"
                Behavior on width { NumberAnimation { duration: 200 } }
            }
        }
    }
}
