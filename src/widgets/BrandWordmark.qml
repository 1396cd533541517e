import QtQuick
import Zenvio

// "Zenvio" in white and "Player" in the accent colour.
Row {
    id: mark
    property int pixelSize: 28
    spacing: 0

    Text {
        text: "Zenvio"
        textFormat: Text.PlainText
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: mark.pixelSize
        font.weight: Font.Bold
        font.letterSpacing: -0.5
    }
    Text {
        text: "Player"
        textFormat: Text.PlainText
        color: Theme.accent
        font.family: Theme.fontFamily
        font.pixelSize: mark.pixelSize
        font.weight: Font.Bold
        font.letterSpacing: -0.5
    }
}
