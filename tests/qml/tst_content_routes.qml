import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Zenvio

// The router over a navigation stack: routes open the pages of the destination table, pages
// ask it for other routes or to close, and the player comes only from the content opener.
Item {
    id: root
    width: 1280
    height: 720

    Component {
        id: base
        Item { objectName: "base" }
    }
    StackView {
        id: navigator
        anchors.fill: parent
        initialItem: base
    }
    ContentRoutes {
        id: routes
        navigator: navigator
    }

    TestCase {
        name: "ContentRoutes"
        when: windowShown

        function cleanup() {
            navigator.replace(null, base, {}, StackView.Immediate)
            compare(navigator.depth, 1)
        }
        function typeOf(item) {
            return String(item).split("_QML")[0]
        }

        function test_routesOpenTheirPages_data() {
            return [
                { tag: "vpn", route: "/vpn", type: "VpnScreen" },
                { tag: "search", route: "/search", type: "SearchScreen" },
                { tag: "person", route: "/person", type: "PersonScreen", properties: { name: "Ece Demir", role: "Oyuncu" } },
            ]
        }
        function test_routesOpenTheirPages(data) {
            const page = routes.push(data.route, data.properties)
            verify(page)
            compare(navigator.currentItem, page)
            compare(typeOf(page), data.type)
            compare(navigator.depth, 2)
            if (data.properties)
                compare(page.name, data.properties.name)
            // Every page of a route asks to close the same way.
            page.closeRequested()
            compare(navigator.depth, 1)
        }

        // The search page is the full-window search, not the shell's section.
        function test_pagePropertiesComeFromTheTable() {
            const page = routes.push("/search")
            compare(page.embedded, false)
        }

        function test_pagesAskForOtherRoutes() {
            const list = routes.push("/playlists")
            compare(typeOf(list), "PlaylistManagerScreen")
            list.pushRouteRequested("/vpn")
            compare(navigator.depth, 3)
            compare(typeOf(navigator.currentItem), "VpnScreen")
            navigator.currentItem.closeRequested()
            compare(navigator.currentItem, list)
            list.replaceRouteRequested("/tvlink")
            compare(navigator.depth, 1)
            compare(typeOf(navigator.currentItem), "TvLinkScreen")
        }

        // The mini player's hand-over goes through the opener; the player pops itself once and
        // its closing is news only.
        function test_fullPlayerOpensThroughTheOpener() {
            routes.push("/vpn")
            ContentOpener.openPlayer({ id: "routes-1", name: "Kanal 1",
                                       streamUrl: "av://lavfi:testsrc=size=320x240:rate=25" },
                                     false, null, null)
            const player = navigator.currentItem
            compare(player.objectName, "playerScreen")
            compare(navigator.depth, 3)
            compare(player.isVod, false)
            compare(player.zapList, null)
            player.close()
            compare(navigator.depth, 2)
            compare(typeOf(navigator.currentItem), "VpnScreen")
        }
    }
}
