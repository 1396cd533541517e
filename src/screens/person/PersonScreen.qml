import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// The page of an actor or director: portrait, name, facts and biography from the panel, then
// every movie and series of the list that names the person, with a filter field, kind chips
// and two orders.
FocusScope {
    id: screen

    // As written in the catalogue or typed; the role is "Oyuncu" or "Yönetmen".
    property string name: ""
    property string role: "Oyuncu"
    signal closeRequested()

    readonly property alias personState: ps
    readonly property bool wide: width >= 900
    readonly property real sideMargin: wide ? 32 : 16
    readonly property real contentWidth: width - 2 * sideMargin
    readonly property real cellMax: wide ? 150 : 120
    readonly property real cardSpacing: 14
    readonly property int columns: Math.max(1, Math.ceil((contentWidth + cardSpacing) / (cellMax + cardSpacing)))
    readonly property real cardWidth: Math.min(cellMax, (contentWidth - (columns - 1) * cardSpacing) / columns)
    readonly property bool showLoader: ps.indexLoading || (ps.loading && ps.itemCount === 0)

    PersonScreenState {
        id: ps
        name: screen.name
        role: screen.role
    }
    Component.onCompleted: ps.load()

    // The first title takes the focus once the list is there.
    property bool focusedList: false
    function focusFirstTitle() {
        if (focusedList)
            return
        const first = movieGrid.count > 0 ? movieGrid.itemAt(0) : (seriesGrid.count > 0 ? seriesGrid.itemAt(0) : null)
        if (first) {
            focusedList = true
            first.forceActiveFocus(Qt.OtherFocusReason)
        }
    }
    Connections {
        target: ps
        function onShownChanged() { Qt.callLater(screen.focusFirstTitle) }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Flickable {
        id: flick
        objectName: "personFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: page
            x: screen.sideMargin
            width: screen.contentWidth
            spacing: 18
            topPadding: 12

            // The (empty) title bar: only the way back.
            TvFocusable {
                id: backButton
                objectName: "backButton"
                width: 44
                height: 44
                borderRadius: 22
                onTapped: screen.closeRequested()
                Rectangle {
                    anchors.fill: parent
                    radius: 22
                    color: backButton.hovered ? Theme.cardHover : Theme.card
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

            // 1. Header: portrait, name, facts, biography.
            Row {
                id: header
                width: parent.width
                spacing: 20
                readonly property real portraitWidth: screen.wide ? 120 : 92
                NetImage {
                    id: portrait
                    objectName: "portrait"
                    width: header.portraitWidth
                    height: header.portraitWidth * 1.5
                    radius: 14
                    source: ps.photo
                    placeholderIcon: "person"
                }
                Column {
                    width: header.width - header.portraitWidth - header.spacing
                    spacing: 8
                    Text {
                        objectName: "personName"
                        width: parent.width
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        text: ps.shownName
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: screen.wide ? 30 : 24
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }
                    Text {
                        objectName: "facts"
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: [ps.role === "Yönetmen" ? qsTr("Yönetmen") : qsTr("Oyuncu"), ps.birthYear, ps.place]
                              .filter(t => t !== "").join(" · ")
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        color: Theme.textSecondary
                    }
                    TvFocusable {
                        id: bioToggle
                        objectName: "bio"
                        property bool open: false
                        visible: ps.bio !== ""
                        width: parent.width
                        height: bioText.height + 12
                        borderRadius: 10
                        focusScale: 1.0
                        clip: true
                        onTapped: open = !open
                        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                        Text {
                            id: bioText
                            y: 6
                            width: parent.width
                            wrapMode: Text.Wrap
                            maximumLineCount: bioToggle.open ? 1000 : (screen.wide ? 8 : 6)
                            elide: Text.ElideRight
                            text: ps.bio
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            lineHeight: 1.3
                            color: Theme.textPrimary
                        }
                    }
                }
            }

            // 2. Loading.
            Item {
                visible: screen.showLoader
                width: parent.width
                height: visible ? 160 : 0
                BrandLoader {
                    objectName: "loader"
                    anchors.centerIn: parent
                    size: 64
                }
            }

            // 3. Nothing in the list names the person.
            Text {
                objectName: "noItems"
                visible: !screen.showLoader && ps.itemCount === 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                topPadding: 40
                text: qsTr("İçerik bulunamadı")
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: Theme.textSecondary
            }

            // 4. Filters.
            Column {
                visible: !screen.showLoader && ps.itemCount > 0
                width: parent.width
                spacing: 12
                Item {
                    width: Math.min(parent.width, 520)
                    height: filterField.implicitHeight
                    TvTextField {
                        id: filterField
                        objectName: "filterField"
                        anchors.fill: parent
                        leftPadding: 48
                        rightPadding: clearFilter.visible ? 52 : 16
                        placeholderText: qsTr("Bu listede ara")
                        inputMethodHints: Qt.ImhNoPredictiveText
                        onTextEdited: ps.filterText = text
                    }
                    Text {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: "search"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 22
                        color: Theme.textSecondary
                    }
                    TvFocusable {
                        id: clearFilter
                        objectName: "clearFilter"
                        visible: filterField.text !== ""
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36
                        height: 36
                        borderRadius: 18
                        onTapped: {
                            filterField.text = ""
                            ps.filterText = ""
                            filterField.forceActiveFocus(Qt.OtherFocusReason)
                        }
                        Text {
                            anchors.centerIn: parent
                            text: "close"
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 20
                            color: Theme.textSecondary
                        }
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: ps.mixedKinds ? [qsTr("Tümü"), qsTr("Filmler"), qsTr("Diziler")] : []
                        FilterChip {
                            required property int index
                            required property string modelData
                            objectName: "kindChip" + index
                            label: modelData
                            selected: ps.kind === index
                            onTapped: ps.kind = index
                        }
                    }
                    FilterChip {
                        objectName: "sortNewest"
                        label: qsTr("En yeni")
                        selected: ps.sort === 0
                        onTapped: ps.sort = 0
                    }
                    FilterChip {
                        objectName: "sortName"
                        label: qsTr("A → Z")
                        selected: ps.sort === 2
                        onTapped: ps.sort = 2
                    }
                }
            }

            // 5. Filtered down to nothing.
            Text {
                objectName: "noneShown"
                visible: !screen.showLoader && ps.itemCount > 0 && ps.movies.count + ps.series.count === 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                topPadding: 24
                text: qsTr("Sonuç bulunamadı")
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: Theme.textSecondary
            }

            // 6, 7. Movies, then series.
            SectionTitle { visible: !screen.showLoader && ps.movies.count > 0; label: qsTr("Filmler"); count: ps.movies.count }
            Flow {
                visible: !screen.showLoader && ps.movies.count > 0
                width: parent.width
                spacing: screen.cardSpacing
                Repeater {
                    id: movieGrid
                    model: ps.movies
                    PosterCard {
                        objectName: "movie" + index
                        list: ps.movies
                        cardWidth: screen.cardWidth
                    }
                }
            }
            SectionTitle { visible: !screen.showLoader && ps.series.count > 0; label: qsTr("Diziler"); count: ps.series.count }
            Flow {
                visible: !screen.showLoader && ps.series.count > 0
                width: parent.width
                spacing: screen.cardSpacing
                Repeater {
                    id: seriesGrid
                    model: ps.series
                    PosterCard {
                        objectName: "series" + index
                        list: ps.series
                        cardWidth: screen.cardWidth
                    }
                }
            }
        }
    }

    component SectionTitle: Row {
        property string label
        property int count
        spacing: 10
        topPadding: 8
        Text {
            id: titleText
            text: parent.label
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.Bold
            color: Theme.textPrimary
        }
        Text {
            anchors.baseline: titleText.baseline
            text: parent.count
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.textSecondary
        }
    }
}
