import QtQuick
import Zenvio

// The channel or programme banner at the top left of the player: slides down while `text` is
// set and keeps showing the last text while it slides away. A channel logo leads when
// `logoUrl` is set.
Rectangle {
    id: banner

    // The banner's text; empty hides the banner.
    property string text
    // The channel's logo; empty shows none.
    property string logoUrl

    readonly property bool shown: text.length > 0
    property string shownText
    onTextChanged: if (text.length > 0) shownText = text

    y: shown ? 28 : -height - 10
    width: Math.min(460, bannerRow.implicitWidth + 32)
    height: 60
    radius: 14
    color: Qt.rgba(0.06, 0.06, 0.07, 0.88)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.08)
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on y { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 12
        width: 4
        radius: 2
        color: Theme.accent
    }
    Row {
        id: bannerRow
        anchors.left: parent.left
        anchors.leftMargin: 26
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Image {
            id: bannerLogo
            objectName: "bannerLogo"
            visible: banner.logoUrl.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 36
            source: visible ? banner.logoUrl : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        TextMetrics {
            id: bannerMetrics
            text: banner.shownText
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Text {
            objectName: "bannerText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(Math.ceil(bannerMetrics.advanceWidth) + 2, 460 - 58 - (bannerLogo.visible ? 60 : 0))
            text: banner.shownText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "#FFFFFF"
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.Bold
        }
    }
}
