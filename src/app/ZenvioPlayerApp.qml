import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// The root of the interface: the dark theme, the navigation stack and the keys that work on
// every page.
ApplicationWindow {
    id: app
    title: "ZenvioPlayer"
    width: 1280
    height: 800
    color: Theme.background
    font.family: Theme.fontFamily

    // properties: the page's arguments ("/person" takes { name, role }); an unknown route opens
    // the shell. The pages of the routes are listed in the destination table (Destinations).
    function push(route, properties) {
        routes.push(route, properties)
    }
    // Replaces the whole navigation stack with one page.
    function replaceAll(route) {
        routes.replaceAll(route)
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
            initialItem: routes.initialPage
            Component.onCompleted: routes.wireInitial()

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

    // Routes, and catalogue items chosen anywhere, become pages here (player, detail page).
    ContentRoutes {
        id: routes
        navigator: navigator
    }

    // The notification bell opens the inbox.
    Connections {
        target: PanelFeed
        function onInboxRequested() { app.push("/notifications") }
    }

    // SnackBar.show(text) from any page.
    SnackBarHost {}
}
