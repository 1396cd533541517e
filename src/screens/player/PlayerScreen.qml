import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Zenvio

// The full-window player for one channel, movie or episode. Pushed onto the app's StackView by
// ContentRoutes when the content opener asks for it (ContentOpener.play…, openPlayer) with
//   { channel: <channel map>, isVod: <bool or undefined>, zapList: <list or model>, queue: <list> }
// (a channel map as channel_qml::toMap gives it, or a channel list model row). It pops
// itself when it closes; closeRequested tells anyone else who shows it. The screen composes its
// parts (PlayerControlsOverlay, PlayerBanner, PlayerResumeChip, PlayerNextCard,
// PlayerChannelPanel, PlayerErrorOverlay, PlayerTracksSheet) and handles the keys.
FocusScope {
    id: screen
    objectName: "playerScreen"

    property var channel
    property var isVod
    property var zapList
    property var queue
    readonly property alias screenState: st

    signal closeRequested()

    function close() {
        const view = screen.StackView.view
        if (view && view.currentItem === screen && view.depth > 1)
            view.pop()
        screen.closeRequested()
    }

    PlayerScreenState {
        id: st
        objectName: "playerScreenState"
        onCloseRequested: screen.close()
        onFullscreenToggleRequested: screen.toggleFullscreen()
        onLeaveFullscreenRequested: screen.leaveFullscreen()
        onFocusRootRequested: screen.forceActiveFocus()
        onFocusPlayRequested: Qt.callLater(() => { if (controls.enabled) controls.playButton.forceActiveFocus() })
        onListOpened: Qt.callLater(channelPanel.focusCurrent)
    }
    readonly property var player: st.player

    Component.onCompleted: {
        st.isVodArgument = screen.isVod === undefined ? null : screen.isVod
        st.zapList = screen.zapList === undefined ? null : screen.zapList
        st.queue = screen.queue === undefined ? null : screen.queue
        st.channel = screen.channel
        st.start()
        Qt.callLater(() => controls.playButton.forceActiveFocus())
    }
    Component.onDestruction: st.leave()
    StackView.onRemoved: st.leave()

    function toggleFullscreen() {
        const w = screen.Window.window
        if (!w)
            return
        if (w.visibility === Window.FullScreen)
            w.showNormal()
        else
            w.showFullScreen()
    }
    function leaveFullscreen() {
        const w = screen.Window.window
        if (w && w.visibility === Window.FullScreen)
            w.showNormal()
    }
    function goBack() {
        // One Back closes one layer: the sheet (still fading out, too) before anything else.
        if (tracksSheet.visible) {
            tracksSheet.close()
            return
        }
        if (st.back())
            screen.close()
    }

    // Play and pause come before whichever control has the focus: Space would otherwise press
    // the focused button. The sheet and the error overlay keep Space for their own buttons.
    Shortcut {
        sequences: ["Space"]
        context: Qt.WindowShortcut
        autoRepeat: false
        enabled: screen.activeFocus && !tracksSheet.visible && !st.errorShown
        onActivated: st.handleKey(Qt.Key_Space, false)
    }
    Shortcut {
        sequences: ["Media Play", "Media Pause", "Toggle Media Play/Pause"]
        context: Qt.WindowShortcut
        autoRepeat: false
        enabled: screen.visible && !st.errorShown
        onActivated: st.handleKey(Qt.Key_MediaTogglePlayPause, false)
    }

    Keys.onPressed: (event) => {
        if (TvKeys.isBack(event.key)) {
            event.accepted = true
            if (!event.isAutoRepeat)
                screen.goBack()
            return
        }
        event.accepted = st.handleKey(event.key, event.isAutoRepeat)
    }

    Rectangle {
        anchors.fill: parent
        color: "#000000"
    }

    VideoSurface {
        id: video
        objectName: "playerVideo"
        anchors.fill: parent
        engine: PlayerService.mainController
        fitMode: st.fit
        subtitlePixelSize: 30
        subtitleBottomMargin: 36
        subtitleSideMargin: 24
    }

    // Pointer: moving shows the controls, a tap toggles them, a double tap seeks by the half of
    // the screen it lands in, a fast vertical swipe zaps.
    MouseArea {
        id: gestures
        anchors.fill: parent
        hoverEnabled: true
        property real pressY: 0
        property real pressTime: 0
        property real lastX: -1
        property real lastY: -1
        property bool swiped: false

        onPositionChanged: (mouse) => {
            // Hover noise without movement (a window gaining the pointer) is no input.
            if (Math.abs(mouse.x - lastX) + Math.abs(mouse.y - lastY) > 2 && !pressed)
                st.showControls()
            lastX = mouse.x
            lastY = mouse.y
        }
        onPressed: (mouse) => {
            pressY = mouse.y
            pressTime = Date.now()
            swiped = false
        }
        onReleased: (mouse) => {
            const dy = mouse.y - pressY
            const dt = Math.max(1, Date.now() - pressTime)
            if (Math.abs(dy) > 40) {
                swiped = true
                st.swipeEnded(dy / dt * 1000)
            }
        }
        onClicked: (mouse) => {
            if (swiped)
                return
            if (st.isVod)
                tapTimer.restart()
            else
                st.tap()
        }
        onDoubleClicked: (mouse) => {
            tapTimer.stop()
            st.doubleTap(mouse.x, width)
        }
        Timer {
            id: tapTimer
            interval: 260
            onTriggered: st.tap()
        }
    }

    BrandLoader {
        anchors.centerIn: parent
        size: 64
        opacity: st.waiting && !st.errorShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }

    // Seek indicator: a dark badge left or right of the centre.
    Rectangle {
        id: seekBadge
        width: 96
        height: 96
        radius: 48
        color: Qt.rgba(0, 0, 0, 0.6)
        x: parent.width / 2 + (st.seekDir < 0 ? -1 : 1) * parent.width * 0.3 - width / 2
        anchors.verticalCenter: parent.verticalCenter
        opacity: st.seekDir !== 0 ? 1 : 0
        scale: st.seekDir !== 0 ? 1 : 0.7
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutBack } }
        property int lastDir: 1
        Connections {
            target: st
            function onSeekDirChanged() { if (st.seekDir !== 0) seekBadge.lastDir = st.seekDir }
        }
        Text {
            anchors.centerIn: parent
            text: seekBadge.lastDir < 0 ? "replay_10" : "forward_10"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 48
            color: "#FFFFFF"
        }
    }

    PlayerControlsOverlay {
        id: controls
        objectName: "playerControls"
        anchors.fill: parent
        screenState: st
        readonly property bool shown: st.controlsVisible && !st.listVisible
        opacity: shown ? 1 : 0
        visible: opacity > 0
        enabled: shown
        Behavior on opacity { NumberAnimation { duration: 220 } }
        onBackClicked: screen.close()
        onTracksClicked: {
            st.tracksOpened()
            tracksSheet.open()
        }
        onFullscreenClicked: screen.toggleFullscreen()
    }

    // Banner: top left, sliding down.
    PlayerBanner {
        objectName: "playerBanner"
        x: 28
        text: st.banner
        logoUrl: st.isVod ? "" : st.logoUrl
    }

    // Resume chip: bottom left.
    PlayerResumeChip {
        objectName: "resumeChip"
        x: 28
        shown: st.resumeVisible
        text: st.resumeText
        bottomMargin: controls.shown ? 96 : 32
        onRestartRequested: st.restartFromBeginning()
    }

    // Next episode: bottom right.
    PlayerNextCard {
        objectName: "nextCard"
        shown: st.showNext
        title: st.nextTitle
        bottomMargin: controls.shown ? 96 : 32
        onPlayRequested: st.playNext()
        onCloseRequested: st.closeNext()
    }

    // The channel list: a translucent panel sliding in from the left.
    PlayerChannelPanel {
        id: channelPanel
        objectName: "channelListPanel"
        open: st.listVisible
        model: st.zapModel
        playingIndex: st.zapIndex
        onChosen: (row) => st.chooseFromList(row)
    }

    // The error overlay, once the service has given up.
    PlayerErrorOverlay {
        objectName: "errorOverlay"
        anchors.fill: parent
        shown: st.errorShown
        onRetryRequested: st.retry()
    }

    PlayerTracksSheet {
        id: tracksSheet
        objectName: "tracksSheet"
        parent: screen
        engine: screen.player
        isVod: st.isVod
        onClosed: {
            st.tracksClosed()
            if (controls.enabled)
                controls.playButton.forceActiveFocus()
            else
                screen.forceActiveFocus()
        }
    }
}
