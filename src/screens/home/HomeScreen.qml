import QtQuick
import Zenvio

// The first section of the shell: the header, the ad banner, the featured carousel and the rows
// (continue watching, recent and favourite channels, favourite titles, the latest movies and
// series, live TV, people). Everything follows the shared state.
FocusScope {
    id: screen
    objectName: "homeScreen"

    // Pieces that other parts of the application provide; each stays empty until set.
    // The notification bell at the right end of the header.
    property Component bell: null
    // The ad banner under the header.
    property Component banner: null
    // The settings screen the narrow header's "Ayarlar" opens as a page.
    property Component settingsPage: null
    // The favourites screen the narrow header's "Favoriler" opens as a page.
    property Component favoritesPage: null

    // Switches the shell's section: 1 live TV, 2 movies, 3 series (6 settings, without a page).
    signal sectionRequested(int index)
    // Shows `page` as a page of its own whose title bar reads `title`.
    signal pageRequested(string title, Component page)

    readonly property alias homeState: st
    readonly property alias carousel: carousel
    // Sizes follow the window (the narrow header stands in for the rail's missing entries).
    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property bool wide: windowWidth >= 720
    readonly property real side: wide ? 28 : 14
    // The control the screen focused at entry; once the focus is elsewhere inside the screen
    // the user has moved it, and picks that arrive later leave it there.
    property Item placed: null
    // Rows further down make their cards over the next frames, one row a frame, so that the
    // first frame builds little more than what it shows. Counted in page order.
    property int builtRows: 1
    readonly property int rowTotal: 8
    Connections {
        target: screen.Window.window
        enabled: screen.builtRows < screen.rowTotal && st.view === HomeScreenState.Rows
        function onFrameSwapped() { screen.builtRows = Math.min(screen.rowTotal, screen.builtRows + 1) }
    }
    onBuiltRowsChanged: Qt.callLater(placeInitialFocus)

    HomeScreenState { id: st }

    function openAsPage(title, page) {
        pageRequested(title, page)
    }

    // The focus at entry: the carousel's first "İzle", else the first card of the first row
    // with cards, else the retry button of the error view.
    function placeInitialFocus() {
        const current = Window.activeFocusItem
        if (placed && current !== placed)
            return
        // The user went elsewhere (the rail) before anything here could take the focus.
        if (!placed && movedAway && current && !FocusTraversal.contains(screen, current))
            return
        if (st.view === HomeScreenState.Error) {
            retryButton.forceActiveFocus(Qt.OtherFocusReason)
            placed = retryButton
            return
        }
        if (st.view !== HomeScreenState.Rows)
            return
        if (st.featuredShown && carousel.count > 0) {
            // The first card may have scrolled the page down while the picks were chosen.
            flick.contentY = 0
            placed = carousel.focusFirst()
            return
        }
        // While the picks are still being chosen the first card holds the focus; picks that come
        // later take it over only if it is still there, never from wherever the user has gone
        // meanwhile (the rail, another row).
        const row = rowFor(st.firstRow)
        if (row && row.count > 0) {
            row.list.positionViewAtBeginning()
            row.list.currentIndex = 0
            const card = row.list.itemAtIndex(0)
            if (card) {
                card.forceActiveFocus(Qt.OtherFocusReason)
                placed = card
            }
        }
    }
    function rowFor(name) {
        switch (name) {
        case "continue": return continueRow
        case "recent": return recentRow
        case "favoriteChannels": return favoriteChannelsRow
        case "favoriteTitles": return favoriteTitlesRow
        case "latestMovies": return latestMoviesRow
        case "latestSeries": return latestSeriesRow
        case "live": return liveRow
        }
        return null
    }

    Component.onCompleted: Qt.callLater(placeInitialFocus)

    // While nothing here can hold the focus (loading), the shell parks it outside the screen,
    // on its navigation. A move from there to a neighbour in the same navigation is the user's,
    // and the rows that come later leave the focus where it went; a dialog or an ad taking the
    // focus for a while is not such a move.
    property Item parkedAt: null
    property bool movedAway: false
    function sharedParent(a, b) {
        const chain = new Set()
        for (let p = a; p; p = p.parent)
            chain.add(p)
        for (let p = b; p; p = p.parent)
            if (chain.has(p))
                return p
        return null
    }
    Connections {
        target: screen.Window.window
        enabled: screen.placed === null && !screen.movedAway
        function onActiveFocusItemChanged() {
            const current = screen.Window.activeFocusItem
            if (!current || FocusTraversal.contains(screen, current) || FocusTraversal.contains(current, screen))
                return
            if (screen.parkedAt === null) {
                screen.parkedAt = current
                return
            }
            const shared = screen.sharedParent(screen.parkedAt, current)
            if (current !== screen.parkedAt && shared && !FocusTraversal.contains(shared, screen))
                screen.movedAway = true
            else
                screen.parkedAt = current
        }
    }

    Connections {
        target: st
        function onViewChanged() { Qt.callLater(screen.placeInitialFocus) }
        function onFeaturedChanged() { Qt.callLater(screen.placeInitialFocus) }
        function onRowsChanged() { Qt.callLater(screen.placeInitialFocus) }
    }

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

    // --- loading ---
    Column {
        objectName: "homeLoading"
        visible: st.view === HomeScreenState.Loading
        anchors.centerIn: parent
        spacing: 26
        FancyLoader {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 80
        }
        ShimmerText {
            anchors.horizontalCenter: parent.horizontalCenter
            width: implicitWidth
            height: implicitHeight
            text: qsTr("İçerikler yükleniyor")
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.textSecondary
        }
    }

    // --- error ---
    Column {
        objectName: "homeError"
        visible: st.view === HomeScreenState.Error
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 440)
        spacing: 14
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "cloud_off"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 64
            color: Theme.textMuted
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Sunucuya ulaşılamadı")
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.Bold
            color: Theme.textPrimary
        }
        Text {
            objectName: "homeErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: st.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.textSecondary
        }
        HomeButton {
            id: retryButton
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            primary: true
            icon: "refresh"
            label: qsTr("Tekrar dene")
            onTapped: st.retry()
        }
    }

    // --- rows ---
    Flickable {
        id: flick
        objectName: "homeFlick"
        anchors.fill: parent
        visible: st.view === HomeScreenState.Rows
        contentWidth: width
        contentHeight: page.height + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: page
            width: flick.width
            spacing: 18
            topPadding: 14

            // Header: the brand at the left, the narrow window's shortcuts, the bell at the right.
            Item {
                id: header
                objectName: "homeHeader"
                x: screen.side
                width: page.width - 2 * screen.side
                height: 48
                Row {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    BrandMark {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 34
                    }
                    BrandWordmark {
                        anchors.verticalCenter: parent.verticalCenter
                        pixelSize: 22
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    HomeButton {
                        id: headerFavorites
                        objectName: "headerFavorites"
                        visible: !screen.wide
                        icon: "favorite_border"
                        onTapped: if (screen.favoritesPage) screen.openAsPage(qsTr("Favoriler"), screen.favoritesPage)
                        TipBubble {
                            visible: headerFavorites.hovered || headerFavorites.focusShown
                            text: qsTr("Favoriler")
                        }
                    }
                    HomeButton {
                        id: headerSettings
                        objectName: "headerSettings"
                        visible: !screen.wide
                        icon: "settings"
                        onTapped: {
                            if (screen.settingsPage)
                                screen.openAsPage(qsTr("Ayarlar"), screen.settingsPage)
                            else
                                screen.sectionRequested(6)
                        }
                        TipBubble {
                            visible: headerSettings.hovered || headerSettings.focusShown
                            text: qsTr("Ayarlar")
                        }
                    }
                    // The notification bell's place.
                    Loader {
                        id: bellSlot
                        objectName: "bellSlot"
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: screen.bell
                    }
                }
            }

            // The ad banner's place.
            Loader {
                id: bannerSlot
                objectName: "bannerSlot"
                x: screen.side
                width: page.width - 2 * screen.side
                height: item ? item.implicitHeight : 0
                sourceComponent: screen.banner
            }

            FeaturedCarousel {
                id: carousel
                objectName: "featuredCarousel"
                visible: st.featuredShown
                width: page.width
                height: visible ? (screen.wide ? 384 : (anyPlot ? 332 : 256)) : 0
                model: st.featuredShown ? st.featured : null
                key: st.featuredKey
                wide: screen.wide
                active: screen.visible
                anyPlot: {
                    st.featuredKey
                    for (let i = 0; i < st.featured.count; ++i)
                        if (st.hero(i).plot !== "")
                            return true
                    return false
                }
                heroOf: (row) => st.hero(row)
                onWatchRequested: (row) => st.watchFeatured(row)
                onDetailRequested: (row) => st.openFeaturedDetail(row)
            }
            Item {
                width: 1
                height: carousel.visible && carousel.count > 1 ? 12 : 0
            }

            ContentRow {
                id: continueRow
                objectName: "continueRow"
                x: screen.side - 16
                width: page.width - 2 * x
                title: qsTr("İzlemeye devam et")
                icon: "play_circle_outline"
                rowHeight: 210
                model: screen.builtRows > 0 ? st.continueWatching : null
                delegate: PosterCard {
                    id: continueCard
                    list: st.continueWatching
                    cardWidth: 130
                    fitHeight: 210
                    removable: true
                    onRemoveRequested: removeDialog.openFor(continueCard.channelId, continueCard.displayName,
                                                            continueCard)
                }
            }
            ContentRow {
                id: recentRow
                objectName: "recentRow"
                x: screen.side - 16
                width: page.width - 2 * x
                title: qsTr("Son izlenen kanallar")
                icon: "history"
                rowHeight: 110
                model: screen.builtRows > 1 ? st.recentChannels : null
                delegate: ChannelCard { list: st.recentChannels }
            }
            ContentRow {
                id: favoriteChannelsRow
                objectName: "favoriteChannelsRow"
                x: screen.side - 16
                width: page.width - 2 * x
                title: qsTr("Favori kanallar")
                icon: "favorite"
                rowHeight: 110
                model: screen.builtRows > 2 ? st.favoriteChannels : null
                delegate: ChannelCard { list: st.favoriteChannels }
            }
            ContentRow {
                id: favoriteTitlesRow
                objectName: "favoriteTitlesRow"
                x: screen.side - 16
                width: page.width - 2 * x
                title: qsTr("Favori film ve diziler")
                icon: "favorite"
                rowHeight: 210
                model: screen.builtRows > 3 ? st.favoriteTitles : null
                delegate: PosterCard {
                    list: st.favoriteTitles
                    cardWidth: 130
                    fitHeight: 210
                }
            }
            ContentRow {
                id: latestMoviesRow
                objectName: "latestMoviesRow"
                x: screen.side - 16
                width: page.width - 2 * x
                title: qsTr("Son eklenen filmler")
                icon: "movie"
                rowHeight: 210
                showAll: true
                model: screen.builtRows > 4 ? st.latestMovies : null
                onShowAllRequested: screen.sectionRequested(2)
                delegate: PosterCard {
                    list: st.latestMovies
                    cardWidth: 130
                    fitHeight: 210
                }
            }
            ContentRow {
                id: latestSeriesRow
                objectName: "latestSeriesRow"
                x: screen.side - 16
                width: page.width - 2 * x
                title: qsTr("Son eklenen diziler")
                icon: "video_library"
                rowHeight: 210
                showAll: true
                model: screen.builtRows > 5 ? st.latestSeries : null
                onShowAllRequested: screen.sectionRequested(3)
                delegate: PosterCard {
                    list: st.latestSeries
                    cardWidth: 130
                    fitHeight: 210
                }
            }
            ContentRow {
                id: liveRow
                objectName: "liveRow"
                x: screen.side - 16
                width: page.width - 2 * x
                title: qsTr("Canlı TV")
                icon: "live_tv"
                rowHeight: 110
                showAll: true
                model: screen.builtRows > 6 ? st.liveChannels : null
                onShowAllRequested: screen.sectionRequested(1)
                delegate: ChannelCard { list: st.liveChannels }
            }
            PeopleRow {
                id: peopleRow
                objectName: "peopleRow"
                x: screen.side - 16
                width: page.width - 2 * x
                model: screen.builtRows > 7 ? st.people : null
                onPersonChosen: (name, role) => st.openPerson(name, role)
            }
            Text {
                objectName: "homeEmpty"
                visible: st.catalogueEmpty
                x: screen.side
                width: page.width - 2 * screen.side
                topPadding: 40
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Bu listede içerik bulunamadı")
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: Theme.textSecondary
            }
        }
    }

    RemoveDialog {
        id: removeDialog
        objectName: "removeDialog"
        onRemoveConfirmed: (id) => st.removeFromContinue(id)
    }
}
