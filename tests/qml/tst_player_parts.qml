import QtQuick
import QtTest
import Zenvio

// The player's parts on their own, without a player behind them: each shows what it is given
// and answers OK, the arrows and clicks with its own signals.
Item {
    id: root
    width: 1280
    height: 720

    ListModel {
        id: channels
        Component.onCompleted: {
            for (let i = 0; i < 12; ++i)
                append({ displayName: "Kanal " + (i + 1), logoUrl: "" })
        }
    }

    Component {
        id: bannerComponent
        PlayerBanner { x: 28 }
    }
    Component {
        id: chipComponent
        PlayerResumeChip {
            x: 28
            text: "Kaldığınız yerden: 12:34"
        }
    }
    Component {
        id: cardComponent
        PlayerNextCard { title: "Boğazdaki Ev - S01E02" }
    }
    // The panel over a host that counts the keys the panel lets through.
    Component {
        id: panelComponent
        FocusScope {
            property alias panel: panel
            property var passed: []
            anchors.fill: parent
            Keys.onPressed: (event) => { passed = passed.concat([event.key]); event.accepted = true }
            PlayerChannelPanel {
                id: panel
                model: channels
                playingIndex: 5
            }
        }
    }
    // The overlay over a surface that counts the clicks reaching it.
    Component {
        id: errorComponent
        Item {
            property alias overlay: overlay
            property int clicksBelow: 0
            anchors.fill: parent
            MouseArea {
                anchors.fill: parent
                onClicked: parent.clicksBelow++
            }
            PlayerErrorOverlay {
                id: overlay
                anchors.fill: parent
            }
        }
    }

    SignalSpy { id: spy }

    TestCase {
        name: "PlayerParts"
        when: windowShown

        function make(component) {
            const item = createTemporaryObject(component, root)
            verify(item)
            return item
        }
        function watch(target, signalName) {
            spy.target = null
            spy.signalName = signalName
            spy.target = target
            spy.clear()
        }

        // The banner keeps its last text while it slides away, and leaves the logo out when none
        // is given.
        function test_bannerKeepsItsTextWhileItLeaves() {
            const banner = make(bannerComponent)
            verify(!banner.visible)
            const text = findChild(banner, "bannerText")
            const logo = findChild(banner, "bannerLogo")

            banner.text = "5  Kanal 5"
            tryCompare(banner, "y", 28)
            verify(banner.visible)
            compare(text.text, "5  Kanal 5")
            verify(!logo.visible)
            compare(logo.source.toString(), "")

            banner.logoUrl = "qrc:/Zenvio/assets/images/brand_mark.svg"
            verify(logo.visible)
            compare(logo.source.toString(), "qrc:/Zenvio/assets/images/brand_mark.svg")

            banner.text = ""
            compare(text.text, "5  Kanal 5")
            tryCompare(banner, "visible", false)
            verify(banner.y < 0)
        }

        function test_resumeChipRestartsOnOk_data() {
            return [
                { tag: "return", key: Qt.Key_Return },
                { tag: "enter", key: Qt.Key_Enter },
                { tag: "space", key: Qt.Key_Space },
            ]
        }
        function test_resumeChipRestartsOnOk(data) {
            const chip = make(chipComponent)
            verify(!chip.visible)
            chip.shown = true
            tryCompare(chip, "opacity", 1)
            compare(findChild(chip, "resumeText").text, "Kaldığınız yerden: 12:34")
            watch(chip, "restartRequested")
            const restart = findChild(chip, "restartButton")
            restart.forceActiveFocus()
            keyClick(data.key)
            compare(spy.count, 1)

            chip.shown = false
            tryCompare(chip, "visible", false)
        }

        // The chip stands clear of the controls: its bottom edge follows `bottomMargin`.
        function test_resumeChipStandsAboveTheControls() {
            const chip = make(chipComponent)
            chip.shown = true
            tryCompare(chip, "y", root.height - chip.height - 32)
            chip.bottomMargin = 96
            tryCompare(chip, "y", root.height - chip.height - 96)
        }

        function test_nextCardTakesTheFocusAndAnswersOk() {
            const card = make(cardComponent)
            verify(!card.visible)
            const play = findChild(card, "playNextButton")
            card.shown = true
            tryVerify(() => play.activeFocus)
            tryCompare(card, "x", root.width - card.width - 28)
            compare(findChild(card, "nextTitle").text, "Boğazdaki Ev - S01E02")

            watch(card, "playRequested")
            keyClick(Qt.Key_Return)
            compare(spy.count, 1)

            watch(card, "closeRequested")
            findChild(card, "nextCloseButton").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(spy.count, 1)

            card.shown = false
            tryCompare(card, "visible", false)
        }

        // Opening lands on the playing row; OK chooses the row with the focus, Right stays in
        // the list and the other keys go on to the screen.
        function test_channelPanelKeys() {
            const host = make(panelComponent)
            const panel = host.panel
            verify(!panel.visible)
            verify(!panel.enabled)
            panel.open = true
            tryCompare(panel, "x", 0)
            panel.focusCurrent()
            const list = findChild(panel, "channelList")
            verify(list.activeFocus)
            compare(list.currentIndex, 5)
            tryVerify(() => findChild(panel, "channelRow5") !== null)
            verify(findChild(panel, "channelRow5").current)
            verify(findChild(panel, "channelRow5").focused)

            watch(panel, "chosen")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], 6)
            verify(!findChild(panel, "channelRow6").current)

            keyClick(Qt.Key_Right)
            verify(list.activeFocus)
            compare(host.passed.length, 0)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Escape)
            compare(host.passed, [Qt.Key_Left, Qt.Key_Escape])

            panel.open = false
            verify(!panel.enabled)
            tryCompare(panel, "visible", false)
        }

        function test_channelPanelRowClick() {
            const host = make(panelComponent)
            const panel = host.panel
            panel.open = true
            tryCompare(panel, "x", 0)
            watch(panel, "chosen")
            const row = findChild(panel, "channelRow2")
            verify(row)
            mouseClick(row)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], 2)
        }

        function test_errorOverlayFocusesRetryAndHoldsClicks() {
            const host = make(errorComponent)
            const overlay = host.overlay
            verify(!overlay.visible)
            mouseClick(host)
            compare(host.clicksBelow, 1)

            overlay.shown = true
            const retry = findChild(overlay, "retryButton")
            tryVerify(() => retry.activeFocus)
            watch(overlay, "retryRequested")
            keyClick(Qt.Key_Return)
            compare(spy.count, 1)
            mouseClick(host, 10, 10)
            compare(host.clicksBelow, 1)

            overlay.shown = false
            verify(!overlay.visible)
        }
    }
}
