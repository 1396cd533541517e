import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// "Ara": search the catalogue by title, cast, director or genre. The text becomes the query a
// moment after typing stops; the filters live in the shared state, so the last search is still
// there when the user comes back. Results are one virtualised list of rows: section headings,
// live channels and lines of posters.
FocusScope {
    id: screen

    // As a section of the shell there is no title bar.
    property bool embedded: true
    signal closeRequested()

    readonly property alias searchState: st
    readonly property alias resultList: results
    readonly property bool wide: width >= 900
    readonly property real sideMargin: wide ? 32 : 16
    readonly property real contentWidth: width - 2 * sideMargin
    readonly property real cellMax: wide ? 150 : 120
    readonly property real cardSpacing: 14
    readonly property int columns: Math.max(1, Math.ceil((contentWidth + cardSpacing) / (cellMax + cardSpacing)))
    readonly property real cardWidth: Math.min(cellMax, (contentWidth - (columns - 1) * cardSpacing) / columns)

    SearchScreenState {
        id: st
        columns: screen.columns
    }

    readonly property var typeLabels: [qsTr("Tümü"), qsTr("Canlı TV"), qsTr("Filmler"), qsTr("Diziler")]
    readonly property var fieldChips: [
        { label: qsTr("Ad"), icon: "title", hint: qsTr("Kanal, film, dizi ara…") },
        { label: qsTr("Oyuncu"), icon: "person", hint: qsTr("Oyuncu adı yaz…") },
        { label: qsTr("Yönetmen"), icon: "videocam", hint: qsTr("Yönetmen adı yaz…") },
        { label: qsTr("Tür"), icon: "category", hint: qsTr("Tür yaz (ör. komedi, aksiyon)…") }
    ]
    readonly property var sortLabels: [qsTr("En alakalı"), qsTr("A → Z"), qsTr("Son eklenen"), qsTr("Yıl (yeni)"), qsTr("Puan")]
    readonly property var yearLabels: [qsTr("Tüm yıllar"), qsTr("2024 ve sonrası"), qsTr("2020 – 2023"), qsTr("2010 – 2019"),
                                       qsTr("2000 – 2009"), qsTr("1990 – 1999"), qsTr("1990 öncesi")]
    readonly property var categoryEntries: [qsTr("Tüm kategoriler")].concat(st.categories)

    function listOf(section) {
        return section === SearchRowsModel.LiveSection ? st.live
             : section === SearchRowsModel.MovieSection ? st.movies : st.series
    }
    function openPerson(name, role) {
        ContentOpener.openPerson(name, role)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ListView {
        id: results
        objectName: "searchResults"
        anchors.fill: parent
        clip: true
        model: st.rows
        cacheBuffer: 900
        bottomMargin: 32
        boundsBehavior: Flickable.StopAtBounds

        header: Column {
            id: head
            x: screen.sideMargin
            width: screen.contentWidth
            spacing: 14
            topPadding: screen.embedded ? 24 : 12
            bottomPadding: 12

            // Title bar of the page form.
            Row {
                visible: !screen.embedded
                spacing: 14
                height: visible ? 48 : 0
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
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Ara")
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 26
                    font.weight: Font.Bold
                }
            }

            Connections {
                target: st
                function onTextChanged() {
                    if (searchField.text !== st.text)
                        searchField.text = st.text
                }
            }

            // 1. The search field.
            Item {
                width: parent.width
                height: searchField.implicitHeight
                TvTextField {
                    id: searchField
                    objectName: "searchField"
                    anchors.fill: parent
                    leftPadding: 48
                    rightPadding: clearButton.visible ? 52 : 16
                    placeholderText: screen.fieldChips[st.field].hint
                    inputMethodHints: Qt.ImhNoPredictiveText
                    // The stored query comes back with the screen; an empty one puts the focus here.
                    // As a shell section it leaves the focus where the user is (on the rail, say).
                    Component.onCompleted: {
                        text = st.text
                        if (st.query.trim() === "")
                            Qt.callLater(() => {
                                const holder = screen.Window.activeFocusItem
                                if (!screen.embedded || !holder || FocusTraversal.contains(screen, holder)
                                        || FocusTraversal.contains(holder, screen))
                                    searchField.forceActiveFocus(Qt.OtherFocusReason)
                            })
                    }
                    onTextEdited: st.search(text)
                    onAccepted: st.search(text, true)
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
                    id: clearButton
                    objectName: "clearButton"
                    visible: searchField.text !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    borderRadius: 18
                    onTapped: {
                        searchField.text = ""
                        st.clear()
                        searchField.forceActiveFocus(Qt.OtherFocusReason)
                    }
                    Text {
                        anchors.centerIn: parent
                        text: "close"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 20
                        color: clearButton.focusShown || clearButton.hovered ? Theme.textPrimary : Theme.textSecondary
                    }
                }
            }

            // 2. The filter bar: kinds and menus, then the searched field.
            Flow {
                id: filterLine
                width: parent.width
                spacing: 8
                Repeater {
                    model: screen.typeLabels
                    FilterChip {
                        required property int index
                        required property string modelData
                        objectName: "typeChip" + index
                        label: modelData
                        selected: st.type === index
                        onTapped: st.setType(index)
                    }
                }
                SearchMenuButton {
                    objectName: "sortMenu"
                    icon: "sort"
                    entries: screen.sortLabels
                    currentIndex: st.sort
                    onChosen: (i) => st.setSort(i)
                }
                SearchMenuButton {
                    objectName: "yearMenu"
                    visible: st.type !== 1
                    icon: "calendar_today"
                    entries: screen.yearLabels
                    currentIndex: st.yearRow
                    onChosen: (i) => st.setYearRow(i)
                }
                SearchMenuButton {
                    objectName: "categoryMenu"
                    visible: st.categories.length > 0
                    icon: "folder_open"
                    entries: screen.categoryEntries
                    currentIndex: st.category === null ? 0 : Math.max(0, st.categories.indexOf(st.category) + 1)
                    onChosen: (i) => st.setCategory(i === 0 ? null : st.categories[i - 1])
                }
            }
            Flow {
                width: parent.width
                spacing: 8
                Text {
                    height: 36
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("Ara:")
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    color: Theme.textSecondary
                    rightPadding: 4
                }
                Repeater {
                    model: screen.fieldChips
                    FilterChip {
                        required property int index
                        required property var modelData
                        objectName: "fieldChip" + index
                        label: modelData.label
                        icon: modelData.icon
                        selected: st.field === index
                        onTapped: st.setField(index)
                    }
                }
            }

            // 3. The person the query names, or a shortcut to a person page.
            SearchPersonCard {
                objectName: "personCard"
                visible: st.personShown
                width: Math.min(parent.width, 560)
                name: st.personName
                photo: st.personPhoto
                director: st.personDirector
                count: st.personCount
                onTapped: screen.openPerson(st.personName, st.personDirector ? "Yönetmen" : "Oyuncu")
            }
            TvFocusable {
                id: shortcut
                objectName: "personShortcut"
                visible: st.shortcutShown
                width: Math.min(parent.width, 560)
                height: 52
                borderRadius: 14
                focusScale: 1.02
                onTapped: screen.openPerson(st.shortcutName, st.shortcutRole)
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: shortcut.hovered || shortcut.focusShown ? Theme.cardHover : Theme.card
                    border.width: 1
                    border.color: Theme.divider
                    Row {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 28
                        spacing: 12
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "person_search"
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 22
                            color: Theme.accent
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - roleText.implicitWidth - 80)
                            elide: Text.ElideRight
                            text: st.shortcutName
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            color: Theme.textPrimary
                        }
                        Text {
                            id: roleText
                            anchors.verticalCenter: parent.verticalCenter
                            text: "  ·  " + qsTr("{role} sayfası").replace("{role}", st.shortcutRole === "Yönetmen" ? qsTr("Yönetmen") : qsTr("Oyuncu"))
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            color: Theme.textSecondary
                        }
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "chevron_right"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 22
                        color: Theme.textSecondary
                    }
                }
            }

            // 4. The index is being built.
            Rectangle {
                objectName: "buildingLine"
                visible: st.building
                width: parent.width
                height: 2
                color: Theme.divider
                clip: true
                Rectangle {
                    id: runner
                    width: parent.width * 0.3
                    height: 2
                    color: Theme.accent
                    NumberAnimation on x {
                        running: st.building
                        loops: Animation.Infinite
                        from: -runner.width
                        to: screen.contentWidth
                        duration: 1100
                    }
                }
            }

            // 5. Nothing asked yet, or nothing found.
            Item {
                visible: st.idle
                width: parent.width
                height: visible ? 260 : 0
                Text {
                    objectName: "idleMark"
                    anchors.centerIn: parent
                    text: "search"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 120
                    color: Qt.rgba(1, 1, 1, 0.06)
                }
            }
            Column {
                objectName: "nothingFound"
                visible: st.nothingFound
                width: parent.width
                spacing: 10
                topPadding: 48
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "search_off"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 72
                    color: Qt.rgba(1, 1, 1, 0.12)
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    text: st.query === "" ? qsTr("Sonuç bulunamadı")
                                          : qsTr("\"{q}\" için sonuç bulunamadı").replace("{q}", st.query)
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    color: Theme.textSecondary
                }
            }
        }

        delegate: Item {
            id: rowItem
            required property int index
            required property int kind
            required property int section
            required property int first
            required property int span
            required property int total

            x: screen.sideMargin
            width: screen.contentWidth
            height: kind === SearchRowsModel.Heading ? 56
                  : kind === SearchRowsModel.LiveRow ? 72
                  : Math.round(screen.cardWidth * 1.5) + 62

            // Section heading: title, count and, in the "Tümü" view, a way to see every result.
            Item {
                visible: rowItem.kind === SearchRowsModel.Heading
                anchors.fill: parent
                Row {
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 12
                    spacing: 10
                    Text {
                        text: screen.typeLabels[rowItem.section + 1]
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }
                    Text {
                        anchors.baseline: parent.children[0].baseline
                        text: qsTr("{n} sonuç").replace("{n}", rowItem.total)
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.textSecondary
                    }
                }
                TvFocusable {
                    id: showAll
                    objectName: "showAll" + rowItem.section
                    visible: rowItem.kind === SearchRowsModel.Heading && st.type === 0
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    width: showAllText.implicitWidth + 24
                    height: 34
                    borderRadius: 17
                    onTapped: st.setType(rowItem.section + 1)
                    Rectangle {
                        anchors.fill: parent
                        radius: 17
                        color: showAll.hovered || showAll.focusShown ? Theme.accentSoft : "transparent"
                        Text {
                            id: showAllText
                            anchors.centerIn: parent
                            text: qsTr("Tümünü göster")
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: Theme.accent
                        }
                    }
                }
            }

            Loader {
                active: rowItem.kind === SearchRowsModel.LiveRow
                visible: active
                width: parent.width
                sourceComponent: SearchLiveRow {
                    readonly property var entry: st.live.get(rowItem.first)
                    objectName: "liveRow" + rowItem.first
                    width: rowItem.width
                    displayName: entry.displayName || ""
                    groupTitle: entry.groupTitle || ""
                    logoUrl: entry.logoUrl || ""
                    onTapped: st.openLive(rowItem.first)
                }
            }

            Loader {
                active: rowItem.kind === SearchRowsModel.PosterRow
                visible: active
                sourceComponent: Row {
                    spacing: screen.cardSpacing
                    Repeater {
                        model: rowItem.span
                        Item {
                            id: cell
                            required property int index
                            readonly property int item: rowItem.first + index
                            readonly property var list: screen.listOf(rowItem.section)
                            readonly property var entry: list.get(item)
                            width: screen.cardWidth
                            height: card.height
                            PosterCard {
                                id: card
                                objectName: "poster" + rowItem.section + "_" + cell.item
                                index: cell.item
                                list: cell.list
                                cardWidth: screen.cardWidth
                                channelId: cell.entry.channelId || ""
                                displayName: cell.entry.displayName || ""
                                logoUrl: cell.entry.logoUrl || ""
                                streamType: cell.entry.streamType || 0
                            }
                        }
                    }
                }
            }
        }
    }
}
