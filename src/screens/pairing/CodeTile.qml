import QtQuick
import Zenvio

// One character of the pairing code. A new character slides in from above and fades in; the
// tiles further right take a little longer, so a fresh code settles from left to right.
Rectangle {
    id: tile

    required property string character
    required property int position
    property real tileHeight: 58
    property bool monospace: true

    // What the tile shows; it follows `character` through the slide.
    property string shown: character
    readonly property int slideMs: 320 + 70 * position

    width: Math.round(tileHeight * 0.8)
    height: tileHeight
    radius: 10
    color: Qt.rgba(1, 1, 1, 0.06)
    border.width: 1
    border.color: shown === "•" ? Theme.divider : Qt.rgba(0.945, 0.059, 0.29, 0.55)
    clip: true

    onCharacterChanged: {
        shown = character
        slide.restart()
    }

    Text {
        id: glyph
        objectName: "codeGlyph"
        property real lift: 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: (parent.height - height) / 2 + lift
        text: tile.shown
        textFormat: Text.PlainText
        color: tile.shown === "•" ? Theme.textMuted : Theme.textPrimary
        font.family: "monospace"
        font.pixelSize: Math.round(tile.tileHeight * 0.5)
        font.weight: Font.Bold
    }

    ParallelAnimation {
        id: slide
        NumberAnimation { target: glyph; property: "lift"; from: -tile.tileHeight * 0.6; to: 0; duration: tile.slideMs; easing.type: Easing.OutCubic }
        NumberAnimation { target: glyph; property: "opacity"; from: 0; to: 1; duration: tile.slideMs; easing.type: Easing.OutCubic }
    }
}
