import QtQuick
import Qt5Compat.GraphicalEffects
import Zenvio

// The mini player: the main engine's picture in a small floating window over the shell, shown
// while a channel plays and the mini player is asked for. It can be dragged anywhere inside the
// window; activating it reopens the full player on the running stream, × closes it.
Item {
    id: pip

    // The full player is to open for `channel` and take over the stream (nothing is reopened).
    signal openFullRequested(var channel, bool isVod, var zapList, var queue)

    readonly property alias pipState: pipState
    readonly property alias window: window
    readonly property bool shown: pipState.shown
    // A strip at the bottom the window stays out of (a screen's footer buttons).
    property real bottomClearance: 0

    // Closes the mini player and stops playback (also the shell's back handling).
    function closeMiniPlayer() { pipState.closeMiniPlayer() }

    PipPlayerState {
        id: pipState
        areaWidth: pip.width
        areaHeight: Math.max(0, pip.height - pip.bottomClearance)
        onOpenFullRequested: (channel, isVod, zapList, queue) => pip.openFullRequested(channel, isVod, zapList, queue)
    }

    Item {
        id: container
        objectName: "pipContainer"
        visible: pipState.shown
        enabled: visible
        x: pipState.windowX
        y: pipState.windowY
        width: pipState.windowWidth
        height: pipState.windowHeight

        Behavior on width { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Behavior on height { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

        TvFocusable {
            id: window
            objectName: "pipWindow"
            anchors.fill: parent
            implicitWidth: 0
            implicitHeight: 0
            borderRadius: 14
            focusScale: 1.03
            Accessible.name: qsTr("Tam ekranda aç")
            onTapped: pipState.openFull()

            // A soft dark shadow, widening downwards.
            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    readonly property real spread: 4 + index * 5
                    x: -spread
                    y: -spread + 8
                    width: window.width + 2 * spread
                    height: window.height + 2 * spread
                    radius: 14 + spread
                    color: "#000000"
                    opacity: 0.22 * Math.pow(0.6, index)
                }
            }

            Rectangle {
                id: frame
                anchors.fill: parent
                radius: 14
                color: "#000000"

                Loader {
                    id: video
                    objectName: "pipVideo"
                    anchors.fill: parent
                    // One surface per engine: the player screen's own takes over once this one goes.
                    active: pipState.shown && PlayerService.mainController !== null
                    sourceComponent: Item {
                        layer.enabled: true
                        layer.effect: OpacityMask {
                            maskSource: Rectangle { width: frame.width; height: frame.height; radius: 14 }
                        }
                        VideoSurface {
                            anchors.fill: parent
                            engine: PlayerService.mainController
                            fitMode: VideoSurface.Contain
                            subtitlePixelSize: 32
                            subtitleFont: "Inter"
                            subtitleColor: "#FFFFFF"
                            subtitleBackground: Qt.rgba(0, 0, 0, 0.55)
                            subtitleShadow: false
                            subtitleBottomMargin: 14
                            subtitleSideMargin: 10
                        }
                    }
                }

                // The channel's name over a dark gradient at the bottom.
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: Math.min(parent.height * 0.45, 64)
                    radius: 14
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.82) }
                    }
                }
                Row {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.bottomMargin: 10
                    spacing: 8
                    Rectangle {
                        id: liveDot
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: Theme.accent
                        visible: !PlayerService.currentIsVod
                        SequentialAnimation on opacity {
                            running: liveDot.visible && pipState.shown
                            loops: Animation.Infinite
                            NumberAnimation { to: 0.35; duration: 900; easing.type: Easing.InOutSine }
                            NumberAnimation { to: 1; duration: 900; easing.type: Easing.InOutSine }
                        }
                    }
                    Text {
                        objectName: "pipTitle"
                        width: parent.width - (liveDot.visible ? liveDot.width + parent.spacing : 0)
                        text: pipState.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: "#FFFFFF"
                        font.family: Theme.fontFamily
                        font.pixelSize: window.width >= 320 ? 14 : 12
                        font.weight: Font.DemiBold
                    }
                }

                // White 24 % edge, or the accent while the window is dragged.
                Rectangle {
                    objectName: "pipBorder"
                    anchors.fill: parent
                    radius: 14
                    color: "transparent"
                    border.width: pipState.dragging ? 2 : 1
                    border.color: pipState.dragging ? Theme.accent : Qt.rgba(1, 1, 1, 0.24)
                }
            }

        }

        // Dragging moves the window; a drag never counts as a tap.
        DragHandler {
            id: drag
            target: null
            property point last: Qt.point(0, 0)
            onActiveChanged: {
                if (active) {
                    last = Qt.point(0, 0)
                    pipState.startDrag()
                } else {
                    pipState.endDrag()
                }
            }
            onActiveTranslationChanged: {
                if (!active)
                    return
                pipState.dragBy(activeTranslation.x - last.x, activeTranslation.y - last.y)
                last = Qt.point(activeTranslation.x, activeTranslation.y)
            }
        }

        TvFocusable {
            id: closeButton
            objectName: "pipClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 6
            anchors.rightMargin: 6
            width: 28
            height: 28
            borderRadius: 14
            focusScale: 1.12
            Accessible.name: qsTr("Kapat")
            onTapped: pipState.closeMiniPlayer()
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: closeButton.hovered || closeButton.focusShown ? Theme.accent : Qt.rgba(0, 0, 0, 0.6)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.18)
                Behavior on color { ColorAnimation { duration: Theme.focusDuration } }
                Text {
                    anchors.centerIn: parent
                    text: "close"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 18
                    color: "#FFFFFF"
                }
            }
        }
    }
}
