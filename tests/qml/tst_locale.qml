import QtQuick
import QtTest
import Zenvio

TestCase {
    name: "Locale"
    when: windowShown
    width: 400
    height: 200
    // A test case is not shown by default; the flag's timer follows visibility.
    visible: true

    Text {
        id: home
        text: qsTr("Ana Sayfa")
    }
    Text {
        id: untranslated
        text: qsTr("Böyle bir metin yok")
    }
    LangFlag {
        id: flag
        y: 40
    }

    function cleanup() {
        AppLocale.setLocale("tr")
        flag.visible = true
        flag.code = "tr"
    }

    function test_switchRetranslatesVisibleText_data() {
        return [
            { tag: "en", code: "en", expected: "Home" },
            { tag: "de", code: "de", expected: "Startseite" },
            { tag: "fr", code: "fr", expected: "Accueil" },
        ]
    }

    function test_switchRetranslatesVisibleText(data) {
        compare(home.text, "Ana Sayfa")
        AppLocale.setLocale(data.code)
        // No waiting: the text on screen changes within the call.
        compare(AppLocale.lang, data.code)
        compare(home.text, data.expected)
        compare(untranslated.text, "Böyle bir metin yok")
        AppLocale.setLocale("tr")
        compare(home.text, "Ana Sayfa")
    }

    function test_unknownLanguageChangesNothing() {
        AppLocale.setLocale("es")
        compare(AppLocale.lang, "tr")
        compare(home.text, "Ana Sayfa")
    }

    function test_languageChoices() {
        compare(AppLocale.languages.map(l => l.code), ["tr", "en", "de", "fr"])
        compare(AppLocale.languages[3].name, "Français")
    }

    function test_flagsPerLanguage_data() {
        return [
            { tag: "tr", code: "tr", flags: ["tr"] },
            { tag: "en", code: "en", flags: ["us", "gb"] },
            { tag: "de", code: "de", flags: ["de"] },
            { tag: "fr", code: "fr", flags: ["fr"] },
            { tag: "other", code: "es", flags: ["gb"] },
        ]
    }

    function test_flagsPerLanguage(data) {
        flag.code = data.code
        compare(flag.flags, data.flags)
        compare(flag.flag, data.flags[0])
        compare(flag.cycling, data.flags.length > 1)
        compare(flag.width, 38)
        compare(flag.height, 28.5)
    }

    function test_englishAlternates() {
        flag.code = "en"
        compare(flag.flag, "us")
        tryCompare(flag, "flag", "gb", 3000)
        tryCompare(flag, "flag", "us", 3000)
    }

    function test_hiddenFlagStopsCycling() {
        flag.code = "en"
        verify(flag.cycling)
        flag.visible = false
        verify(!flag.cycling)
    }
}
