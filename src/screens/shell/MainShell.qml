import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// The frame of the player: the navigation rail (or the bottom bar on narrow windows), the
// announcement bar and the current main screen.
FocusScope {
    id: shell

    // --- what the shared state feeds in ---
    property string announcement: AppState.announcementProvider
    property bool blocked: AppState.blockedProvider
    property bool miniPlayerShown: AppState.pipModeProvider
    property bool liveCategoryOpen: AppState.liveCategoryProvider !== null && AppState.liveCategoryProvider !== undefined
    // Runs the start after the first frame; tests switch it off to drive the shell alone.
    property bool autoBootstrap: true

    // --- what the shell asks of others ---
    signal replaceRouteRequested(string route)
    signal closeMiniPlayerRequested()
    signal closeLiveCategoryRequested()
    // The mini player was activated: the full player is to open on the running stream.
    signal openPlayerRequested(var channel, bool isVod, var zapList, var queue)

    property alias index: shellState.index
    readonly property alias shellState: shellState
    readonly property bool wide: width >= 720
    readonly property Item currentScreen: content.currentItem
    readonly property alias miniPlayer: miniPlayer

    // Destinations in rail order. Labels are looked up again when the language changes.
    readonly property var destinations: [
        { label: qsTr("Ana Sayfa"), short: qsTr("Ana"), icon: "home", iconSelected: "home", robot: false },
        { label: qsTr("Canlı TV"), short: qsTr("Canlı"), icon: "live_tv", iconSelected: "live_tv", robot: false },
        { label: qsTr("Filmler"), short: qsTr("Filmler"), icon: "movie", iconSelected: "movie", robot: false },
        { label: qsTr("Diziler"), short: qsTr("Diziler"), icon: "video_library", iconSelected: "video_library", robot: false },
        { label: qsTr("Favoriler"), short: qsTr("Favoriler"), icon: "favorite_border", iconSelected: "favorite", robot: false },
        { label: qsTr("Ara"), short: qsTr("Ara"), icon: "search", iconSelected: "search", robot: false },
        { label: qsTr("Ayarlar"), short: qsTr("Ayarlar"), icon: "settings", iconSelected: "settings", robot: false },
        { label: qsTr("AI"), short: qsTr("AI"), icon: "", iconSelected: "", robot: true }
    ]
    readonly property var bottomBarItems: [0, 1, 2, 3, 5, 7].map(i => destinations[i])

    // --- panel notifications ---
    // A popup is on screen; popups are shown one at a time.
    property bool drainingPopups: false
    // A full-window ad covers the shell; popups wait until it is closed.
    readonly property bool launchAdShown: launchAd.ad !== null
    readonly property bool isTopPage: !shell.StackView.view || shell.StackView.status === StackView.Active

    // Shows the waiting popups one after another, each marked read when its dialog closes; only
    // while the shell is the page on top and nothing covers it (nor the blocked page replaces it). Popups that arrive meanwhile
    // wait for the next heartbeat (or the end of the ad).
    function drainPopups() {
        if (drainingPopups || launchAdShown || blocked || PanelFeed.waitingPopups === 0 || !isTopPage)
            return
        drainingPopups = true
        showNextPopup()
    }
    // The control that had the focus when the first popup of a run opened.
    property Item focusBeforePopups: null
    function showNextPopup() {
        const next = PanelFeed.takePopup()
        if (next.id === undefined) {
            drainingPopups = false
            focusAfterPopups()
            return
        }
        if (!popupDialog.opened && !focusBeforePopups) {
            const focused = shell.Window.activeFocusItem
            if (focused && focused.activeFocusOnTab && FocusTraversal.contains(shell, focused))
                focusBeforePopups = focused
        }
        popupDialog.notification = next
        popupDialog.open()
    }

    Connections {
        target: PanelFeed
        function onHeartbeatFinished() { shell.drainPopups() }
    }

    // A banner strip's close button: the strip goes (with the button that had the focus, and
    // before its handler returns), so the shell looks after the focus.
    function closeBanner(id) {
        PanelFeed.closeBanner(id)
        focusContentIfLost()
    }

    NotificationDialog {
        id: popupDialog
        onFinished: {
            PanelFeed.popupClosed(popupDialog.notification.id)
            shell.showNextPopup()
        }
    }

    MainShellState {
        id: shellState
        onReplaceRouteRequested: (route) => shell.replaceRouteRequested(route)
        onBootstrappedChanged: if (bootstrapped) shell.focusContentIfLost()
        onLaunchAdOffered: (ad) => shell.showLaunchAd(ad)
    }

    // The launch ad over everything; closing it gives the content its focus back and lets the
    // waiting popups through.
    function showLaunchAd(ad) {
        if (DeviceInfo.isTv)
            return
        launchAd.ad = ad
    }
    function closeLaunchAd() {
        launchAd.ad = null
        focusContentIfLost()
        drainPopups()
    }

    // The screen of a destination and its initial properties; a fresh instance each time the
    // destination is shown. Later screens take their place here.
    function screenFor(i) {
        if (i === 0)
            return { component: homeScreen, properties: {} }
        if (i === 4)
            return { component: favoritesScreen, properties: {} }
        if (i === 7)
            return { component: robotScreen, properties: {} }
        if (i === 1)
            return { component: liveTvScreen, properties: {} }
        if (i === 5)
            return { component: searchScreen, properties: {} }
        if (i === 2 || i === 3)
            return { component: vodScreen, properties: { contentType: i === 2 ? 1 : 2 } }
        if (i === 6)
            return { component: settingsScreen, properties: {} }
        return { component: placeholderScreen, properties: { destination: i } }
    }
    function showScreen(immediate) {
        const screen = screenFor(shellState.index)
        content.replace(null, screen.component, screen.properties,
                        immediate ? StackView.Immediate : StackView.ReplaceTransition)
    }

    // A back request: true when the shell handled it, false to let it through.
    function handleBack() {
        switch (shellState.backAction(miniPlayerShown, liveCategoryOpen)) {
        case MainShellState.CloseMiniPlayer:
            miniPlayer.closeMiniPlayer()
            closeMiniPlayerRequested()
            return true
        case MainShellState.CloseLiveCategory:
            closeLiveCategoryRequested()
            return true
        case MainShellState.GoHome:
            shellState.index = 0
            return true
        default:
            return false
        }
    }

    // After the next frame: when the focus has left the content, put it back on the first
    // control below the page's header (or on the first control at all).
    function focusContentIfLost() {
        Qt.callLater(() => {
            // A page on top of the shell keeps its focus, and so do the launch ad and the
            // blocked page.
            if (!shell.visible || shell.launchAdShown || shell.blocked)
                return
            const focused = shell.Window.activeFocusItem
            if (focused && FocusTraversal.contains(content, focused))
                return
            if (!FocusTraversal.focusFirst(content, 120)) {
                const nav = shell.wide ? rail : bottomBar
                if (!focused || !FocusTraversal.contains(nav, focused))
                    shell.focusNavigation()
            }
        })
    }

    // After the last popup: back to the control that had the focus when it is still shown;
    // else, as after any overlay, to the content. The dialog hands the focus back to whatever
    // last held it inside the window, which may be a page or list that has no ring (or one
    // that went away meanwhile): that counts as lost.
    function focusAfterPopups() {
        const before = focusBeforePopups
        focusBeforePopups = null
        Qt.callLater(() => {
            if (!shell.visible || shell.launchAdShown || shell.blocked || popupDialog.opened)
                return
            if (before && before.visible && before.enabled && FocusTraversal.contains(shell, before)) {
                before.forceActiveFocus(Qt.PopupFocusReason)
                return
            }
            const focused = shell.Window.activeFocusItem
            if (focused && focused.activeFocusOnTab && FocusTraversal.contains(shell, focused))
                return
            if (!FocusTraversal.focusFirst(content, 120))
                shell.focusNavigation()
        })
    }

    function focusNavigation() {
        if (wide)
            rail.focusSelected()
        else {
            const item = bottomBar.itemAt(shellState.bottomBarSlot)
            if (item)
                item.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    Keys.onPressed: (event) => {
        if (TvKeys.isBack(event.key))
            event.accepted = shell.handleBack()
    }

    Component.onCompleted: if (autoBootstrap) Qt.callLater(shellState.bootstrap)

    onIndexChanged: showScreen(false)
    function iconFor(i) {
        return destinations[i].robot ? "smart_toy" : destinations[i].iconSelected
    }

    // Live TV: back from a channels view closes the category.
    onCloseLiveCategoryRequested: AppState.liveCategoryProvider = null
    Component {
        id: liveTvScreen
        LiveTvScreen {}
    }

    Component {
        id: searchScreen
        SearchScreen { embedded: true }
    }

    Component {
        id: vodScreen
        VodScreen {}
    }

    // Settings opens its pages (VPN, adding a playlist, …) on the stack the shell lives on.
    Component {
        id: settingsScreen
        SettingsScreen {
            navigator: shell.StackView.view
            onReplaceRouteRequested: (route) => shell.replaceRouteRequested(route)
        }
    }

    Component {
        id: homeScreen
        HomeScreen {
            favoritesPage: favoritesScreen
            settingsPage: settingsScreen
            bell: Component { NotificationBell {} }
            banner: Component { AdBanner {} }
            onSectionRequested: (i) => shellState.index = i
            onPageRequested: (title, page) => {
                const navigator = shell.StackView.view
                if (navigator)
                    navigator.push(titledPage, { title: title, body: page })
            }
        }
    }

    Component {
        id: favoritesScreen
        FavoritesScreen {}
    }

    Component {
        id: robotScreen
        RobotScreen {}
    }

    Component {
        id: titledPage
        TitledPage {
            onCloseRequested: if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
        }
    }

    Component {
        id: placeholderScreen
        PlaceholderPage {
            required property int destination
            title: shell.destinations[destination].label
            icon: shell.iconFor(destination)
        }
    }

    Item {
        id: frame
        anchors.fill: parent
        visible: !shell.blocked
        // Hidden controls keep the focus they had, and a screen may hand it on while loading:
        // disabled, none of them takes a key.
        enabled: !shell.blocked

        NavRail {
            id: rail
            objectName: "rail"
            visible: shell.wide
            enabled: visible
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: visible ? implicitWidth : 0
            destinations: shell.destinations
            currentIndex: shellState.index
            onChosen: (i) => shellState.index = i
        }

        Column {
            id: column
            anchors.left: rail.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: bottomBar.top

            AnnouncementBar {
                id: announcementBar
                objectName: "announcementBar"
                width: parent.width
                text: shell.announcement
                open: shell.announcement !== "" && !shellState.announcementClosed
                onCloseRequested: {
                    shellState.closeAnnouncement()
                    shell.focusContentIfLost()
                }
            }

            // One strip per banner notification; closing one marks it read.
            Column {
                id: bannerStrips
                objectName: "bannerStrips"
                width: parent.width
                Repeater {
                    model: PanelFeed.banners
                    NotificationBanner {
                        required property var modelData
                        width: bannerStrips.width
                        notification: modelData
                        onCloseRequested: shell.closeBanner(modelData.id)
                    }
                }
            }

            StackView {
                id: content
                objectName: "content"
                width: parent.width
                height: column.height - announcementBar.height - bannerStrips.height
                clip: true
                Component.onCompleted: shell.showScreen(true)
                replaceEnter: Transition {
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.pageFadeDuration }
                }
                replaceExit: Transition {
                    NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.pageFadeDuration }
                }
            }
        }

        BottomBar {
            id: bottomBar
            objectName: "bottomBar"
            visible: !shell.wide
            enabled: visible
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: visible ? implicitHeight : 0
            items: shell.bottomBarItems
            currentSlot: shellState.bottomBarSlot
            onChosen: (slot) => shellState.index = shellState.destinationForBottomBarSlot(slot)
        }
    }

    // The mini player floats above the tabs and the rail.
    // A screen may keep a strip at its bottom clear of the mini player (`miniPlayerClearance`),
    // or close it while it plays channels of its own (`closesMiniPlayer`: the multi-view).
    readonly property bool screenClosesMiniPlayer: !!(currentScreen && currentScreen.closesMiniPlayer)
    onScreenClosesMiniPlayerChanged: {
        if (screenClosesMiniPlayer && miniPlayerShown) {
            miniPlayer.closeMiniPlayer()
            closeMiniPlayerRequested()
        }
    }

    PipPlayer {
        id: miniPlayer
        objectName: "miniPlayer"
        anchors.fill: parent
        bottomClearance: shell.currentScreen && shell.currentScreen.miniPlayerClearance
                         ? shell.currentScreen.miniPlayerClearance : 0
        visible: !shell.blocked
        enabled: !shell.blocked
        onOpenFullRequested: (channel, isVod, zapList, queue) => shell.openPlayerRequested(channel, isVod, zapList, queue)
    }

    Loader {
        id: launchAd
        objectName: "launchAdSlot"
        property var ad: null
        anchors.fill: parent
        z: 100
        active: ad !== null
        sourceComponent: LaunchAdOverlay {
            ad: launchAd.ad
            // Removed after its own signal has returned.
            onClosed: Qt.callLater(shell.closeLaunchAd)
        }
    }

    BlockedPage {
        id: blockedPage
        objectName: "blockedPage"
        anchors.fill: parent
        visible: shell.blocked
    }

    // While blocked the page holds the focus whenever the shell is on screen (hidden controls
    // would take keys otherwise); unblocked, the content has it again.
    function holdFocusWhileBlocked() {
        Qt.callLater(() => {
            if (!shell.blocked || !shell.visible || !shell.isTopPage)
                return
            if (!blockedPage.activeFocus)
                blockedPage.forceActiveFocus(Qt.OtherFocusReason)
        })
    }
    onBlockedChanged: blocked ? holdFocusWhileBlocked() : focusContentIfLost()
    onIsTopPageChanged: if (isTopPage) holdFocusWhileBlocked()
    onVisibleChanged: if (visible) holdFocusWhileBlocked()
}
