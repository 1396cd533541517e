import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// Turns routes and the content opener's requests into pages on the navigation stack. Which
// screen shows a route comes from the destination table (Destinations); this is the one place
// that pushes them, and the only way to the player is a request of the content opener.
QtObject {
    id: routes

    required property StackView navigator

    // properties: the page's arguments ("/person" takes { name, role }); an unknown route opens
    // the shell.
    function push(route, properties) {
        const page = Destinations.pageFor(route)
        return wire(navigator.push(page.url, Object.assign({}, page.properties, properties || {})), page)
    }
    // Replaces the whole navigation stack with one page.
    function replaceAll(route) {
        const page = Destinations.pageFor(route)
        return wire(navigator.replace(null, page.url, page.properties), page)
    }
    // What every page may ask of the stack: another route over it, the whole stack replaced, or
    // to be closed (a page that leaves by itself only says it has gone).
    function wire(item, page) {
        if (!item)
            return item
        if (item.replaceRouteRequested)
            item.replaceRouteRequested.connect((route) => routes.replaceAll(route))
        if (item.pushRouteRequested)
            item.pushRouteRequested.connect((route) => routes.push(route))
        if (item.closeRequested && !page.closesItself)
            item.closeRequested.connect(() => { if (routes.navigator.depth > 1) routes.navigator.pop() })
        return item
    }
    // The page the stack starts with: the shell.
    readonly property string initialPage: Destinations.pageFor("/").url
    function wireInitial() {
        wire(navigator.currentItem, Destinations.pageFor("/"))
    }

    property Connections opener: Connections {
        target: ContentOpener
        // `channel` (a record map) with `zapList` (a list model) as the channels to zap through.
        function onPlayRequested(channel, zapList) {
            routes.push("/player", { channel: channel, zapList: zapList })
        }
        // A detail page plays: `isVod`, and `queue` (the episodes that follow).
        function onVodPlayRequested(channel, queue) {
            routes.push("/player", { channel: channel, isVod: true, queue: queue.length > 0 ? queue : undefined })
        }
        // The player with its arguments as given (the mini player hands its stream over).
        function onPlayerRequested(channel, isVod, zapList, queue) {
            routes.push("/player", { channel: channel, isVod: isVod, zapList: zapList, queue: queue })
        }
        // The detail page of a movie or series: gets `channel`, the whole record.
        function onDetailRequested(channel) {
            routes.push("/detail", { channel: channel })
        }
        // The page of an actor or director: gets `name` and `role` ("Oyuncu" or "Yönetmen").
        function onPersonRequested(name, role) {
            routes.push("/person", { name: name, role: role })
        }
    }
}
