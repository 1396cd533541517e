import QtQuick
import Zenvio

// Text with a band of light sweeping across it every 1.8 seconds. The band is the same text in
// a lighter colour, seen through a moving window, so it needs no shader.
Item {
    id: shimmer
    property alias text: base.text
    property alias font: base.font
    property alias color: base.color
    property color shineColor: "#FFFFFF"
    readonly property real band: Math.max(24, height * 1.6)
    property real sweep: -band

    implicitWidth: base.implicitWidth
    implicitHeight: base.implicitHeight

    Text {
        id: base
        anchors.fill: parent
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    // Three nested windows make the band brighter at its middle.
    Repeater {
        model: [1.0, 0.55, 0.2]
        Item {
            id: window
            required property real modelData
            required property int index
            readonly property real inset: shimmer.band * index * 0.18
            x: shimmer.sweep + inset
            width: Math.max(1, shimmer.band - 2 * inset)
            height: shimmer.height
            clip: true
            opacity: 0.22 + 0.26 * index
            Text {
                x: -window.x
                width: base.width
                height: base.height
                text: base.text
                font: base.font
                textFormat: Text.PlainText
                color: shimmer.shineColor
                elide: base.elide
                verticalAlignment: base.verticalAlignment
            }
        }
    }

    NumberAnimation on sweep {
        from: -shimmer.band
        to: shimmer.width + shimmer.band
        duration: 1800
        loops: Animation.Infinite
        running: shimmer.visible && shimmer.width > 0
    }
}
