import QtQuick
import Zenvio

// "Zenvio" in light grey and "Player" in the accent colour, on one line. When squeezed, the
// end fades out into the background instead of being cut.
Item {
    id: mark
    property int pixelSize: 28
    // What the fade blends into.
    property color fadeColor: Theme.background

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    clip: width < row.implicitWidth

    Row {
        id: row
        spacing: 0
        Text {
            text: "Zenvio"
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: mark.pixelSize
            font.weight: Font.ExtraBold
            font.letterSpacing: -0.03 * mark.pixelSize
            lineHeight: 1.1
        }
        Text {
            text: "Player"
            textFormat: Text.PlainText
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: mark.pixelSize
            font.weight: Font.ExtraBold
            font.letterSpacing: -0.03 * mark.pixelSize
            lineHeight: 1.1
        }
    }

    Rectangle {
        visible: mark.clip
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.min(mark.width, mark.pixelSize * 1.6)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(mark.fadeColor.r, mark.fadeColor.g, mark.fadeColor.b, 0) }
            GradientStop { position: 1; color: mark.fadeColor }
        }
    }
}
