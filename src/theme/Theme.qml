pragma Singleton
import QtQuick

QtObject {
    readonly property color accent: "#F10F4A"
    readonly property color background: "#0B0B10"
    readonly property color backgroundTop: "#15131C"
    readonly property color surface: "#17161E"
    readonly property color textPrimary: "#FFFFFF"
    readonly property color textSecondary: "#A7A6B2"
    readonly property string fontFamily: "Inter"
    readonly property string iconFamily: "Material Icons"
}
