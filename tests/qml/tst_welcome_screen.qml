import QtQuick
import QtTest
import Zenvio

Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: welcomeComponent
        WelcomeScreen {
            width: 1280
            height: 800
        }
    }

    SignalSpy { id: routeSpy; signalName: "replaceRouteRequested" }

    TestCase {
        id: testCase
        name: "WelcomeScreen"
        when: windowShown

        function makeScreen() {
            const screen = createTemporaryObject(welcomeComponent, root)
            verify(screen)
            routeSpy.clear()
            routeSpy.target = screen
            return screen
        }
        function child(screen, name) { return findChild(screen, name) }

        function test_layout_data() {
            return [
                { tag: "wide", width: 1280, sideBySide: true, maxWidth: 1080 },
                { tag: "just wide", width: 820, sideBySide: true, maxWidth: 1080 },
                { tag: "narrow", width: 819, sideBySide: false, maxWidth: 520 },
                { tag: "small", width: 600, sideBySide: false, maxWidth: 520 }
            ]
        }
        function test_layout(data) {
            const screen = makeScreen()
            screen.width = data.width
            const language = child(screen, "languageBlock")
            const prefs = child(screen, "preferencesBlock")
            const lang = language.mapToItem(screen, 0, 0)
            const pref = prefs.mapToItem(screen, 0, 0)
            if (data.sideBySide) {
                compare(lang.y, pref.y)
                verify(pref.x >= lang.x + language.width + 39)
                compare(language.width, prefs.width)
            } else {
                compare(lang.x, pref.x)
                verify(pref.y >= lang.y + language.height)
            }
            verify(screen.contentWidth <= data.maxWidth)
        }

        // The first focus sits on the language already in use, where its check mark is.
        function test_firstFocusOnTheChosenLanguage_data() {
            return [ { tag: "tr", code: "tr" }, { tag: "de", code: "de" } ]
        }
        function test_firstFocusOnTheChosenLanguage(data) {
            makeScreen().welcomeState.chooseLanguage(data.code)
            const screen = makeScreen()
            compare(screen.welcomeState.language, data.code)
            const card = child(screen, "languageCard_" + data.code)
            tryVerify(() => card.activeFocus)
            verify(findChild(card, "checkMark").visible)
            screen.welcomeState.chooseLanguage("tr")
        }

        function test_chooseLanguageWithKeys() {
            const screen = makeScreen()
            tryVerify(() => child(screen, "languageCard_tr").activeFocus)
            keyClick(Qt.Key_Right)
            verify(child(screen, "languageCard_en").activeFocus)
            keyClick(Qt.Key_Return)
            compare(screen.welcomeState.language, "en")
            verify(child(screen, "languageCard_en").selected)
            verify(findChild(child(screen, "languageCard_en"), "checkMark").visible)
            verify(!child(screen, "languageCard_tr").selected)
            verify(!findChild(child(screen, "languageCard_tr"), "checkMark").visible)

            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Space)
            compare(screen.welcomeState.language, "tr")
            verify(child(screen, "languageCard_tr").selected)
        }

        function test_failedSaveSaysSo() {
            const screen = makeScreen()
            const error = child(screen, "saveError")
            verify(error)
            verify(!error.visible)
            screen.welcomeState.failed("disk full")
            verify(error.visible)
            verify(child(screen, "continueButton").enabled)
        }

        function test_choosingEnglishSwitchesTheTextsAtOnce() {
            const screen = makeScreen()
            const greeting = child(screen, "greeting")
            compare(greeting.text, "Hoş geldin")
            screen.welcomeState.chooseLanguage("en")
            compare(greeting.text, "Welcome")
            screen.welcomeState.chooseLanguage("tr")
            compare(greeting.text, "Hoş geldin")
        }

        function test_preferencesWithKeys_data() {
            return [ { tag: "wide", width: 1280 }, { tag: "narrow", width: 700 } ]
        }
        function test_preferencesWithKeys(data) {
            const screen = makeScreen()
            screen.width = data.width
            const state = screen.welcomeState
            const mini = state.mini
            child(screen, "miniTile").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(state.mini, !mini)
            keyClick(Qt.Key_Down)
            verify(child(screen, "hiddenOption").activeFocus)
            keyClick(Qt.Key_Right)
            verify(child(screen, "visibleOption").activeFocus)
            keyClick(Qt.Key_Return)
            verify(!state.hideAdult)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Return)
            verify(state.hideAdult)
            keyClick(Qt.Key_Down)
            verify(child(screen, "continueButton").activeFocus)
            // Nothing has asked to leave before "Devam".
            compare(routeSpy.count, 0)
        }

        function test_cardsReachThePreferencesOnNarrowWindows() {
            const screen = makeScreen()
            screen.width = 700
            tryVerify(() => child(screen, "languageCard_tr").activeFocus)
            keyClick(Qt.Key_Down)
            verify(child(screen, "languageCard_de").activeFocus)
            keyClick(Qt.Key_Down)
            verify(child(screen, "miniTile").activeFocus)
        }

        function test_continueLeavesForTheSetup() {
            const screen = makeScreen()
            child(screen, "continueButton").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(routeSpy, "count", 1)
            compare(routeSpy.signalArguments[0][0], "/setup")
        }

    }
}
