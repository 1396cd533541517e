import QtQuick
import Zenvio

// The favourites of the active playlist: favourite channels (played with each other as the zap
// list) and favourite movies and series, or a hint when there are none.
FocusScope {
    id: screen
    objectName: "favoritesScreen"

    readonly property alias favoritesState: st
    readonly property bool wide: width >= 720
    readonly property real side: wide ? 28 : 14

    FavoritesScreenState { id: st }

    // With no favourite channels the first poster takes the focus; else nothing does.
    function placeInitialFocus() {
        if (st.channels.count > 0 || st.titles.count === 0)
            return
        titlesRow.list.positionViewAtBeginning()
        const card = titlesRow.list.itemAtIndex(0)
        if (card)
            card.forceActiveFocus(Qt.OtherFocusReason)
    }
    Component.onCompleted: Qt.callLater(placeInitialFocus)

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            height: parent.height * 0.5
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.backgroundTop }
                GradientStop { position: 1; color: Theme.background }
            }
        }
    }

    Column {
        objectName: "favoritesEmpty"
        visible: st.empty
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "favorite_border"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 88
            color: Qt.rgba(1, 1, 1, 0.12)
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Henüz favori eklemedin")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.Bold
            color: Theme.textPrimary
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Kanal ya da içerik sayfasında ♥ simgesine bas")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.textSecondary
        }
    }

    Flickable {
        id: flick
        objectName: "favoritesFlick"
        anchors.fill: parent
        visible: !st.empty
        contentWidth: width
        contentHeight: rows.height + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: rows
            x: screen.side - 16
            width: flick.width - 2 * x
            spacing: 22
            topPadding: 22

            ContentRow {
                id: channelsRow
                objectName: "favoriteChannelsRow"
                width: parent.width
                title: qsTr("Kanallar")
                icon: "live_tv"
                rowHeight: 110
                model: st.channels
                delegate: ChannelCard { list: st.channels }
            }
            ContentRow {
                id: titlesRow
                objectName: "favoriteTitlesRow"
                width: parent.width
                title: qsTr("Filmler ve diziler")
                icon: "movie"
                rowHeight: 210
                model: st.titles
                delegate: PosterCard {
                    list: st.titles
                    cardWidth: 130
                    fitHeight: 210
                }
            }
        }
    }
}
