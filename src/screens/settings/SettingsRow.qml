import QtQuick
import Zenvio

// One row of the settings list: an icon, a title, a grey line under it and, at its end, what
// the row's kind puts there (a value with an arrow, a switch, a chevron).
TvFocusable {
    id: row

    property string icon: ""
    property color iconColor: Theme.textPrimary
    property string title
    property string subtitle
    // The text and icon at the row's end; a kind of row may put its own item there instead.
    property string trailingText: ""
    property string trailingIcon: "chevron_right"
    default property alias trailing: trailingHolder.data

    height: Math.max(68, texts.implicitHeight + 24)
    borderRadius: 14
    focusScale: 1.015

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: row.hovered || row.focusShown ? Theme.cardHover : Theme.card
        border.width: 1
        border.color: Theme.divider

        Rectangle {
            id: iconBox
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.05)
            Text {
                anchors.centerIn: parent
                text: row.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: row.iconColor
            }
        }

        Column {
            id: texts
            anchors.left: iconBox.right
            anchors.leftMargin: 14
            anchors.right: trailingArea.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: row.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }

        Row {
            id: trailingArea
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Text {
                objectName: "trailingText"
                visible: text !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, row.width * 0.4)
                elide: Text.ElideRight
                text: row.trailingText
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            Item {
                id: trailingHolder
                anchors.verticalCenter: parent.verticalCenter
                width: childrenRect.width
                height: childrenRect.height
            }
            Text {
                visible: row.trailingIcon !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: row.trailingIcon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.textSecondary
            }
        }
    }
}
