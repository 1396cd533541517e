pragma Singleton
import QtQuick

// The one theme of the player: dark, Inter, the accent #F10F4A.
QtObject {
    id: theme

    // Colours that carry meaning.
    readonly property color accent: "#F10F4A"
    readonly property color accentDeep: "#B80A37"
    readonly property color accentSoft: Qt.rgba(0.945, 0.059, 0.29, 0.16)
    readonly property color focusHighlight: Qt.rgba(0.945, 0.059, 0.29, 0.38)
    readonly property color error: "#FF4C6A"
    readonly property color secondary: "#FF6B8A"
    readonly property color textPrimary: "#F0F0F0"
    readonly property color textSecondary: "#888888"
    readonly property color textMuted: "#5C5C5C"
    readonly property color background: "#0D0D0D"
    readonly property color surface: "#141414"
    readonly property color card: "#1C1C1C"
    readonly property color cardHover: "#232323"
    readonly property color divider: "#262626"
    // A warm tint at the top of full-page backgrounds.
    readonly property color backgroundTop: "#170C11"

    readonly property string fontFamily: "Inter"
    readonly property string iconFamily: "Material Icons"

    // Motion
    readonly property int focusDuration: 140
    readonly property int pageFadeDuration: 180

    // The small "CANLI" badge that marks live content.
    readonly property Component liveBadge: Component {
        Rectangle {
            implicitWidth: badgeText.implicitWidth + 12
            implicitHeight: badgeText.implicitHeight + 4
            radius: 4
            color: theme.accent
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: qsTr("CANLI")
                textFormat: Text.PlainText
                color: "#FFFFFF"
                font.family: theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Bold
                font.letterSpacing: 0.8
                font.capitalization: Font.AllUppercase
            }
        }
    }
}
