import QtQuick
import Zenvio

// The provider's banner strip on the home screen: the ready banner ads in turn, 15 s each, at
// 8:1 and at most 1280 wide. No ads: no space. Each ad id counts one impression per process.
Item {
    id: banner

    property var ads: Ads.bannerAds
    property int turn: 0
    // Tests shorten the rotation.
    property int rotationInterval: 15000
    readonly property bool rotating: rotationTimer.running
    // Rotation runs only while the strip can be seen.
    property bool active: visible
    readonly property var current: ads.length > 0 ? ads[turn % ads.length] : null
    readonly property real stripWidth: Math.min(width, 1280)

    readonly property real stripHeight: Math.round(stripWidth / 8)
    // The strip and a gap below it; nothing at all without ads.
    implicitHeight: current ? stripHeight + 16 : 0
    height: implicitHeight
    visible: current !== null

    // Which layer shows the current ad.
    property bool frontA: false

    // The ad on the front layer ("id image"): the same ad arriving again does not fade.
    property string shownKey: ""

    function showCurrent() {
        if (!current || current.id + " " + current.image === shownKey)
            return
        shownKey = current.id + " " + current.image
        Ads.countBannerImpression(current.id)
        if (frontA)
            layerB.source = current.image
        else
            layerA.source = current.image
        frontA = !frontA
    }
    onCurrentChanged: showCurrent()
    Component.onCompleted: showCurrent()

    Timer {
        id: rotationTimer
        interval: banner.rotationInterval
        repeat: true
        running: banner.active && banner.ads.length >= 2
        onTriggered: banner.turn += 1
    }

    TvFocusable {
        id: strip
        objectName: "adBannerStrip"
        width: banner.stripWidth
        height: banner.stripHeight
        borderRadius: 14
        focusScale: 1.01
        activeFocusOnTab: banner.current !== null && !!banner.current.clickUrl
        onTapped: if (banner.current && banner.current.clickUrl) Ads.openClick(banner.current.id, banner.current.clickUrl)

        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Theme.card
            clip: true

            // Two layers: the new ad fades in over the old one. A picture that does not load
            // stays invisible.
            Image {
                id: layerA
                objectName: "adBannerLayerA"
                anchors.fill: parent
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                opacity: banner.frontA && status === Image.Ready ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 450 } }
            }
            Image {
                id: layerB
                objectName: "adBannerLayerB"
                anchors.fill: parent
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                opacity: !banner.frontA && status === Image.Ready ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 450 } }
            }

            Rectangle {
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 8
                width: label.implicitWidth + 14
                height: 22
                radius: 11
                color: Qt.rgba(0, 0, 0, 0.55)
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: qsTr("Reklam")
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
