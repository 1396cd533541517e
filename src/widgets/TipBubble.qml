import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// A tooltip in the app's dark look (the style's own is a white box): dark ground, a faint edge,
// light text. Shown by the control that holds it, usually while hovered or focused.
ToolTip {
    id: tip

    delay: 500
    padding: 8
    // Centred under the control that holds it; a control may place it otherwise.
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height + 6 : 0
    contentItem: Text {
        objectName: "tipText"
        text: tip.text
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Theme.textPrimary
    }
    background: Rectangle {
        objectName: "tipBackground"
        radius: 8
        color: "#262626"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
}
