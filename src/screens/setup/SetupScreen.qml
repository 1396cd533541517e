import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Zenvio

// Adding a playlist: an M3U link or file, or an account (address or provider code, user name,
// password). While a submission runs, the form gives way to the progress card.
FocusScope {
    id: screen

    signal replaceRouteRequested(string route)
    signal pushRouteRequested(string route)
    signal closeRequested()

    readonly property alias setupState: setup
    // Title and back button only when there is a page to go back to.
    property bool overPage: StackView.index > 0
    readonly property bool tv: DeviceInfo.isTv
    readonly property bool hasPlaylists: AppState.playlistsProvider.count > 0
    // On a television with room for it, the form stands beside the pairing panel.
    readonly property bool twoColumns: tv && !setup.busy && width >= 820
    readonly property real pageWidth: twoColumns ? Math.min(1040, width - 64) : Math.min(520, width - 32)
    readonly property real formWidth: Math.min(440, pageWidth)
    readonly property color okColor: "#00C896"

    SetupScreenState {
        id: setup
        onFinished: screen.replaceRouteRequested("/")
    }

    // The entry field of the chosen kind.
    function focusEntry() {
        if (setup.mode === SetupScreenState.M3u)
            m3uField.forceActiveFocus(Qt.OtherFocusReason)
        else
            addressField.forceActiveFocus(Qt.OtherFocusReason)
    }
    Component.onCompleted: Qt.callLater(focusEntry)
    // Chosen with the pointer, the kind's first field takes the focus, so typing goes there at
    // once; with the keys the focus stays on the chip for the arrows.
    function chooseMode(mode) {
        setup.mode = mode
        if (!FocusHighlight.active)
            Qt.callLater(focusEntry)
    }

    Connections {
        target: setup
        // Back from the progress card: the focus goes to the button that started it.
        function onBusyChanged() {
            if (!setup.busy)
                Qt.callLater(() => connectButton.forceActiveFocus(Qt.OtherFocusReason))
        }
    }

    Keys.onPressed: (event) => {
        if (TvKeys.isBack(event.key) && setup.busy)
            event.accepted = true // a running submission is not left half-way
    }

    AuroraBackground {
        anchors.fill: parent
        intensity: 0.8
    }

    Flickable {
        id: flick
        objectName: "setupFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: page
            width: screen.pageWidth
            x: (flick.width - width) / 2
            y: Math.max(24, (flick.height - height) / 2)
            spacing: 22

            // Title and way back, when opened over another page.
            Row {
                id: header
                objectName: "setupHeader"
                visible: screen.overPage
                spacing: 14
                TvFocusable {
                    id: backButton
                    objectName: "backButton"
                    width: 44
                    height: 44
                    borderRadius: 22
                    focusScale: 1.08
                    enabled: !setup.busy
                    onTapped: screen.closeRequested()
                    Rectangle {
                        anchors.fill: parent
                        radius: 22
                        color: backButton.hovered ? Theme.cardHover : Theme.card
                        border.width: 1
                        border.color: Theme.divider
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
                    text: qsTr("Yeni liste ekle")
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
            }

            // The form and the progress card take turns in one place.
            Item {
                id: stage
                width: parent.width
                height: setup.busy ? progressCard.height : (screen.twoColumns ? Math.max(form.height, pairColumn.height) : form.height)
                Behavior on height { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

                Column {
                    id: form
                    objectName: "setupForm"
                    width: screen.formWidth
                    x: screen.twoColumns ? 0 : (parent.width - width) / 2
                    y: screen.twoColumns ? Math.max(0, (stage.height - height) / 2) : 0
                    spacing: 18
                    readonly property bool shown: !setup.busy
                    opacity: shown ? 1 : 0
                    // Visible as soon as it starts to come back, so it can take the focus.
                    visible: shown || opacity > 0
                    enabled: shown
                    transform: Translate { y: form.shown ? 0 : -18; Behavior on y { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } } }
                    Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

                    // Brand.
                    Column {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 10
                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 12
                            BrandMark {
                                size: 46
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            BrandWordmark {
                                pixelSize: 30
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        Text {
                            objectName: "setupSubtitle"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: screen.hasPlaylists ? qsTr("Başka bir liste ekle") : qsTr("Kendi yayın bilgilerinle giriş yap")
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: 15
                        }
                    }

                    // The kind of source.
                    Rectangle {
                        id: modeSwitch
                        width: parent.width
                        height: 52
                        radius: 14
                        color: Qt.rgba(1, 1, 1, 0.04)
                        border.width: 1
                        border.color: Theme.divider
                        Row {
                            anchors.fill: parent
                            anchors.margins: 4
                            spacing: 4
                            ModeChip {
                                objectName: "modeM3u"
                                width: (parent.width - 4) / 2
                                height: parent.height
                                icon: "playlist_play"
                                label: qsTr("M3U listesi")
                                selected: setup.mode === SetupScreenState.M3u
                                onTapped: screen.chooseMode(SetupScreenState.M3u)
                            }
                            ModeChip {
                                objectName: "modeAccount"
                                width: (parent.width - 4) / 2
                                height: parent.height
                                icon: "account_circle"
                                label: qsTr("Hesap")
                                selected: setup.mode === SetupScreenState.Account
                                onTapped: screen.chooseMode(SetupScreenState.Account)
                            }
                        }
                    }

                    // The fields of the chosen kind; the height follows with a short animation.
                    Item {
                        id: fields
                        width: parent.width
                        height: setup.mode === SetupScreenState.M3u ? m3uFields.implicitHeight : accountFields.implicitHeight
                        clip: true
                        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

                        Column {
                            id: m3uFields
                            objectName: "m3uFields"
                            width: parent.width
                            spacing: 10
                            visible: setup.mode === SetupScreenState.M3u
                            FieldLabel { text: qsTr("M3U bağlantısı") }
                            TvTextField {
                                id: m3uField
                                objectName: "m3uField"
                                width: parent.width
                                placeholderText: "http://…/get.php?username=…"
                                text: setup.m3uLink
                                onTextEdited: setup.m3uLink = text
                                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                                onAccepted: setup.submit()
                            }
                            TvFocusable {
                                id: fileButton
                                objectName: "fileButton"
                                visible: !screen.tv
                                width: parent.width
                                height: 48
                                borderRadius: 12
                                focusScale: 1.02
                                onTapped: fileDialog.open()
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 12
                                    color: fileButton.hovered ? Theme.cardHover : "transparent"
                                    border.width: 1
                                    border.color: setup.filePath !== "" ? Theme.accent : Theme.divider
                                    Row {
                                        anchors.centerIn: parent
                                        width: Math.min(implicitWidth, parent.width - 24)
                                        spacing: 10
                                        Text {
                                            id: fileIcon
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: setup.filePath !== "" ? "description" : "upload_file"
                                            textFormat: Text.PlainText
                                            font.family: Theme.iconFamily
                                            font.pixelSize: 20
                                            color: setup.filePath !== "" ? Theme.accent : Theme.textSecondary
                                        }
                                        Text {
                                            objectName: "fileLabel"
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: Math.min(implicitWidth, fileButton.width - 24 - fileIcon.width - 10)
                                            text: setup.filePath !== "" ? setup.fileName : qsTr("veya cihazdan dosya seç")
                                            textFormat: Text.PlainText
                                            elide: Text.ElideMiddle
                                            color: setup.filePath !== "" ? Theme.textPrimary : Theme.textSecondary
                                            font.family: Theme.fontFamily
                                            font.pixelSize: 15
                                            font.weight: Font.Medium
                                        }
                                    }
                                }
                            }
                        }

                        Column {
                            id: accountFields
                            objectName: "accountFields"
                            width: parent.width
                            spacing: 10
                            visible: setup.mode === SetupScreenState.Account
                            FieldLabel { text: qsTr("Adres") }
                            TvTextField {
                                id: addressField
                                objectName: "addressField"
                                width: parent.width
                                placeholderText: qsTr("http://sunucu.adresi:8080")
                                text: setup.address
                                onTextEdited: setup.address = text
                                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                                onAccepted: usernameField.forceActiveFocus(Qt.TabFocusReason)
                            }
                            FieldLabel { text: qsTr("Kullanıcı adı") }
                            TvTextField {
                                id: usernameField
                                objectName: "usernameField"
                                width: parent.width
                                text: setup.username
                                onTextEdited: setup.username = text
                                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                                onAccepted: passwordField.forceActiveFocus(Qt.TabFocusReason)
                            }
                            FieldLabel { text: qsTr("Şifre") }
                            Row {
                                width: parent.width
                                spacing: 10
                                TvTextField {
                                    id: passwordField
                                    objectName: "passwordField"
                                    width: parent.width - eyeButton.width - 10
                                    obscureText: !setup.showPassword
                                    text: setup.password
                                    onTextEdited: setup.password = text
                                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                                    onAccepted: setup.submit()
                                    // Right at the end of the text goes on to the eye button.
                                    Keys.onRightPressed: (event) => {
                                        if (cursorPosition === length && selectedText === "")
                                            eyeButton.forceActiveFocus(Qt.TabFocusReason)
                                        else
                                            event.accepted = false
                                    }
                                }
                                TvFocusable {
                                    id: eyeButton
                                    objectName: "eyeButton"
                                    width: 50
                                    height: passwordField.height
                                    borderRadius: 12
                                    focusScale: 1.06
                                    onTapped: setup.showPassword = !setup.showPassword
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 12
                                        color: eyeButton.hovered ? Theme.cardHover : Theme.card
                                        border.width: 1
                                        border.color: Theme.divider
                                        Text {
                                            anchors.centerIn: parent
                                            text: setup.showPassword ? "visibility_off" : "visibility"
                                            textFormat: Text.PlainText
                                            font.family: Theme.iconFamily
                                            font.pixelSize: 21
                                            color: setup.showPassword ? Theme.accent : Theme.textSecondary
                                        }
                                    }
                                }
                            }
                        }
                    }

                    Column {
                        width: parent.width
                        spacing: 10
                        FieldLabel { text: qsTr("Liste adı (isteğe bağlı)") }
                        TvTextField {
                            id: nameField
                            objectName: "nameField"
                            width: parent.width
                            placeholderText: qsTr("Ör. Ev, Salon TV, Yedek hesap")
                            text: setup.name
                            onTextEdited: setup.name = text
                            onAccepted: setup.submit()
                        }
                    }

                    // The message of the last failed submission.
                    Rectangle {
                        id: errorBox
                        objectName: "errorBox"
                        visible: setup.error !== ""
                        width: parent.width
                        height: errorRow.implicitHeight + 24
                        radius: 12
                        color: Qt.rgba(1, 0.3, 0.42, 0.12)
                        border.width: 1
                        border.color: Qt.rgba(1, 0.3, 0.42, 0.55)
                        Row {
                            id: errorRow
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 28
                            spacing: 10
                            Text {
                                id: errorIcon
                                text: "error_outline"
                                textFormat: Text.PlainText
                                font.family: Theme.iconFamily
                                font.pixelSize: 20
                                color: Theme.error
                            }
                            Text {
                                objectName: "errorText"
                                width: parent.width - errorIcon.width - 10
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr(setup.error)
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: "#FFD5DC"
                                font.family: Theme.fontFamily
                                font.pixelSize: 14
                            }
                        }
                    }

                    TvFocusable {
                        id: connectButton
                        objectName: "connectButton"
                        width: parent.width
                        height: screen.tv ? 58 : 54
                        borderRadius: 14
                        focusScale: 1.03
                        onTapped: setup.submit()
                        Rectangle {
                            anchors.fill: parent
                            radius: 14
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: connectButton.hovered ? "#FF2A62" : Theme.accent }
                                GradientStop { position: 1; color: Theme.accentDeep }
                            }
                            Row {
                                anchors.centerIn: parent
                                spacing: 10
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("Bağlan")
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

                    // Pairing with a phone, when the panel has no room beside the form.
                    TvFocusable {
                        id: pairButton
                        objectName: "pairButton"
                        visible: screen.tv && !screen.twoColumns
                        width: parent.width
                        height: 50
                        borderRadius: 14
                        focusScale: 1.03
                        onTapped: screen.pushRouteRequested("/tvlink")
                        Rectangle {
                            anchors.fill: parent
                            radius: 14
                            color: pairButton.hovered ? Theme.cardHover : Qt.rgba(1, 1, 1, 0.04)
                            border.width: 1
                            border.color: Theme.divider
                            Row {
                                anchors.centerIn: parent
                                spacing: 10
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "qr_code_2"
                                    textFormat: Text.PlainText
                                    font.family: Theme.iconFamily
                                    font.pixelSize: 21
                                    color: Theme.accent
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("Telefondan ekle (QR ile)")
                                    textFormat: Text.PlainText
                                    color: Theme.textPrimary
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                    }

                    // Traffic routing; follows the routing service.
                    TvFocusable {
                        id: vpnButton
                        objectName: "vpnButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: vpnRow.implicitWidth + 32
                        height: 42
                        borderRadius: 21
                        focusScale: 1.05
                        onTapped: screen.pushRouteRequested("/vpn")
                        Rectangle {
                            anchors.fill: parent
                            radius: 21
                            color: setup.vpnActive ? Qt.rgba(0, 0.78, 0.59, 0.12) : (vpnButton.hovered ? Theme.cardHover : Qt.rgba(1, 1, 1, 0.04))
                            border.width: 1
                            border.color: setup.vpnActive ? screen.okColor : Theme.divider
                            Row {
                                id: vpnRow
                                anchors.centerIn: parent
                                spacing: 8
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: setup.vpnActive ? "verified_user" : "vpn_lock"
                                    textFormat: Text.PlainText
                                    font.family: Theme.iconFamily
                                    font.pixelSize: 18
                                    color: setup.vpnActive ? screen.okColor : Theme.textSecondary
                                }
                                Text {
                                    objectName: "vpnLabel"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: setup.vpnActive ? qsTr("VPN açık") : qsTr("VPN / Proxy")
                                    textFormat: Text.PlainText
                                    color: setup.vpnActive ? screen.okColor : Theme.textPrimary
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                    }

                    Text {
                        objectName: "legalNote"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: qsTr("ZenvioPlayer yalnızca bir medya oynatıcıdır. Herhangi bir IPTV aboneliği, kanal ya da yayın içeriği satmaz veya sağlamaz. Oynatılan içerikten ve bu içeriğe erişim hakkından kullanıcı sorumludur.")
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        lineHeight: 1.25
                    }
                }

                // "veya" between two faint lines, then the pairing panel.
                Row {
                    id: pairColumn
                    objectName: "setupPairColumn"
                    visible: screen.twoColumns
                    x: form.width
                    y: Math.max(0, (stage.height - height) / 2)
                    width: parent.width - form.width
                    spacing: 0
                    Column {
                        id: divider
                        width: 96
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 1; height: 150; color: Qt.rgba(1, 1, 1, 0.1) }
                        Text {
                            objectName: "orLabel"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: qsTr("veya")
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 1; height: 150; color: Qt.rgba(1, 1, 1, 0.1) }
                    }
                    TvLinkPanel {
                        id: setupPairPanel
                        objectName: "setupPairPanel"
                        compact: true
                        width: pairColumn.width - divider.width
                        height: implicitHeight
                        anchors.verticalCenter: parent.verticalCenter
                        active: screen.twoColumns && screen.visible && (!screen.StackView.view || screen.StackView.status !== StackView.Inactive)
                        canLeave: screen.overPage
                        onLeaveRequested: (message) => {
                            SnackBar.show(message)
                            screen.closeRequested()
                        }
                        onHomeRequested: screen.replaceRouteRequested("/")
                    }
                }

                SetupProgressCard {
                    id: progressCard
                    objectName: "progressCard"
                    width: parent.width
                    steps: setup.steps
                    readonly property bool shown: setup.busy
                    opacity: shown ? 1 : 0
                    visible: shown || opacity > 0
                    transform: Translate { y: progressCard.shown ? 0 : 18; Behavior on y { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } } }
                    Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
                }
            }
        }
    }

    FileDialog {
        id: fileDialog
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("M3U listesi") + " (*.m3u *.m3u8 *.txt)"]
        onAccepted: setup.chooseFile(selectedFile)
    }

    component FieldLabel: Text {
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.DemiBold
        font.letterSpacing: 0.2
    }

    component ModeChip: TvFocusable {
        id: chip
        property string icon
        property string label
        property bool selected: false
        borderRadius: 11
        focusScale: 1.03
        Rectangle {
            anchors.fill: parent
            radius: 11
            color: chip.selected ? Theme.accent : (chip.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent")
            Behavior on color { ColorAnimation { duration: Theme.focusDuration } }
            Row {
                anchors.centerIn: parent
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.icon
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 19
                    color: chip.selected ? "#FFFFFF" : Theme.textSecondary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.label
                    textFormat: Text.PlainText
                    color: chip.selected ? "#FFFFFF" : Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: chip.selected ? Font.Bold : Font.Medium
                }
            }
        }
    }
}
