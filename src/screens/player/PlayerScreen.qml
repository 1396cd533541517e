import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Zenvio

// The full-window player for one channel, movie or episode. Pushed onto the app's StackView
// (app.openPlayer, or StackView.view.push("qrc:/Zenvio/screens/player/PlayerScreen.qml", {...})) with
//   { channel: <channel map>, isVod: <bool or undefined>, zapList: <list or model>, queue: <list> }
// (a channel map as PlayerService.channelToMap gives it, or a channel list model row). It pops
// itself when it closes; closeRequested tells anyone else who shows it.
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
        onListOpened: Qt.callLater(channelList.focusCurrent)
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
    Rectangle {
        id: banner
        readonly property bool shown: st.banner.length > 0
        property string shownText
        x: 28
        y: shown ? 28 : -height - 10
        width: Math.min(460, bannerRow.implicitWidth + 32)
        height: 60
        radius: 14
        color: Qt.rgba(0.06, 0.06, 0.07, 0.88)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on y { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Connections {
            target: st
            function onBannerChanged() { if (st.banner.length > 0) banner.shownText = st.banner }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.margins: 12
            width: 4
            radius: 2
            color: Theme.accent
        }
        Row {
            id: bannerRow
            anchors.left: parent.left
            anchors.leftMargin: 26
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Image {
                id: bannerLogo
                visible: !st.isVod && st.logoUrl.length > 0
                anchors.verticalCenter: parent.verticalCenter
                width: 48
                height: 36
                source: visible ? st.logoUrl : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            TextMetrics {
                id: bannerMetrics
                text: banner.shownText
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(Math.ceil(bannerMetrics.advanceWidth) + 2, 460 - 58 - (bannerLogo.visible ? 60 : 0))
                text: banner.shownText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "#FFFFFF"
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.weight: Font.Bold
            }
        }
    }

    // Resume chip: bottom left.
    Rectangle {
        id: resumeChip
        objectName: "resumeChip"
        readonly property bool shown: st.resumeVisible
        x: 28
        y: parent.height - height - (controls.shown ? 96 : 32) + (shown ? 0 : 24)
        width: resumeRow.implicitWidth + 28
        height: 56
        radius: 16
        color: Qt.rgba(0.07, 0.07, 0.08, 0.92)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        Behavior on y { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
        Row {
            id: resumeRow
            anchors.centerIn: parent
            spacing: 12
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "history"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: st.resumeText
                textFormat: Text.PlainText
                color: "#FFFFFF"
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            PillButton {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Baştan başla")
                filled: false
                onTapped: st.restartFromBeginning()
            }
        }
    }

    // Next episode: bottom right.
    Rectangle {
        id: nextCard
        objectName: "nextCard"
        readonly property bool shown: st.showNext
        width: 300
        height: nextColumn.implicitHeight + 32
        x: parent.width - width - 28 + (shown ? 0 : 60)
        y: parent.height - height - (controls.shown ? 96 : 32)
        radius: 18
        color: Qt.rgba(0.07, 0.07, 0.08, 0.94)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 320 } }
        Behavior on x { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }
        onShownChanged: if (shown) Qt.callLater(() => playNextButton.forceActiveFocus())
        Column {
            id: nextColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8
            Item {
                width: parent.width
                height: nextLabel.implicitHeight
                Text {
                    id: nextLabel
                    text: qsTr("Sonraki bölüm")
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    font.capitalization: Font.AllUppercase
                    font.letterSpacing: 0.8
                }
                PlayerIconButton {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "close"
                    iconSize: 18
                    tip: qsTr("Kapat")
                    onTapped: st.closeNext()
                }
            }
            Text {
                width: parent.width
                text: st.nextTitle
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: "#FFFFFF"
                font.family: Theme.fontFamily
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            PillButton {
                id: playNextButton
                text: qsTr("Şimdi oynat")
                icon: "play_arrow"
                onTapped: st.playNext()
            }
        }
    }

    // The channel list: a translucent panel sliding in from the left.
    Rectangle {
        id: listPanel
        objectName: "channelListPanel"
        width: 340
        height: parent.height
        x: st.listVisible ? 0 : -width - 20
        color: Qt.rgba(0.04, 0.04, 0.05, 0.9)
        visible: x > -width - 20
        enabled: st.listVisible
        Behavior on x { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Qt.rgba(1, 1, 1, 0.08)
        }
        Text {
            id: listTitle
            x: 22
            y: 24
            text: qsTr("Kanallar")
            textFormat: Text.PlainText
            color: "#FFFFFF"
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Bold
        }
        ListView {
            id: channelList
            objectName: "channelList"
            anchors.top: listTitle.bottom
            anchors.topMargin: 14
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            clip: true
            model: st.zapModel
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds

            // The current channel is the fourth row from the top.
            function focusCurrent() {
                const index = Math.max(0, st.zapIndex)
                currentIndex = index
                const offset = Math.max(0, Math.min((index - 3) * 58, contentHeight - height))
                contentY = offset + originY
                forceActiveFocus()
            }
            Keys.onPressed: (event) => {
                if (TvKeys.isActivate(event.key)) {
                    event.accepted = true
                    if (!event.isAutoRepeat)
                        st.chooseFromList(currentIndex)
                } else if (event.key === Qt.Key_Right) {
                    event.accepted = true
                }
            }

            delegate: Item {
                id: rowItem
                required property int index
                required property string displayName
                required property string logoUrl
                readonly property bool current: index === st.zapIndex
                readonly property bool focused: ListView.isCurrentItem && channelList.activeFocus
                width: channelList.width
                height: 58

                Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    anchors.topMargin: 3
                    anchors.bottomMargin: 3
                    radius: 12
                    color: rowItem.current ? Theme.accentSoft
                         : (rowMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.06) : "transparent")
                    border.width: rowItem.focused ? 2 : 0
                    border.color: Theme.accent
                }
                Text {
                    id: number
                    x: 22
                    width: 34
                    anchors.verticalCenter: parent.verticalCenter
                    text: rowItem.index + 1
                    textFormat: Text.PlainText
                    color: rowItem.current ? Theme.accent : Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Item {
                    id: logoBox
                    anchors.left: number.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 34
                    height: 26
                    Image {
                        id: logo
                        anchors.fill: parent
                        source: rowItem.logoUrl
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        sourceSize.height: 52
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: logo.status !== Image.Ready
                        text: "tv"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 22
                        color: Theme.textSecondary
                    }
                }
                Text {
                    anchors.left: logoBox.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: rowItem.current ? 58 : 22
                    anchors.verticalCenter: parent.verticalCenter
                    text: rowItem.displayName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: rowItem.current ? Theme.accent : "#FFFFFF"
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: rowItem.current ? Font.Bold : Font.Medium
                }
                Text {
                    id: eq
                    anchors.right: parent.right
                    anchors.rightMargin: 22
                    anchors.verticalCenter: parent.verticalCenter
                    visible: rowItem.current
                    text: "equalizer"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 22
                    color: Theme.accent
                }
                MouseArea {
                    id: rowMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: st.chooseFromList(rowItem.index)
                }
            }
        }
    }

    // The error overlay, once the service has given up.
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.8)
        visible: st.errorShown
        onVisibleChanged: if (visible) Qt.callLater(() => retryButton.forceActiveFocus())
        MouseArea { anchors.fill: parent }
        Column {
            anchors.centerIn: parent
            width: Math.min(420, parent.width - 48)
            spacing: 14
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 84
                height: 84
                radius: 42
                color: Theme.accentSoft
                Text {
                    anchors.centerIn: parent
                    text: "wifi_off"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 42
                    color: Theme.accent
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Yayın açılamadı")
                textFormat: Text.PlainText
                color: "#FFFFFF"
                font.family: Theme.fontFamily
                font.pixelSize: 22
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Sunucu yanıt vermiyor ya da bu yayın şu an kapalı.")
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            Item { width: 1; height: 6 }
            PillButton {
                id: retryButton
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Tekrar dene")
                icon: "refresh"
                onTapped: st.retry()
            }
        }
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

    component PillButton: TvFocusable {
        id: pill
        property string text
        property string icon
        property bool filled: true
        width: pillRow.implicitWidth + 32
        height: 40
        borderRadius: 20
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: pill.filled ? (pill.hovered ? Theme.accentDeep : Theme.accent)
                               : Qt.rgba(1, 1, 1, pill.focusShown || pill.hovered ? 0.16 : 0.09)
        }
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            Text {
                visible: pill.icon.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: pill.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 20
                color: "#FFFFFF"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.text
                textFormat: Text.PlainText
                color: "#FFFFFF"
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }
    }
}
