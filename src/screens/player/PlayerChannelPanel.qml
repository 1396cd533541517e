import QtQuick
import Zenvio

// The channel list of the player: a translucent panel sliding in from the left over the
// picture while `open`. Rows come from `model` (displayName, logoUrl); the row of
// `playingIndex` is marked as the one playing. OK or a click on a row asks for it with
// `chosen`; Right stays in the list, every other key goes on to the screen.
Rectangle {
    id: panel

    property bool open: false
    property var model
    property int playingIndex: -1

    signal chosen(int row)

    // Puts the focus on the playing row, shown as the fourth row from the top.
    function focusCurrent() { channelList.focusCurrent() }

    width: 340
    height: parent.height
    x: open ? 0 : -width - 20
    color: Qt.rgba(0.04, 0.04, 0.05, 0.9)
    visible: x > -width - 20
    enabled: open
    Behavior on x { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Qt.rgba(1, 1, 1, 0.08)
    }
    Text {
        id: listTitle
        x: 22
        y: 24
        text: qsTr("Kanallar")
        textFormat: Text.PlainText
        color: "#FFFFFF"
        font.family: Theme.fontFamily
        font.pixelSize: 22
        font.weight: Font.Bold
    }
    ListView {
        id: channelList
        objectName: "channelList"
        anchors.top: listTitle.bottom
        anchors.topMargin: 14
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        clip: true
        model: panel.model
        keyNavigationEnabled: true
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds

        function focusCurrent() {
            const index = Math.max(0, panel.playingIndex)
            currentIndex = index
            const offset = Math.max(0, Math.min((index - 3) * 58, contentHeight - height))
            contentY = offset + originY
            forceActiveFocus()
        }
        Keys.onPressed: (event) => {
            if (TvKeys.isActivate(event.key)) {
                event.accepted = true
                if (!event.isAutoRepeat)
                    panel.chosen(currentIndex)
            } else if (event.key === Qt.Key_Right) {
                event.accepted = true
            }
        }

        delegate: Item {
            id: rowItem
            required property int index
            required property string displayName
            required property string logoUrl
            readonly property bool current: index === panel.playingIndex
            readonly property bool focused: ListView.isCurrentItem && channelList.activeFocus
            objectName: "channelRow" + index
            width: channelList.width
            height: 58

            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.topMargin: 3
                anchors.bottomMargin: 3
                radius: 12
                color: rowItem.current ? Theme.accentSoft
                     : (rowMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.06) : "transparent")
                border.width: rowItem.focused ? 2 : 0
                border.color: Theme.accent
            }
            Text {
                id: number
                x: 22
                width: 34
                anchors.verticalCenter: parent.verticalCenter
                text: rowItem.index + 1
                textFormat: Text.PlainText
                color: rowItem.current ? Theme.accent : Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Item {
                id: logoBox
                anchors.left: number.right
                anchors.verticalCenter: parent.verticalCenter
                width: 34
                height: 26
                Image {
                    id: logo
                    anchors.fill: parent
                    source: rowItem.logoUrl
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    sourceSize.height: 52
                }
                Text {
                    anchors.centerIn: parent
                    visible: logo.status !== Image.Ready
                    text: "tv"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 22
                    color: Theme.textSecondary
                }
            }
            Text {
                anchors.left: logoBox.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: rowItem.current ? 58 : 22
                anchors.verticalCenter: parent.verticalCenter
                text: rowItem.displayName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: rowItem.current ? Theme.accent : "#FFFFFF"
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: rowItem.current ? Font.Bold : Font.Medium
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 22
                anchors.verticalCenter: parent.verticalCenter
                visible: rowItem.current
                text: "equalizer"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.accent
            }
            MouseArea {
                id: rowMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: panel.chosen(rowItem.index)
            }
        }
    }
}
