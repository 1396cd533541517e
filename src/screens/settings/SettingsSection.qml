import QtQuick
import Zenvio

// A section heading of the settings list, in capitals and the accent colour.
Text {
    property string title
    text: title.toLocaleUpperCase(Qt.locale(AppState.localeProvider.lang))
    textFormat: Text.PlainText
    topPadding: 18
    bottomPadding: 2
    leftPadding: 4
    color: Theme.accent
    font.family: Theme.fontFamily
    font.pixelSize: 13
    font.weight: Font.Bold
    font.letterSpacing: 1.2
}
