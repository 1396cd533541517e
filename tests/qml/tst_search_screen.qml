import QtQuick
import QtTest
import Zenvio

Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: searchComponent
        SearchScreen {
            width: root.width
            height: root.height
        }
    }
    Component {
        id: personComponent
        PersonScreen {
            width: root.width
            height: root.height
            name: "Nobody Known"
            role: "Yönetmen"
        }
    }

    TestCase {
        name: "SearchScreen"
        when: windowShown

        function makeScreen(properties) {
            const screen = createTemporaryObject(searchComponent, root, properties || {})
            verify(screen)
            waitForRendering(screen)
            return screen
        }
        function child(item, name) { return findChild(item, name) }
        function focused(item) { return item.Window.activeFocusItem }

        function cleanup() {
            // The filters live in the shared state: every test starts from the defaults.
            const st = makeScreen().searchState
            st.setType(0); st.setSort(0); st.setField(0); st.setYearRow(0); st.clear()
        }

        function test_emptyQueryShowsTheSearchMark() {
            const screen = makeScreen()
            tryVerify(() => child(screen, "searchField").activeFocus)
            verify(child(screen, "idleMark").visible)
            verify(!child(screen, "nothingFound").visible)
            verify(!child(screen, "personCard").visible)
            verify(!child(screen, "backButton").visible)
            compare(child(screen, "searchField").placeholderText, "Kanal, film, dizi ara…")
        }

        function test_pageFormHasATitleBar() {
            const screen = makeScreen({ embedded: false })
            verify(child(screen, "backButton").visible)
        }

        // Chips and menus are reached with the arrows and chosen with OK.
        function test_filterBarWithKeys() {
            const screen = makeScreen()
            tryVerify(() => child(screen, "searchField").activeFocus)
            keyClick(Qt.Key_Down)
            // Down from the wide field lands on the filter bar below it.
            tryVerify(() => focused(screen) && /^(typeChip\d|sortMenu|yearMenu)$/.test(focused(screen).objectName))
            child(screen, "typeChip0").forceActiveFocus()
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            verify(child(screen, "typeChip2").activeFocus)
            keyClick(Qt.Key_Return)
            compare(screen.searchState.type, 2)
            verify(child(screen, "typeChip2").selected)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Return)
            compare(screen.searchState.type, 1)
            // Live TV has no year menu, but the sort menu opens and chooses with keys.
            verify(!child(screen, "yearMenu").visible)
            const sort = child(screen, "sortMenu")
            sort.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => sort.popup.opened)
            tryVerify(() => focused(screen) && focused(screen).objectName === "menuEntry0")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryVerify(() => !sort.popup.opened)
            compare(screen.searchState.sort, 1)
            verify(!child(screen, "idleMark").visible)
            tryVerify(() => sort.activeFocus)

            // The second line: the searched field and its hint.
            keyClick(Qt.Key_Down)
            tryVerify(() => focused(screen) && focused(screen).objectName.startsWith("fieldChip"))
            child(screen, "fieldChip3").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(screen.searchState.field, 3)
            compare(child(screen, "searchField").placeholderText, "Tür yaz (ör. komedi, aksiyon)…")
        }

        function test_shortcutForATypedName() {
            const screen = makeScreen()
            screen.searchState.setField(1)
            child(screen, "searchField").forceActiveFocus()
            keyClick("a"); keyClick("b"); keyClick("c")
            tryVerify(() => screen.searchState.query === "abc", 20000)
            verify(child(screen, "personShortcut").visible)
            verify(!child(screen, "personCard").visible)
            verify(child(screen, "clearButton").visible)
            child(screen, "clearButton").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(screen.searchState.query, "")
            verify(!child(screen, "personShortcut").visible)
        }

        function test_personPageWithoutAnswer() {
            const page = createTemporaryObject(personComponent, root)
            verify(page)
            compare(child(page, "personName").text, "Nobody Known")
            compare(child(page, "facts").text, "Yönetmen")
            verify(!child(page, "bio").visible)
        }
    }
}
