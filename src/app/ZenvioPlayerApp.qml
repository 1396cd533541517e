import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// The root of the interface: the dark theme, the named routes and the keys that work on every
// page.
ApplicationWindow {
    id: app
    title: "ZenvioPlayer"
    width: 1280
    height: 800
    color: Theme.background
    font.family: Theme.fontFamily

    readonly property var routes: ({
        "/": shellPage,
        "/setup": setupPage,
        "/welcome": welcomePage,
        "/search": searchPage,
        "/person": personPage,
        "/playlists": playlistsPage,
        "/vpn": vpnPage,
        "/tvlink": tvLinkPage,
        "/notifications": notificationsPage,
        "/player": playerPage
    })

    // The page of a route; unknown names lead to the shell.
    function pageFor(route) {
        return routes[route] || shellPage
    }
    // properties: the page's arguments ("/person" takes { name, role }).
    function push(route, properties) {
        navigator.push(pageFor(route), properties || {})
    }
    // Opens the full-window player: channel is a channel map (channel_qml::toMap, or a
    // row of a channel list model); options may give isVod, zapList (a list of channel maps or a
    // channel list model) and queue (the episodes of a series, in order).
    function openPlayer(channel, options) {
        const o = options || {}
        navigator.push(playerPage, { channel: channel, isVod: o.isVod, zapList: o.zapList, queue: o.queue })
    }
    // Replaces the whole navigation stack with one page.
    function replaceAll(route) {
        navigator.replace(null, pageFor(route))
    }

    FocusScope {
        id: pages
        anchors.fill: parent
        focus: true

        StackView {
            id: navigator
            objectName: "navigator"
            anchors.fill: parent
            focus: true
            initialItem: shellPage

            pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
            pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
            popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
            popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
            replaceEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
            replaceExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }

            // A page that gains the screen and holds no focus yet starts at its first control.
            onCurrentItemChanged: Qt.callLater(() => {
                const page = navigator.currentItem
                if (page && !FocusTraversal.contains(page, app.activeFocusItem))
                    FocusTraversal.focusFirst(page, 0)
            })
        }

        // Arrow keys that no control used move the focus across the page; back leaves a page.
        Keys.onPressed: (event) => {
            if (TvKeys.isArrow(event.key)) {
                const from = app.activeFocusItem
                event.accepted = from && from !== pages && from !== navigator && from !== navigator.currentItem
                        ? FocusTraversal.move(from, event.key)
                        : FocusTraversal.focusFirst(navigator.currentItem, 0)
            } else if (TvKeys.isBack(event.key) && navigator.depth > 1) {
                navigator.pop()
                event.accepted = true
            }
        }
    }

    // Catalogue items chosen anywhere open their pages here (player, detail page).
    ContentRoutes { navigator: navigator }

    // The notification bell opens the inbox.
    Connections {
        target: PanelFeed
        function onInboxRequested() { app.push("/notifications") }
    }

    // SnackBar.show(text) from any page.
    SnackBarHost {}

    Component {
        id: shellPage
        MainShell {
            onReplaceRouteRequested: (route) => app.replaceAll(route)
            onOpenPlayerRequested: (channel, isVod, zapList, queue) =>
                app.openPlayer(channel, { isVod: isVod, zapList: zapList, queue: queue })
        }
    }
    Component {
        id: welcomePage
        WelcomeScreen {
            onReplaceRouteRequested: (route) => app.replaceAll(route)
        }
    }
    Component {
        id: setupPage
        SetupScreen {
            onReplaceRouteRequested: (route) => app.replaceAll(route)
            onPushRouteRequested: (route) => app.push(route)
            onCloseRequested: if (navigator.depth > 1) navigator.pop()
        }
    }
    Component {
        id: searchPage
        SearchScreen {
            embedded: false
            onCloseRequested: if (navigator.depth > 1) navigator.pop()
        }
    }
    Component {
        id: personPage
        PersonScreen {
            onCloseRequested: if (navigator.depth > 1) navigator.pop()
        }
    }
    Component {
        id: vpnPage
        VpnScreen {
            onCloseRequested: if (navigator.depth > 1) navigator.pop()
        }
    }
    Component {
        id: tvLinkPage
        TvLinkScreen {
            onCloseRequested: if (navigator.depth > 1) navigator.pop()
            onReplaceRouteRequested: (route) => app.replaceAll(route)
        }
    }
    Component {
        id: playerPage
        PlayerScreen {}
    }
    Component {
        id: notificationsPage
        NotificationsScreen {
            onCloseRequested: if (navigator.depth > 1) navigator.pop()
        }
    }
    Component {
        id: playlistsPage
        PlaylistManagerScreen {
            onReplaceRouteRequested: (route) => app.replaceAll(route)
            onPushRouteRequested: (route) => app.push(route)
            onCloseRequested: if (navigator.depth > 1) navigator.pop()
        }
    }
}
