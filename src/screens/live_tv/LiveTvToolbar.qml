import QtQuick
import Zenvio

// The head of a live TV view: the title block (back button in a channels view, title, count)
// and the tools (search, guide switch, multi-view, reload). On wide layouts both share one
// row; otherwise the tools sit below the title.
Item {
    id: bar

    required property LiveTvScreenState screenState
    property string title: ""
    property int count: 0
    property bool inCategory: false
    // The width of the whole screen decides the layout and whether the multi-view is offered.
    property real screenWidth: width
    readonly property bool wide: screenWidth >= 720
    readonly property alias searchField: search

    signal backRequested()
    signal pickRequested()

    implicitHeight: wide ? 76 : 136

    // --- title block ---
    Row {
        id: titleBlock
        x: 0
        y: bar.wide ? (76 - height) / 2 : 12
        width: bar.wide ? bar.width - tools.width - 24 : bar.width
        height: 52
        spacing: 14

        TvFocusable {
            id: backButton
            objectName: "backButton"
            visible: bar.inCategory
            anchors.verticalCenter: parent.verticalCenter
            width: visible ? backRow.implicitWidth + 26 : 0
            height: 42
            borderRadius: 21
            focusScale: 1.05
            onTapped: bar.backRequested()
            Rectangle {
                anchors.fill: parent
                radius: 21
                color: backButton.hovered || backButton.focusShown ? Theme.cardHover : Theme.card
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.06)
                Row {
                    id: backRow
                    anchors.centerIn: parent
                    spacing: 2
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "chevron_left"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 22
                        color: Theme.textPrimary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Kategoriler")
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                }
            }
        }
        // In a channels view the title opens the category picker, to jump straight to another group.
        TvFocusable {
            id: titleButton
            objectName: "titleButton"
            anchors.verticalCenter: parent.verticalCenter
            width: titleRow.width + (bar.inCategory ? 16 : 0)
            height: 44
            borderRadius: 12
            focusScale: 1.03
            enabled: bar.inCategory
            activeFocusOnTab: bar.inCategory
            onTapped: bar.pickRequested()
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: titleButton.hovered || titleButton.focusShown ? Theme.cardHover : "transparent"
            }
            Row {
                id: titleRow
                x: bar.inCategory ? 8 : 0
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    id: titleText
                    objectName: "viewTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, titleBlock.width - backButton.width - countPill.width
                                    - 2 * titleBlock.spacing - 40)
                    text: bar.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: bar.wide ? 28 : 24
                    font.weight: Font.ExtraBold
                    font.letterSpacing: -0.5
                    color: Theme.textPrimary
                }
                Text {
                    visible: bar.inCategory
                    anchors.verticalCenter: parent.verticalCenter
                    text: "expand_more"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 26
                    color: Theme.textSecondary
                }
            }
        }
        Rectangle {
            id: countPill
            anchors.verticalCenter: parent.verticalCenter
            width: countText.implicitWidth + 18
            height: 26
            radius: 13
            color: Theme.card
            Text {
                id: countText
                objectName: "viewCount"
                anchors.centerIn: parent
                text: Number(bar.count).toLocaleString(Qt.locale("tr_TR"), "f", 0)
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.textSecondary
            }
        }
    }

    // --- tools ---
    Row {
        id: tools
        anchors.right: parent.right
        y: bar.wide ? (76 - height) / 2 : titleBlock.y + titleBlock.height + 12
        width: bar.wide ? implicitWidth : bar.width
        height: 46
        spacing: 10

        TvTextField {
            id: search
            objectName: "searchField"
            width: bar.wide ? Math.min(300, Math.max(180, bar.width * 0.3))
                            : tools.width - buttons.width - tools.spacing
            height: 46
            leftPadding: 42
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            placeholderText: qsTr("Kanal ara")
            text: bar.screenState.searchText
            onTextChanged: if (bar.screenState.searchText !== text) bar.screenState.searchText = text
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: "search"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 20
                color: search.activeFocus ? Theme.accent : Theme.textSecondary
            }
        }
        Row {
            id: buttons
            spacing: 10
            LiveToolbarButton {
                objectName: "guideButton"
                visible: bar.inCategory
                icon: bar.screenState.showGuide ? "list" : "calendar_view_week"
                tip: bar.screenState.showGuide ? qsTr("Kanal listesi") : qsTr("Yayın akışı (EPG)")
                lit: bar.screenState.showGuide
                onTapped: bar.screenState.showGuide = !bar.screenState.showGuide
            }
            LiveToolbarButton {
                objectName: "multiviewButton"
                visible: bar.screenState.multiviewOffered(bar.screenWidth)
                icon: "grid_view"
                tip: qsTr("Çoklu ekran")
                onTapped: bar.screenState.openMultiview()
            }
            LiveToolbarButton {
                objectName: "refreshButton"
                icon: "refresh"
                tip: qsTr("Listeyi yenile")
                busy: bar.screenState.refreshing
                onTapped: bar.screenState.refresh()
            }
        }
    }
}
