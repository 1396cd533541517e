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

    property alias index: shellState.index
    readonly property alias shellState: shellState
    readonly property bool wide: width >= 720
    readonly property Item currentScreen: content.currentItem
    readonly property alias miniPlayer: miniPlayer

    // The sections in rail order, from the destination table; labels follow the language.
    readonly property var destinations: Destinations.sections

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

    // A fresh instance of the section's screen each time it is shown, with the properties the
    // destination table gives it and the shell's objects it takes (`handOver`).
    function showScreen(immediate) {
        const section = destinations[shellState.index]
        const properties = Object.assign({}, section.properties)
        for (const name of section.handOver)
            properties[name] = shell.handOver(name)
        const screen = content.replace(null, section.screen, properties,
                                       immediate ? StackView.Immediate : StackView.ReplaceTransition)
        wireScreen(screen)
    }
    // What the shell hands a section's screen, by the property's name.
    function handOver(name) {
        switch (name) {
        case "navigator": return shell.StackView.view
        case "favoritesPage": return favoritesPage
        case "settingsPage": return settingsPage
        case "bell": return bellComponent
        case "banner": return bannerComponent
        }
        console.warn("the shell has nothing called", name, "to hand over")
        return null
    }
    // What a section's screen may ask of the shell: another section, a page over the shell,
    // or the whole stack replaced.
    function wireScreen(screen) {
        if (!screen)
            return
        if (screen.sectionRequested)
            screen.sectionRequested.connect((i) => shellState.index = i)
        if (screen.pageRequested)
            screen.pageRequested.connect((title, page) => shell.openTitledPage(title, page))
        if (screen.replaceRouteRequested)
            screen.replaceRouteRequested.connect((route) => shell.replaceRouteRequested(route))
    }
    function openTitledPage(title, page) {
        const navigator = shell.StackView.view
        if (navigator)
            navigator.push(titledPage, { title: title, body: page })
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

    // Live TV: back from a channels view closes the category.
    onCloseLiveCategoryRequested: AppState.liveCategoryProvider = null

    // Home opens favourites and settings as pages of their own where the window is too narrow
    // for the rail; settings opens its pages (VPN, adding a playlist, …) on the stack the shell
    // lives on.
    Component {
        id: favoritesPage
        FavoritesScreen {}
    }
    Component {
        id: settingsPage
        SettingsScreen {
            navigator: shell.StackView.view
            onReplaceRouteRequested: (route) => shell.replaceRouteRequested(route)
        }
    }
    Component {
        id: bellComponent
        NotificationBell {}
    }
    Component {
        id: bannerComponent
        AdBanner {}
    }

    Component {
        id: titledPage
        TitledPage {
            onCloseRequested: if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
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
        // The full player takes the stream over; it opens through the content opener, as every player does.
        onOpenFullRequested: (channel, isVod, zapList, queue) => ContentOpener.openPlayer(channel, isVod, zapList, queue)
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
