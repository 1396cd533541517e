import QtQuick
import Zenvio

// The full-window launch ad: the image on black, a countdown until it may be skipped, then the
// skip button with the seconds left, and a thin progress bar. It closes by itself after the
// ad's duration; Back closes it only once skipping is allowed and never leaves it before.
FocusScope {
    id: overlay

    // { id, image (file URL), clickUrl, duration, skipAfter }
    property var ad: ({})
    // Seconds since the ad appeared.
    property int elapsed: 0
    property bool closing: false
    // Set after the first frame: drives the fade and the settling scale.
    property bool shown: false
    readonly property int duration: ad.duration || 8
    readonly property int skipAfter: ad.skipAfter === undefined ? 3 : ad.skipAfter
    readonly property bool skipAllowed: elapsed >= skipAfter
    readonly property int remaining: Math.max(0, Math.min(duration, duration - elapsed))
    readonly property bool clickable: !!ad.clickUrl
    property real progress: 0
    property Item previousFocus: null
    // Tests drive the seconds themselves.
    property int tickInterval: 1000

    // The shell removes the overlay when this fires.
    signal closed()

    function close() {
        if (closing)
            return
        closing = true
        ticker.stop()
        progressAnimation.stop()
        fadeOut.start()
    }
    function skip() { close() }
    // A screen below that places its own focus while the ad is up (home, once its rows load)
    // must not take the keys: the ad takes the focus back, and that control is where it returns.
    function reclaimFocus() {
        const current = Window.activeFocusItem
        if (closing || activeFocus || !current)
            return
        previousFocus = current
        if (skipAllowed)
            skipButton.forceActiveFocus(Qt.OtherFocusReason)
        else
            overlay.forceActiveFocus(Qt.OtherFocusReason)
    }
    onActiveFocusChanged: if (!activeFocus && !closing) Qt.callLater(reclaimFocus)
    function tick() {
        elapsed += 1
        if (elapsed === skipAfter)
            skipButton.forceActiveFocus(Qt.OtherFocusReason)
        if (elapsed >= duration)
            close()
    }

    anchors.fill: parent
    z: 1000
    // Fades in once the first frame is up; fadeOut takes over when closing.
    opacity: shown ? 1 : 0
    Behavior on opacity { enabled: !overlay.closing; NumberAnimation { duration: 280 } }

    Component.onCompleted: {
        previousFocus = Window.activeFocusItem
        Ads.reportImpression(ad.id)
        progressAnimation.start()
        ticker.start()
        if (skipAllowed)
            skipButton.forceActiveFocus(Qt.OtherFocusReason)
        else
            overlay.forceActiveFocus(Qt.OtherFocusReason)
        Qt.callLater(() => overlay.shown = true)
        if (!ad.image)
            Qt.callLater(overlay.close)
    }
    Component.onDestruction: {
        ticker.stop()
        if (previousFocus && previousFocus.visible && previousFocus.enabled)
            previousFocus.forceActiveFocus(Qt.OtherFocusReason)
    }

    Timer {
        id: ticker
        interval: overlay.tickInterval
        repeat: true
        onTriggered: overlay.tick()
    }
    NumberAnimation {
        id: progressAnimation
        target: overlay
        property: "progress"
        from: 0
        to: 1
        duration: overlay.duration * 1000
    }
    NumberAnimation {
        id: fadeOut
        target: overlay
        property: "opacity"
        to: 0
        duration: 280
        onFinished: overlay.closed()
    }

    // Every key stays here: the content below must not move while the ad covers it.
    Keys.onPressed: (event) => {
        if (TvKeys.isBack(event.key)) {
            if (overlay.skipAllowed)
                overlay.close()
        } else if (TvKeys.isArrow(event.key)) {
            if (skipButton.visible && !skipButton.activeFocus)
                skipButton.forceActiveFocus(Qt.TabFocusReason)
            else if (detailsChip.visible && !detailsChip.activeFocus)
                detailsChip.forceActiveFocus(Qt.TabFocusReason)
        }
        event.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    // Swallows pointer events so nothing below reacts through the ad.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onClicked: if (overlay.clickable) Ads.openClick(overlay.ad.id, overlay.ad.clickUrl)
        cursorShape: overlay.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    Image {
        id: image
        objectName: "adImage"
        anchors.fill: parent
        source: overlay.ad.image || ""
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        cache: false
        scale: overlay.shown ? 1 : 1.04
        Behavior on scale { NumberAnimation { duration: 900; easing.type: Easing.OutCubic } }
        // A file that cannot be decoded (or has gone) ends the ad at once.
        onStatusChanged: if (status === Image.Error) Qt.callLater(overlay.close)
    }

    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 24
        spacing: 10

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: adLabel.implicitWidth + 20
            height: 30
            radius: 15
            color: Qt.rgba(0, 0, 0, 0.55)
            border.color: Qt.rgba(1, 1, 1, 0.25)
            Text {
                id: adLabel
                anchors.centerIn: parent
                text: qsTr("Reklam")
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
        Rectangle {
            objectName: "skipCountdown"
            visible: !overlay.skipAllowed
            anchors.verticalCenter: parent.verticalCenter
            width: countdownText.implicitWidth + 24
            height: 36
            radius: 18
            color: Qt.rgba(0, 0, 0, 0.55)
            Text {
                id: countdownText
                anchors.centerIn: parent
                text: qsTr("{n} sn sonra geçebilirsin").replace("{n}", overlay.skipAfter - overlay.elapsed)
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
        }
        TvFocusable {
            id: skipButton
            objectName: "skipButton"
            visible: overlay.skipAllowed && !overlay.closing
            anchors.verticalCenter: parent.verticalCenter
            width: skipRow.implicitWidth + 28
            height: 40
            borderRadius: 20
            onTapped: overlay.skip()
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: skipButton.focusShown || skipButton.hovered ? Theme.accent : Qt.rgba(0, 0, 0, 0.7)
                border.color: Qt.rgba(1, 1, 1, 0.35)
                Row {
                    id: skipRow
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        objectName: "skipText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Reklamı geç") + "  ·  " + overlay.remaining
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "skip_next"
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.iconFamily
                        font.pixelSize: 20
                    }
                }
            }
        }
    }

    TvFocusable {
        id: detailsChip
        objectName: "detailsChip"
        visible: overlay.clickable
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 24
        width: detailsText.implicitWidth + 28
        height: 36
        borderRadius: 18
        onTapped: Ads.openClick(overlay.ad.id, overlay.ad.clickUrl)
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: detailsChip.focusShown || detailsChip.hovered ? Theme.accentDeep : Qt.rgba(0, 0, 0, 0.6)
            Text {
                id: detailsText
                anchors.centerIn: parent
                text: qsTr("Ayrıntı için dokun")
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
        }
    }

    Rectangle {
        objectName: "adProgress"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        height: 3
        width: parent.width * overlay.progress
        color: Theme.accent
    }
}
