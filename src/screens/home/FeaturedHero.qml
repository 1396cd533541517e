import QtQuick
import Zenvio

// One page of the featured carousel: the title's poster blurred behind, the poster itself, the
// "Akıllı öneri" label, the name, the facts line, the plot and the actions.
FocusScope {
    id: hero

    required property var facts
    property bool wide: true
    property bool arrows: false
    readonly property alias watchButton: watchButton

    signal watchRequested()
    signal detailRequested()
    signal previousRequested()
    signal nextRequested()

    clip: true

    // The poster decoded tiny and stretched: a soft blur without a shader.
    Image {
        anchors.fill: parent
        anchors.margins: -40
        source: NetImageRules.isNetworkUrl(hero.facts.poster || "") ? hero.facts.poster : ""
        sourceSize.width: 24
        fillMode: Image.PreserveAspectCrop
        smooth: true
        asynchronous: true
        opacity: 0.55
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(0.05, 0.05, 0.05, 0.94) }
            GradientStop { position: 0.6; color: Qt.rgba(0.05, 0.05, 0.05, 0.72) }
            GradientStop { position: 1; color: Qt.rgba(0.05, 0.05, 0.05, 0.45) }
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height * 0.35
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Theme.background }
        }
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.leftMargin: hero.wide ? 32 : 16
        anchors.rightMargin: hero.wide ? 32 : 16
        anchors.topMargin: hero.wide ? 26 : 14
        anchors.bottomMargin: hero.wide ? 26 : 14

        NetImage {
            id: poster
            objectName: "featured_" + (hero.facts.id || "")
            width: Math.round(height * 2 / 3)
            height: hero.wide ? 300 : 170
            anchors.verticalCenter: hero.wide ? parent.verticalCenter : undefined
            radius: 14
            source: hero.facts.poster || ""
            placeholderIcon: hero.facts.isSeries ? "video_library" : "movie"
        }

        Column {
            id: info
            anchors.left: poster.right
            anchors.leftMargin: hero.wide ? 28 : 14
            anchors.right: parent.right
            anchors.verticalCenter: hero.wide ? parent.verticalCenter : undefined
            anchors.top: hero.wide ? undefined : poster.top
            spacing: hero.wide ? 12 : 6

            Text {
                text: qsTr("Akıllı öneri")
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Bold
                font.letterSpacing: 0.6
                color: Theme.accent
            }
            Text {
                objectName: "heroTitle"
                width: parent.width
                text: hero.facts.name || ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: hero.wide ? 34 : 22
                font.weight: Font.ExtraBold
                color: Theme.textPrimary
            }
            Row {
                objectName: "heroFacts"
                spacing: 8
                visible: (hero.facts.rating || hero.facts.year || hero.facts.genres || "") !== ""
                Text {
                    visible: (hero.facts.rating || "") !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: "star"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 17
                    color: "#F5C518"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: [hero.facts.rating, hero.facts.year, hero.facts.genres].filter(t => t).join("  ·  ")
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: "#D0D0D0"
                }
            }
            Text {
                id: plotWide
                visible: hero.wide && text !== ""
                width: parent.width
                text: hero.facts.plot || ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideRight
                lineHeight: 1.25
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: "#BDBDBD"
            }
            Item { width: 1; height: hero.wide ? 6 : 2 }
            Row {
                visible: hero.wide
                spacing: 12
                HomeButton {
                    id: watchButton
                    objectName: "watchButton"
                    primary: true
                    icon: "play_arrow"
                    label: qsTr("İzle")
                    minWidth: 120
                    onTapped: hero.watchRequested()
                }
                HomeButton {
                    id: detailButton
                    objectName: "detailButton"
                    icon: "info_outline"
                    label: qsTr("Detay")
                    onTapped: hero.detailRequested()
                }
                HomeButton {
                    objectName: "previousButton"
                    visible: hero.arrows
                    icon: "chevron_left"
                    onTapped: hero.previousRequested()
                }
                HomeButton {
                    objectName: "nextButton"
                    visible: hero.arrows
                    icon: "chevron_right"
                    onTapped: hero.nextRequested()
                }
            }
        }

        Text {
            visible: !hero.wide && text !== ""
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: poster.bottom
            anchors.topMargin: 8
            text: hero.facts.plot || ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: "#BDBDBD"
        }

        // Narrow: the two actions share the width under everything else.
        Row {
            visible: !hero.wide
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 10
            HomeButton {
                id: narrowWatch
                objectName: "narrowWatchButton"
                width: (parent.width - parent.spacing) / 2
                primary: true
                icon: "play_arrow"
                label: qsTr("İzle")
                onTapped: hero.watchRequested()
            }
            HomeButton {
                objectName: "narrowDetailButton"
                width: (parent.width - parent.spacing) / 2
                icon: "info_outline"
                label: qsTr("Detay")
                onTapped: hero.detailRequested()
            }
        }
    }

    // The button "İzle" of the layout in use.
    function focusWatch() {
        const button = hero.wide ? watchButton : narrowWatch
        button.forceActiveFocus(Qt.TabFocusReason)
        return button
    }
}
