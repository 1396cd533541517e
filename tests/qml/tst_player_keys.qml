import QtQuick
import QtTest
import Zenvio

// Which key goes where on the player screen: play and pause before the focused control, the
// controls kept up while the arrows move through them, one Back or Escape per layer.
Item {
    id: root
    width: 1280
    height: 720

    Component {
        id: playerComponent
        PlayerScreen {
            property int closes: 0
            anchors.fill: parent
            // A picture made in the player itself: it plays without a server, for as long as needed.
            channel: ({ id: "keys-1", name: "Kanal 1", streamUrl: "av://lavfi:testsrc=size=320x240:rate=25" })
            isVod: false
            onCloseRequested: closes++
        }
    }

    TestCase {
        name: "PlayerKeys"
        when: windowShown

        function makePlayer() {
            const player = createTemporaryObject(playerComponent, root)
            verify(player)
            player.forceActiveFocus()
            tryVerify(() => findChild(player, "playButton").activeFocus, 20000)
            tryVerify(() => player.screenState.player.playing, 20000)
            verify(player.screenState.controlsVisible)
            return player
        }

        function focusTracksButton(player) {
            const tracks = findChild(player, "tracksButton")
            tracks.forceActiveFocus()
            verify(tracks.activeFocus)
            return tracks
        }

        // (Media keys take the same way; the test library cannot type them.)
        function test_playPauseBeforeTheFocusedButton_data() {
            return [
                { tag: "space", key: Qt.Key_Space },
            ]
        }
        function test_playPauseBeforeTheFocusedButton(data) {
            const player = makePlayer()
            const engine = player.screenState.player
            focusTracksButton(player)
            const pausedBefore = engine.paused
            keyClick(data.key)
            // The focused button was not pressed: its sheet stays shut.
            verify(!findChild(player, "tracksSheet").visible)
            tryCompare(engine, "paused", !pausedBefore, 20000)
        }

        function test_arrowsKeepTheControlsUp() {
            const player = makePlayer()
            const play = findChild(player, "playButton")
            wait(2000)
            keyClick(Qt.Key_Up)
            verify(!play.activeFocus) // the focus moved on to the top bar
            const movedAt = Date.now()
            tryCompare(player.screenState, "controlsVisible", false, 20000)
            // The full wait again from the last move (a coarse timer fires at most 5 % early).
            verify(Date.now() - movedAt >= 4500, "hidden " + (Date.now() - movedAt) + " ms after the move")
        }

        function test_oneBackClosesOneLayer_data() {
            return [
                { tag: "back", key: Qt.Key_Back },
                { tag: "escape", key: Qt.Key_Escape },
            ]
        }
        function test_oneBackClosesOneLayer(data) {
            const player = makePlayer()
            const sheet = findChild(player, "tracksSheet")
            verify(sheet)
            focusTracksButton(player)
            keyClick(Qt.Key_Return)
            tryCompare(sheet, "opened", true, 20000)

            keyClick(data.key)
            compare(player.closes, 0)
            tryCompare(sheet, "visible", false, 20000)
            compare(player.closes, 0)

            keyClick(data.key)
            compare(player.closes, 1)
        }
    }
}
