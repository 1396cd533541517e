import QtQuick
import Zenvio

// The first screen of a fresh installation: language, two preferences, then on to the setup.
FocusScope {
    id: screen

    signal replaceRouteRequested(string route)

    readonly property bool wide: width >= 820
    readonly property real contentWidth: Math.min(width - (wide ? 96 : 40), wide ? 1080 : 520)
    readonly property real blockWidth: wide ? (contentWidth - 40) / 2 : contentWidth
    readonly property bool tv: DeviceInfo.isTv
    readonly property alias welcomeState: welcome

    readonly property var languages: [
        { code: "tr", name: "Türkçe" },
        { code: "en", name: "English" },
        { code: "de", name: "Deutsch" },
        { code: "fr", name: "Français" }
    ]

    WelcomeScreenState {
        id: welcome
        onFinished: (route) => screen.replaceRouteRequested(route)
        onLanguageChanged: greetingFade.restart()
    }

    AuroraBackground {
        anchors.fill: parent
        intensity: 0.75
    }

    Flickable {
        id: flick
        objectName: "welcomeFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height + 2 * (screen.wide ? 40 : 24)
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: page
            width: screen.contentWidth
            x: (flick.width - width) / 2
            // Centred when it fits, from the top when it scrolls.
            y: Math.max(screen.wide ? 40 : 24, (flick.height - height) / 2)
            spacing: screen.wide ? 40 : 28

            // Brand and greeting.
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 14
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 16
                    BrandMark {
                        size: screen.wide ? 62 : 50
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    BrandWordmark {
                        pixelSize: screen.wide ? 40 : 32
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Text {
                    id: greeting
                    objectName: "greeting"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Hoş geldin")
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: screen.wide ? 20 : 17
                    font.weight: Font.Medium
                    SequentialAnimation on opacity {
                        id: greetingFade
                        running: false
                        NumberAnimation { from: 0; to: 1; duration: 350; easing.type: Easing.OutCubic }
                    }
                }
            }

            Grid {
                id: blocks
                anchors.horizontalCenter: parent.horizontalCenter
                columns: screen.wide ? 2 : 1
                columnSpacing: 40
                rowSpacing: 32

                // Language.
                Column {
                    id: languageBlock
                    objectName: "languageBlock"
                    width: screen.blockWidth
                    spacing: 16

                    SectionHeading { icon: "translate"; text: qsTr("Dilini seç") }

                    Flow {
                        width: parent.width
                        spacing: 12
                        Repeater {
                            model: screen.languages
                            LanguageCard {
                                required property var modelData
                                required property int index
                                objectName: "languageCard_" + modelData.code
                                code: modelData.code
                                name: modelData.name
                                selected: welcome.language === modelData.code
                                width: Math.max(140, Math.min(260, (languageBlock.width - 12) / 2))
                                // The focus starts where the check mark is (the first card
                                // when the language in use is none of them).
                                autofocus: selected || (index === 0 && !screen.languages.some(
                                               l => l.code === welcome.language))
                                onTapped: welcome.chooseLanguage(modelData.code)
                            }
                        }
                    }
                }

                // Preferences.
                Column {
                    id: preferencesBlock
                    objectName: "preferencesBlock"
                    width: screen.blockWidth
                    spacing: 14

                    SectionHeading { icon: "tune"; text: qsTr("Birkaç tercih") }

                    ToggleTile {
                        objectName: "miniTile"
                        width: parent.width
                        icon: "picture_in_picture_alt"
                        title: qsTr("Küçük pencere")
                        subtitle: qsTr("Menüye dönünce yayın küçük pencerede sürsün")
                        checked: welcome.mini
                        onTapped: welcome.mini = !welcome.mini
                    }

                    AdultTile {
                        width: parent.width
                        hideAdult: welcome.hideAdult
                        onChosen: (hide) => welcome.hideAdult = hide
                    }

                    TvFocusable {
                        id: continueButton
                        objectName: "continueButton"
                        width: parent.width
                        height: screen.tv ? 58 : 54
                        borderRadius: 14
                        focusScale: 1.03
                        enabled: !welcome.busy
                        onTapped: {
                            saveError.visible = false
                            welcome.continueOnward()
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 14
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: continueButton.hovered ? "#FF2A62" : Theme.accent }
                                GradientStop { position: 1; color: Theme.accentDeep }
                            }
                            Row {
                                anchors.centerIn: parent
                                spacing: 10
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("Devam")
                                    textFormat: Text.PlainText
                                    color: "#FFFFFF"
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 17
                                    font.weight: Font.Bold
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "arrow_forward"
                                    textFormat: Text.PlainText
                                    font.family: Theme.iconFamily
                                    font.pixelSize: 20
                                    color: "#FFFFFF"
                                }
                            }
                        }
                    }

                    // A failed write leaves the button usable again; this says why nothing happened.
                    Text {
                        id: saveError
                        objectName: "saveError"
                        visible: false
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: qsTr("Seçimlerin kaydedilemedi. Lütfen tekrar dene.")
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        Connections {
                            target: welcome
                            function onFailed() { saveError.visible = true }
                        }
                    }

                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: qsTr("Bu ayarları daha sonra Ayarlar bölümünden değiştirebilirsin.")
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                }
            }
        }
    }

    component SectionHeading: Row {
        property string icon
        property string text
        spacing: 10
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.icon
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 20
            color: Theme.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.text
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.weight: Font.Bold
        }
    }

    component LanguageCard: TvFocusable {
        id: card
        property string code
        property string name
        property bool selected: false
        height: 64
        borderRadius: 14
        focusScale: 1.04

        Rectangle {
            anchors.fill: parent
            radius: 14
            color: card.selected ? Theme.accentSoft : card.hovered ? Theme.cardHover : Theme.card
            border.width: card.selected ? 1.5 : 1
            border.color: card.selected ? Theme.accent : Theme.divider
            Behavior on color { ColorAnimation { duration: Theme.focusDuration } }

            LangFlag {
                id: flag
                code: card.code
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                anchors.left: flag.right
                anchors.leftMargin: 14
                anchors.right: check.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: card.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: card.selected ? Font.Bold : Font.Medium
            }
            Text {
                id: check
                objectName: "checkMark"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                visible: card.selected
                text: "check_circle"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.accent
            }
        }
    }

    component ToggleTile: TvFocusable {
        id: tile
        property string icon
        property string title
        property string subtitle
        property bool checked: false
        height: Math.max(76, texts.implicitHeight + 28)
        borderRadius: 16
        focusScale: 1.02

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: tile.hovered ? Theme.cardHover : Theme.card
            border.width: 1
            border.color: Theme.divider

            Rectangle {
                id: iconBox
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 42
                height: 42
                radius: 12
                color: Theme.accentSoft
                Text {
                    anchors.centerIn: parent
                    text: tile.icon
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 22
                    color: Theme.accent
                }
            }
            Column {
                id: texts
                anchors.left: iconBox.right
                anchors.leftMargin: 14
                anchors.right: toggle.left
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    width: parent.width
                    text: tile.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }
            // The switch follows the row; it takes no focus of its own.
            Rectangle {
                id: toggle
                objectName: "toggleSwitch"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 48
                height: 28
                radius: 14
                color: tile.checked ? Theme.accent : "#333333"
                Behavior on color { ColorAnimation { duration: 160 } }
                Rectangle {
                    width: 22
                    height: 22
                    radius: 11
                    y: 3
                    x: tile.checked ? parent.width - width - 3 : 3
                    color: "#FFFFFF"
                    Behavior on x { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
                }
            }
        }
    }

    component AdultTile: Rectangle {
        id: adult
        property bool hideAdult: true
        signal chosen(bool hide)
        height: adultColumn.implicitHeight + 32
        radius: 16
        color: Theme.card
        border.width: 1
        border.color: Theme.divider

        Column {
            id: adultColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14
            Row {
                width: parent.width
                spacing: 14
                Rectangle {
                    id: badge
                    width: 42
                    height: 42
                    radius: 12
                    color: Theme.accentSoft
                    border.width: 1.5
                    border.color: Theme.accent
                    Text {
                        anchors.centerIn: parent
                        text: "18+"
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.ExtraBold
                    }
                }
                Column {
                    width: parent.width - badge.width - 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        width: parent.width
                        text: qsTr("+18 içerikler")
                        textFormat: Text.PlainText
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: parent.width
                        text: qsTr("Yetişkin kategorileri canlı TV, film, dizi ve aramada")
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                }
            }
            Row {
                width: parent.width
                spacing: 10
                AdultOption {
                    objectName: "hiddenOption"
                    width: (parent.width - 10) / 2
                    icon: "visibility_off"
                    label: qsTr("Gizli")
                    selected: adult.hideAdult
                    onTapped: adult.chosen(true)
                }
                AdultOption {
                    objectName: "visibleOption"
                    width: (parent.width - 10) / 2
                    icon: "visibility"
                    label: qsTr("Görünür")
                    selected: !adult.hideAdult
                    onTapped: adult.chosen(false)
                }
            }
        }
    }

    component AdultOption: TvFocusable {
        id: option
        property string icon
        property string label
        property bool selected: false
        height: 46
        borderRadius: 12
        focusScale: 1.04
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: option.selected ? Theme.accent : option.hovered ? Theme.cardHover : "#161616"
            border.width: option.selected ? 0 : 1
            border.color: Theme.divider
            Behavior on color { ColorAnimation { duration: Theme.focusDuration } }
            Row {
                anchors.centerIn: parent
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: option.icon
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 19
                    color: option.selected ? "#FFFFFF" : Theme.textSecondary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: option.label
                    textFormat: Text.PlainText
                    color: option.selected ? "#FFFFFF" : Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
