import QtQuick
import Zenvio

// A titled horizontal row of cards: the heading (icon, title and an optional "Tümü" action)
// above a list whose cards are built as they scroll into view. A row without items takes no
// space at all.
Column {
    id: row

    property string title: ""
    property string icon: ""
    property real rowHeight: 110
    property alias model: list.model
    property alias delegate: list.delegate
    property bool showAll: false
    readonly property int count: list.count
    readonly property alias list: list

    signal showAllRequested()

    visible: count > 0
    height: visible ? implicitHeight : 0
    spacing: 10

    Item {
        width: row.width
        height: 28
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: row.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 20
                color: Theme.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: row.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 17
                font.weight: Font.Bold
                color: Theme.textPrimary
            }
        }
        TvFocusable {
            id: showAllButton
            visible: row.showAll
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: showAllText.implicitWidth + 20
            height: 28
            borderRadius: 8
            focusScale: 1.04
            onTapped: row.showAllRequested()
            Text {
                id: showAllText
                anchors.centerIn: parent
                text: qsTr("Tümü")
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.accent
            }
        }
    }

    // Room above and below the cards for their focus glow and enlargement: the list clips
    // nothing itself (a sideways list keeps its cards at its top edge whatever its margins), the
    // frame around it clips ten pixels further out.
    Item {
        width: row.width
        height: row.rowHeight + 20
        clip: true
        ListView {
            id: list
            y: 10
            width: parent.width
            height: row.rowHeight
            orientation: ListView.Horizontal
            spacing: 12
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: 300
            leftMargin: 16
            rightMargin: 16
            // A card that takes the focus brings its whole row into view, heading included.
            onActiveFocusChanged: if (activeFocus) Qt.callLater(() => FocusTraversal.ensureVisible(row))
        }
    }
}
