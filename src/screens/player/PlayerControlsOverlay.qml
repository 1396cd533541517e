import QtQuick
import QtQuick.Window
import Zenvio

// The player's controls over the whole picture: a top bar with the title and the actions, the
// play button with ten-second steps in the middle, and at the bottom the seek bar (movies and
// episodes) or the live badge. Every button keeps the controls up for another while.
FocusScope {
    id: overlay

    required property PlayerScreenState screenState
    property var player: screenState.player
    readonly property bool isVod: screenState.isVod
    readonly property alias playButton: playButton

    signal backClicked()
    signal tracksClicked()
    signal fullscreenClicked()

    function interact() { screenState.scheduleHide() }

    // Moving through the controls keeps them up: the focus going from one to the next counts
    // as use, whichever key moved it.
    Connections {
        target: overlay.Window.window
        function onActiveFocusItemChanged() {
            if (overlay.enabled && overlay.activeFocus)
                overlay.interact()
        }
    }

    // The shade: dark at the top and bottom, clear over the middle of the picture.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.87) }
            GradientStop { position: 0.25; color: "transparent" }
            GradientStop { position: 0.6; color: "transparent" }
            GradientStop { position: 1.0; color: "#000000" }
        }
    }

    // --- top bar ---
    Row {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        height: 52
        spacing: 14

        PlayerIconButton {
            anchors.verticalCenter: parent.verticalCenter
            icon: "arrow_back"
            tip: qsTr("Geri")
            onTapped: { overlay.interact(); overlay.backClicked() }
        }
        Rectangle {
            visible: !overlay.isVod && overlay.screenState.zapIndex >= 0
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(40, numberText.implicitWidth + 18)
            height: 32
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.1)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.16)
            Text {
                id: numberText
                anchors.centerIn: parent
                text: overlay.screenState.zapIndex + 1
                textFormat: Text.PlainText
                color: "#FFFFFF"
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Bold
            }
        }
        Rectangle {
            visible: !overlay.isVod && overlay.screenState.logoUrl.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 32
            radius: 6
            color: Qt.rgba(1, 1, 1, 0.08)
            Image {
                anchors.fill: parent
                anchors.margins: 3
                source: parent.visible ? overlay.screenState.logoUrl : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                sourceSize.height: 64
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: topBar.width - x - actions.width - topBar.spacing
            spacing: 2
            Text {
                width: parent.width
                text: overlay.screenState.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "#FFFFFF"
                font.family: Theme.fontFamily
                font.pixelSize: 22
                font.weight: Font.Bold
            }
            Text {
                visible: text.length > 0
                width: parent.width
                text: overlay.screenState.group
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Qt.rgba(1, 1, 1, 0.66)
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            // The programme on air on a live channel, and what follows it.
            Text {
                objectName: "bannerProgramme"
                readonly property var programme: {
                    const epg = AppState.epgServiceProvider
                    void epg.revision
                    const ch = overlay.screenState.channel || {}
                    if (overlay.screenState.isVod || !ch.id)
                        return ({})
                    return epg.nowNext(ch.epgChannelId ? ch.epgChannelId : ch.id)
                }
                visible: programme.title !== undefined
                width: parent.width
                text: visible ? programme.title + (programme.next !== undefined ? "  ·  " + qsTr("Sonra") + ": " + programme.next : "") : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Qt.rgba(1, 1, 1, 0.85)
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
        }
        Row {
            id: actions
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            PlayerIconButton {
                icon: overlay.screenState.favorite ? "favorite" : "favorite_border"
                iconColor: overlay.screenState.favorite ? Theme.accent : "#FFFFFF"
                tip: qsTr("Favori")
                onTapped: { overlay.screenState.toggleFavorite(); overlay.interact() }
            }
            PlayerIconButton {
                objectName: "tracksButton"
                icon: "subtitles"
                tip: qsTr("Ses ve altyazı")
                onTapped: { overlay.tracksClicked(); overlay.interact() }
            }
            PlayerIconButton {
                icon: overlay.screenState.fitIcon
                tip: qsTr("Görüntü: {fit}").replace("{fit}", overlay.screenState.fitLabel)
                onTapped: { overlay.screenState.cycleFit(); overlay.interact() }
            }
            PlayerIconButton {
                visible: overlay.screenState.zapCount > 0
                icon: "list"
                tip: qsTr("Kanal listesi")
                onTapped: { overlay.screenState.openList(); overlay.interact() }
            }
            PlayerIconButton {
                visible: !overlay.isVod
                icon: "picture_in_picture_alt"
                tip: qsTr("Küçük pencere")
                onTapped: { overlay.interact(); overlay.screenState.requestMini() }
            }
            PlayerIconButton {
                icon: "fullscreen"
                tip: qsTr("Tam ekran (F)")
                onTapped: { overlay.fullscreenClicked(); overlay.interact() }
            }
        }
    }

    // --- centre row ---
    Row {
        anchors.centerIn: parent
        visible: !overlay.screenState.errorShown
        spacing: 44
        PlayerIconButton {
            visible: overlay.isVod
            anchors.verticalCenter: parent.verticalCenter
            icon: "replay_10"
            iconSize: 40
            tip: "10 sn geri"
            onTapped: { overlay.screenState.seekBy(-10); overlay.interact() }
        }
        PlayerIconButton {
            id: playButton
            objectName: "playButton"
            anchors.verticalCenter: parent.verticalCenter
            icon: overlay.player && overlay.player.playing ? "pause" : "play_arrow"
            iconSize: 56
            backdrop: true
            tip: overlay.player && overlay.player.playing ? qsTr("Duraklat") : qsTr("Oynat")
            opacity: overlay.player && overlay.player.buffering ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 200 } }
            onTapped: { overlay.screenState.togglePause(); overlay.interact() }
        }
        PlayerIconButton {
            visible: overlay.isVod
            anchors.verticalCenter: parent.verticalCenter
            icon: "forward_10"
            iconSize: 40
            tip: "10 sn ileri"
            onTapped: { overlay.screenState.seekBy(10); overlay.interact() }
        }
    }

    // --- bottom bar ---
    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.bottomMargin: 26
        height: 46

        Row {
            visible: overlay.isVod
            anchors.fill: parent
            spacing: 12
            PlayerSeekBar {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (nextButton.visible ? nextButton.width + parent.spacing : 0)
                engine: overlay.player
                onInteracted: overlay.interact()
            }
            PlayerIconButton {
                id: nextButton
                visible: overlay.screenState.hasNext
                anchors.verticalCenter: parent.verticalCenter
                icon: "skip_next"
                tip: qsTr("Sonraki")
                onTapped: { overlay.screenState.playNext(); overlay.interact() }
            }
        }
        Row {
            visible: !overlay.isVod
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: liveText.implicitWidth + 29
                height: 24
                radius: 6
                color: Theme.accent
                Row {
                    anchors.centerIn: parent
                    spacing: 5
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 6
                        height: 6
                        radius: 3
                        color: "#FFFFFF"
                        SequentialAnimation on opacity {
                            loops: Animation.Infinite
                            NumberAnimation { to: 0.3; duration: 700 }
                            NumberAnimation { to: 1; duration: 700 }
                        }
                    }
                    Text {
                        id: liveText
                        text: qsTr("CANLI")
                        textFormat: Text.PlainText
                        color: "#FFFFFF"
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        font.letterSpacing: 1
                    }
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Kanal değiştirmek için ▲ ▼")
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.7)
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
            }
        }
    }
}
