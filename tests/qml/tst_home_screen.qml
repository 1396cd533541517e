import QtQuick
import QtTest
import Zenvio

// The home screen's removal dialog, the robot's chat driven by keys alone, the favourites
// hint and the titled page.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: dialogComponent
        Item {
            property alias dialog: dialog
            property alias card: card
            anchors.fill: parent
            TvFocusable { id: card; width: 100; height: 100 }
            RemoveDialog { id: dialog }
        }
    }
    Component {
        id: robotComponent
        RobotScreen { width: root.width; height: root.height }
    }
    Component {
        id: favoritesComponent
        FavoritesScreen { width: root.width; height: root.height }
    }
    Component {
        id: homeComponent
        HomeScreen { width: root.width; height: root.height }
    }
    // The screen beside a navigation column and a button standing for a dialog or an ad.
    Component {
        id: homeWithRailComponent
        Item {
            property alias screen: screen
            property alias first: first
            property alias second: second
            property alias other: other
            anchors.fill: parent
            Column {
                TvFocusable { id: first; objectName: "railFirst"; width: 80; height: 40 }
                TvFocusable { id: second; objectName: "railSecond"; width: 80; height: 40 }
            }
            HomeScreen { id: screen; x: 100; width: root.width - 100; height: root.height }
            TvFocusable { id: other; objectName: "dialogButton"; x: 400; width: 80; height: 40 }
        }
    }
    Component {
        id: posterRowComponent
        ContentRow {
            width: 600
            title: "Son eklenen filmler"
            rowHeight: 210
            model: ListModel {
                ListElement { channelId: "vod_1"; displayName: "Kayıp Liman"; logoUrl: ""; streamType: 1 }
                ListElement { channelId: "vod_2"; displayName: "Sessiz Ada"; logoUrl: ""; streamType: 1 }
            }
            delegate: PosterCard { cardWidth: 130; fitHeight: 210 }
        }
    }
    Component {
        id: pageComponent
        TitledPage { width: root.width; height: root.height }
    }
    Component {
        id: bodyComponent
        Rectangle { objectName: "pageBody"; color: "red" }
    }

    SignalSpy { id: removeSpy; signalName: "removeConfirmed" }
    SignalSpy { id: closeSpy; signalName: "closeRequested" }

    TestCase {
        name: "HomeScreen"
        when: windowShown

        function focused() { return root.Window.activeFocusItem }

        function test_removalDialogCancelChangesNothing_data() {
            return [
                { tag: "Vazgeç by OK", keys: [Qt.Key_Return], removed: false },
                { tag: "Escape", keys: [Qt.Key_Escape], removed: false },
                { tag: "Kaldır", keys: [Qt.Key_Right, Qt.Key_Return], removed: true }
            ]
        }
        function test_removalDialogCancelChangesNothing(data) {
            const host = createTemporaryObject(dialogComponent, root)
            removeSpy.target = host.dialog
            removeSpy.clear()
            host.card.forceActiveFocus()
            host.dialog.openFor("vod_7", "Kayıp Liman", host.card)
            tryVerify(() => host.dialog.opened)
            // "Vazgeç" holds the focus on entry.
            tryCompare(focused(), "objectName", "cancelButton")
            compare(findChild(host.dialog.contentItem, "removeText").text,
                    "\"Kayıp Liman\" İzlemeye devam et listesinden kaldırılacak.")
            for (const key of data.keys)
                keyClick(key)
            tryVerify(() => !host.dialog.visible)
            compare(removeSpy.count, data.removed ? 1 : 0)
            if (data.removed)
                compare(removeSpy.signalArguments[0][0], "vod_7")
            // The focus goes back to the card it came from.
            tryVerify(() => host.card.activeFocus)
        }

        function test_robotChatWithKeysAlone() {
            const screen = createTemporaryObject(robotComponent, root)
            const st = screen.robotState
            tryVerify(() => focused() && focused().objectName === "option0")
            compare(findChild(screen, "openPrompt").text, "Merhaba! Bugün ne izlemek istersin?")
            // "Dizi", then the first chip of every other question, once the chips have come in.
            tryVerify(() => findChild(screen, "option1") && findChild(screen, "optionChips").opacity === 1)
            keyClick(Qt.Key_Right)
            tryVerify(() => focused() && focused().objectName === "option1")
            keyClick(Qt.Key_Return)
            compare(st.step, 1)
            tryVerify(() => focused() && focused().objectName === "option0"
                      && findChild(screen, "openPrompt").text === "Dil tercihin nedir?")
            compare(findChild(screen, "answer0").text, "Dizi")
            verify(findChild(screen, "restartTopChip").visible)
            for (let i = 1; i < 5; ++i) {
                tryVerify(() => focused() && focused().objectName === "option0" && st.step === i)
                keyClick(Qt.Key_Return)
            }
            verify(st.thinking)
            verify(findChild(screen, "thinkingBubble").visible)
            verify(!findChild(screen, "restartTopChip").visible)
            // No catalogue here: nothing found, and the focus on "Yeniden başla".
            tryVerify(() => st.hasResult, 20000)
            tryCompare(findChild(screen, "resultBubble"), "text", "Bu seçimlere uyan içerik bulamadım.")
            tryVerify(() => focused() && focused().objectName === "restartChip")
            keyClick(Qt.Key_Return)
            compare(st.step, 0)
            compare(st.restarts, 1)
            tryVerify(() => focused() && focused().objectName === "option0")
        }

        function test_favouritesWithoutAnyShowTheHint() {
            const screen = createTemporaryObject(favoritesComponent, root)
            verify(findChild(screen, "favoritesEmpty").visible)
            verify(!findChild(screen, "favoritesFlick").visible)
        }

        function test_homeWithoutCatalogueShowsTheLoadingView() {
            const screen = createTemporaryObject(homeComponent, root)
            verify(findChild(screen, "homeLoading").visible)
            verify(!findChild(screen, "homeFlick").visible)
            // The slots stay empty until their pieces are given.
            compare(findChild(screen, "bannerSlot").item, null)
            compare(findChild(screen, "bellSlot").item, null)
        }

        // While the screen loads the focus waits outside it; only a move along the navigation
        // it waits on counts as the user going elsewhere (the rows then leave the focus alone).
        function test_focusMovedWhileLoading_data() {
            return [
                { tag: "along the rail", path: ["first", "second"], moved: true },
                { tag: "a dialog and back", path: ["first", "other", "first"], moved: false },
                { tag: "parked only", path: ["first"], moved: false }
            ]
        }
        function test_focusMovedWhileLoading(data) {
            const host = createTemporaryObject(homeWithRailComponent, root)
            verify(findChild(host.screen, "homeLoading").visible)
            for (const name of data.path) {
                host[name].forceActiveFocus()
                compare(focused(), host[name])
            }
            compare(host.screen.movedAway, data.moved)
            // Nothing on the screen took the focus meanwhile.
            host.screen.placeInitialFocus()
            compare(focused(), host[data.path[data.path.length - 1]])
        }

        // A poster row's cards fit its height and the row clips some way out from them, so the
        // enlarged focused card and its ring show whole, top and bottom.
        function test_rowLeavesRoomAroundItsCards() {
            const row = createTemporaryObject(posterRowComponent, root)
            tryVerify(() => row.list.itemAtIndex(0) !== null)
            const card = row.list.itemAtIndex(0)
            let frame = card.parent
            while (frame && !frame.clip)
                frame = frame.parent
            verify(frame)
            // The poster gives way to the name: the card keeps to the row's height.
            verify(card.height <= row.rowHeight, "card height " + card.height)
            const top = card.mapToItem(frame, 0, 0).y
            verify(top >= 8, "card top " + top)
            verify(frame.height - (top + card.height) >= 8, "room below " + (frame.height - top - card.height))
        }

        function test_titledPageShowsItsScreenAndGoesBack() {
            const page = createTemporaryObject(pageComponent, root, { title: "Favoriler", body: bodyComponent })
            closeSpy.target = page
            closeSpy.clear()
            compare(findChild(page, "pageTitle").text, "Favoriler")
            verify(page.bodyItem && page.bodyItem.objectName === "pageBody")
            findChild(page, "backButton").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(closeSpy.count, 1)
            keyClick(Qt.Key_Escape)
            compare(closeSpy.count, 2)
        }
    }
}
