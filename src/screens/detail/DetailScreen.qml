import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// The page of one movie or series: poster, title, facts, actions, plot and people, and for a
// series its seasons and episodes. Everything the record carries shows in the first frame;
// the server's information fills in once it arrives.
FocusScope {
    id: page
    objectName: "detailScreen"

    required property var channel
    readonly property alias screenState: st
    readonly property bool wide: width >= 720

    DetailScreenState {
        id: st
        channel: page.channel
    }

    StackView.onActivated: st.refresh()

    Keys.onPressed: (event) => {
        if (TvKeys.isBack(event.key) && page.StackView.view) {
            event.accepted = true
            page.StackView.view.pop()
        }
    }

    // --- background: the poster, faint, under a gradient ---
    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    NetImage {
        anchors.fill: parent
        opacity: 0.16
        source: st.posterUrl
        placeholderIcon: ""
        placeholderColor: "transparent"
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0.04, 0.04, 0.04, 0.3) }
            GradientStop { position: 0.6; color: Qt.rgba(0.04, 0.04, 0.04, 0.92) }
            GradientStop { position: 1; color: Theme.background }
        }
    }

    Flickable {
        id: scroller
        objectName: "detailScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.height + 64
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            x: page.wide ? 48 : 20
            y: 72
            width: scroller.width - 2 * x
            spacing: 28

            // --- header: poster beside (wide) or above (narrow) the information ---
            Flow {
                id: header
                width: parent.width
                spacing: 32

                NetImage {
                    id: poster
                    objectName: "poster_" + st.itemId
                    width: page.wide ? 240 : 180
                    height: width * 1.5
                    x: page.wide ? 0 : (header.width - width) / 2
                    radius: 16
                    source: st.posterUrl
                    placeholderIcon: st.isSeries ? "video_library" : "movie"
                }

                Column {
                    id: infoColumn
                    width: page.wide ? header.width - poster.width - header.spacing : header.width
                    spacing: 18

                    Text {
                        objectName: "detailTitle"
                        width: parent.width
                        text: st.title
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font.family: Theme.fontFamily
                        font.pixelSize: page.wide ? 36 : 28
                        font.weight: Font.ExtraBold
                        font.letterSpacing: -0.5
                        color: Theme.textPrimary
                    }

                    Flow {
                        objectName: "detailFacts"
                        width: parent.width
                        spacing: 8
                        visible: st.facts.length > 0
                        Repeater {
                            model: st.facts
                            delegate: Rectangle {
                                required property var modelData
                                height: 30
                                width: factRow.implicitWidth + 20
                                radius: 15
                                color: Qt.rgba(1, 1, 1, 0.07)
                                Row {
                                    id: factRow
                                    anchors.centerIn: parent
                                    spacing: 5
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: modelData.icon
                                        textFormat: Text.PlainText
                                        font.family: Theme.iconFamily
                                        font.pixelSize: 16
                                        color: modelData.icon === "star" ? "#F5C518" : Theme.textSecondary
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: modelData.text
                                        textFormat: Text.PlainText
                                        font.family: Theme.fontFamily
                                        font.pixelSize: 13
                                        font.weight: Font.Medium
                                        color: Theme.textPrimary
                                    }
                                }
                            }
                        }
                    }

                    // --- actions ---
                    Column {
                        width: parent.width
                        spacing: 12
                        Flow {
                            width: parent.width
                            spacing: 12
                            DetailButton {
                                id: playButton
                                objectName: "playButton"
                                primary: true
                                icon: "play_arrow"
                                label: st.playLabel
                                enabled: st.playEnabled
                                autofocus: true
                                onTapped: st.play()
                            }
                            DetailButton {
                                objectName: "restartButton"
                                visible: st.resumable
                                icon: "replay"
                                label: qsTr("Baştan başla")
                                onTapped: st.restart()
                            }
                            DetailButton {
                                objectName: "favoriteButton"
                                icon: st.favorite ? "favorite" : "favorite_border"
                                iconColor: st.favorite ? Theme.accent : Theme.textPrimary
                                label: st.favorite ? qsTr("Favorilerde") : qsTr("Favorilere ekle")
                                onTapped: st.toggleFavorite()
                            }
                        }
                        Rectangle {
                            objectName: "movieProgress"
                            visible: st.progress >= 0
                            width: 280
                            height: 4
                            radius: 2
                            color: Qt.rgba(1, 1, 1, 0.12)
                            Rectangle {
                                width: parent.width * Math.max(0, st.progress)
                                height: parent.height
                                radius: 2
                                color: Theme.accent
                            }
                        }
                    }

                    Text {
                        objectName: "detailPlot"
                        visible: text !== ""
                        width: parent.width
                        text: st.plot
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        lineHeight: 1.3
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        color: "#CFCFCF"
                    }

                    DetailPeopleLine {
                        width: parent.width
                        label: qsTr("Yönetmen")
                        role: "Yönetmen"
                        names: st.directors
                        onPersonChosen: (name, role) => st.openPerson(name, role)
                    }
                    DetailPeopleLine {
                        width: parent.width
                        label: qsTr("Oyuncular")
                        role: "Oyuncu"
                        names: st.cast
                        onPersonChosen: (name, role) => st.openPerson(name, role)
                    }

                    BusyIndicator {
                        objectName: "movieSpinner"
                        visible: !st.isSeries && st.loading
                        running: visible
                        width: 28
                        height: 28
                        padding: 0
                    }
                }
            }

            // --- seasons and episodes ---
            Column {
                objectName: "episodesSection"
                visible: st.isSeries
                width: parent.width
                spacing: 14

                BrandLoader {
                    visible: st.loading
                    size: 48
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Text {
                    objectName: "noEpisodes"
                    visible: !st.loading && st.seasonNumbers.length === 0
                    text: qsTr("Bölüm bilgisi bulunamadı")
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    color: Theme.textSecondary
                }
                ListView {
                    id: seasonChips
                    objectName: "seasonChips"
                    visible: !st.loading && st.seasonNumbers.length > 0
                    width: parent.width
                    height: 44
                    orientation: ListView.Horizontal
                    spacing: 10
                    clip: true
                    model: st.seasonNumbers
                    delegate: TvFocusable {
                        id: chip
                        required property var modelData
                        readonly property bool current: modelData === st.season
                        objectName: "seasonChip" + modelData
                        height: 40
                        y: 2
                        width: chipLabel.implicitWidth + 32
                        borderRadius: 20
                        onTapped: st.season = chip.modelData
                        Rectangle {
                            anchors.fill: parent
                            radius: 20
                            color: chip.current ? Theme.accent : (chip.hovered || chip.focusShown ? Theme.cardHover : Theme.card)
                            Text {
                                id: chipLabel
                                anchors.centerIn: parent
                                text: qsTr("Sezon {n}").replace("{n}", chip.modelData)
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: chip.current ? "#FFFFFF" : Theme.textPrimary
                            }
                        }
                    }
                }
                Column {
                    objectName: "episodeList"
                    visible: !st.loading
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: st.episodes
                        delegate: DetailEpisodeTile {
                            objectName: "episodeTile" + index
                            width: parent ? parent.width : 0
                            onTapped: st.playEpisodeAt(index)
                        }
                    }
                }
            }
        }
    }

    // --- back button ---
    TvFocusable {
        id: backButton
        objectName: "detailBack"
        x: 16
        y: 16
        width: 44
        height: 44
        borderRadius: 22
        onTapped: if (page.StackView.view) page.StackView.view.pop()
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: backButton.hovered || backButton.focusShown ? Theme.cardHover : Qt.rgba(0, 0, 0, 0.45)
            Text {
                anchors.centerIn: parent
                text: "arrow_back"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.textPrimary
            }
        }
    }
}
