import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Zenvio

// "Ayarlar": one scrollable list of the user's playlists, routing, player preferences,
// parental control, application options, support, legal pages and the about block. Pages it
// opens (VPN, adding a playlist, speed test, contact, legal pages) go on top of `navigator`.
FocusScope {
    id: screen

    // The application's page stack; the shell hands in the one it lives on.
    property StackView navigator: null
    signal replaceRouteRequested(string route)

    readonly property alias settings: settings
    readonly property alias pinDialog: pinDialog
    readonly property alias historyDialog: historyDialog
    readonly property alias toast: toast
    readonly property alias playlistSection: playlistSection
    readonly property real columnWidth: Math.min(760, width - 2 * (width >= 720 ? 40 : 16))

    // Opens a page on the stack: a component of this screen with its arguments.
    function openPage(component, properties) {
        if (navigator)
            navigator.push(component, properties || {})
    }
    function closePage() {
        if (navigator && navigator.depth > 1)
            navigator.pop()
    }

    SettingsScreenState {
        id: settings
        onPinRequested: (title, help) => pinDialog.ask(title, help)
        onPinPendingChanged: if (!pinPending && pinDialog.opened) pinDialog.closeAnswered()
        onMessage: (text) => toast.show(text)
        onImageCacheClearRequested: {
            if (screen.Window.window)
                screen.Window.window.releaseResources()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Flickable {
        id: flick
        objectName: "settingsFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height + 64
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: page
            width: screen.columnWidth
            x: (flick.width - width) / 2
            y: 28
            spacing: 10

            Text {
                objectName: "pageTitle"
                text: qsTr("Ayarlar")
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 28
                font.weight: Font.Bold
            }

            // The secret key file was damaged at start-up and a new one made: say where the old
            // one was kept.
            Rectangle {
                objectName: "damagedKeyNotice"
                visible: settings.damagedKeyPath !== ""
                width: parent.width
                height: visible ? noticeColumn.implicitHeight + 24 : 0
                radius: 14
                color: Qt.rgba(1, 0.3, 0.42, 0.10)
                border.width: 1
                border.color: Theme.error
                Column {
                    id: noticeColumn
                    x: 16
                    y: 12
                    width: parent.width - 32
                    spacing: 4
                    Text {
                        width: parent.width
                        text: qsTr("Gizli anahtar dosyası bozuktu; yeni bir anahtar oluşturuldu. Kayıtlı şifreleri yeniden girmen gerekebilir.")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                    Text {
                        width: parent.width
                        text: qsTr("Eski dosya şurada saklandı: {path}").replace("{path}", settings.damagedKeyPath)
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                }
            }

            SettingsSection { title: qsTr("Listelerim") }
            PlaylistSection {
                id: playlistSection
                objectName: "playlistSection"
                width: parent.width
                onMessageShown: (text) => toast.show(text)
                onAddRequested: screen.openPage(setupPage)
                onSetupRequested: screen.replaceRouteRequested("/setup")
            }
            SettingsRow {
                id: pairRow
                objectName: "pairRow"
                visible: DeviceInfo.isTv
                width: parent.width
                icon: "qr_code_2"
                title: qsTr("Telefondan yönet")
                subtitle: qsTr("QR veya kod ile eşleştir")
                onTapped: screen.openPage(tvLinkPage)
            }

            SettingsSection { title: qsTr("Bağlantı") }
            SettingsRow {
                id: vpnRow
                objectName: "vpnRow"
                width: parent.width
                icon: settings.vpnActive ? "verified_user" : "lock"
                iconColor: settings.vpnActive ? "#00C896" : Theme.textPrimary
                title: qsTr("VPN / Proxy")
                subtitle: [qsTr("Kapalı"), qsTr("Bağlanıyor…"), qsTr("Bağlı"), qsTr("Bağlanamadı")][settings.vpnState] || ""
                onTapped: screen.openPage(vpnPage)
            }

            SettingsSection { title: qsTr("Oynatıcı") }
            SettingsChoiceRow {
                objectName: "audioRow"
                width: parent.width
                icon: "record_voice_over"
                title: qsTr("Tercih edilen ses dili")
                subtitle: qsTr("Varsayılan ses dili")
                choices: settings.audioChoices
                currentKey: settings.audioLang
                onChosen: (key) => settings.chooseAudio(key)
            }
            SettingsChoiceRow {
                objectName: "subtitleRow"
                width: parent.width
                icon: "subtitles"
                title: qsTr("Tercih edilen altyazı")
                subtitle: qsTr("Varsayılan altyazı dili")
                choices: settings.subtitleChoices
                currentKey: settings.subLang
                onChosen: (key) => settings.chooseSubtitle(key)
            }
            SettingsChoiceRow {
                objectName: "bufferRow"
                width: parent.width
                icon: "speed"
                title: qsTr("Canlı yayın tamponu")
                subtitle: qsTr("Saniye cinsinden")
                choices: settings.bufferChoices
                currentKey: settings.liveBuffer
                onChosen: (key) => settings.chooseBuffer(key)
            }
            SettingsSwitchRow {
                objectName: "miniRow"
                width: parent.width
                icon: "picture_in_picture_alt"
                title: qsTr("Küçük pencere")
                subtitle: qsTr("Menüye dönünce yayın köşede sürer")
                checked: settings.miniOnExit
                onToggleRequested: (on) => settings.setMiniOnExit(on)
            }

            SettingsSection { title: qsTr("Ebeveyn kontrolü") }
            SettingsSwitchRow {
                objectName: "adultRow"
                width: parent.width
                icon: "shield"
                title: qsTr("Yetişkin içerikleri gizle")
                subtitle: qsTr("+18 kategoriler PIN ile korunur")
                checked: settings.hideAdult
                onToggleRequested: (on) => settings.requestHideAdult(on)
            }
            SettingsRow {
                objectName: "changePinRow"
                visible: settings.hasPin
                width: parent.width
                icon: "pin"
                title: qsTr("Ebeveyn PIN'ini değiştir")
                onTapped: settings.requestChangePin()
            }

            SettingsSection { title: qsTr("Uygulama") }
            SettingsSwitchRow {
                objectName: "smartRecsRow"
                width: parent.width
                icon: "auto_awesome"
                title: qsTr("Akıllı öneri")
                subtitle: qsTr("Ana sayfada izlediklerine göre öneriler")
                checked: settings.smartRecs
                onToggleRequested: (on) => settings.setSmartRecs(on)
            }
            SettingsChoiceRow {
                objectName: "languageRow"
                width: parent.width
                icon: "language"
                title: qsTr("Uygulama dili")
                subtitle: qsTr("Menü ve sistem metinleri")
                choices: settings.languageChoices
                translate: false
                currentKey: settings.appLang
                onChosen: (key) => settings.chooseLanguage(key)
            }
            SettingsRow {
                objectName: "clearCacheRow"
                width: parent.width
                enabled: !settings.clearingCache
                opacity: enabled ? 1 : 0.6
                icon: "cleaning_services"
                title: qsTr("Önbelleği temizle")
                subtitle: qsTr("Listeler yeniden indirilir")
                trailingIcon: settings.clearingCache ? "hourglass_top" : "chevron_right"
                onTapped: settings.requestClearCache()
            }
            SettingsRow {
                objectName: "clearHistoryRow"
                width: parent.width
                icon: "history"
                title: qsTr("İzleme geçmişini temizle")
                subtitle: qsTr("İzleme ilerlemesi sıfırlanır")
                onTapped: historyDialog.open()
            }

            SettingsSection { title: qsTr("Destek") }
            SettingsRow {
                objectName: "speedTestRow"
                width: parent.width
                icon: "network_check"
                title: qsTr("Hız testi")
                subtitle: qsTr("İnternet ve yayın sunucusu hızını ölç")
                onTapped: screen.openPage(speedTestPage)
            }
            SettingsRow {
                objectName: "contactRow"
                width: parent.width
                icon: "mail_outline"
                title: qsTr("Öneri / İletişim")
                subtitle: qsTr("Sorularını ve önerilerini bize ilet")
                onTapped: screen.openPage(contactPage)
            }

            SettingsSection { title: qsTr("Yasal") }
            LegalLinks {
                objectName: "legalLinks"
                width: parent.width
                onOpenRequested: (slug, title) => screen.openPage(legalPage, { slug: slug, title: title })
                onLicencesRequested: screen.openPage(licencesPage)
            }

            SettingsSection { title: qsTr("Hakkında") }
            SettingsRow {
                objectName: "aboutRow"
                width: parent.width
                icon: "info_outline"
                title: "ZenvioPlayer"
                subtitle: qsTr("Sürüm {v}").replace("{v}", settings.version)
                trailingIcon: ""
            }
            Text {
                objectName: "disclaimer"
                width: parent.width
                topPadding: 4
                leftPadding: 4
                rightPadding: 4
                text: qsTr("ZenvioPlayer yalnızca bir medya oynatıcıdır. Herhangi bir IPTV aboneliği, kanal ya da yayın içeriği satmaz veya sağlamaz. Oynatılan içerikten ve bu içeriğe erişim hakkından kullanıcı sorumludur.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 12
                lineHeight: 1.2
            }
        }
    }

    PinDialog {
        id: pinDialog
        objectName: "pinDialog"
        onAnswered: (pin) => settings.submitPin(pin)
        onCancelled: settings.cancelPin()
    }

    // "İzleme geçmişi silinsin mi?": only "Temizle" clears.
    Popup {
        id: historyDialog
        objectName: "historyDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(460, (parent ? parent.width : 460) - 48)
        padding: 24
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.62) }
        onOpened: historyCancel.forceActiveFocus(Qt.OtherFocusReason)
        background: Rectangle {
            radius: 20
            color: "#1A1A1A"
            border.width: 1
            border.color: "#303030"
        }
        contentItem: Column {
            spacing: 18
            Text {
                width: parent.width
                text: qsTr("İzleme geçmişi silinsin mi?")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                text: qsTr("Kaldığın yerler ve izlendi işaretleri bu cihazdan silinir.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                DialogButton {
                    id: historyCancel
                    objectName: "historyCancel"
                    label: qsTr("İptal")
                    onTapped: historyDialog.close()
                    Keys.onRightPressed: historyConfirm.forceActiveFocus(Qt.TabFocusReason)
                }
                DialogButton {
                    id: historyConfirm
                    objectName: "historyConfirm"
                    label: qsTr("Temizle")
                    primary: true
                    onTapped: {
                        historyDialog.close()
                        settings.confirmClearHistory()
                    }
                    Keys.onLeftPressed: historyCancel.forceActiveFocus(Qt.TabFocusReason)
                }
            }
        }
    }

    // Short messages at the bottom of the page.
    Rectangle {
        id: toast
        objectName: "toast"
        property string text
        property bool shown: false
        function show(message) {
            text = message
            shown = true
            hideTimer.restart()
        }
        z: 5
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - height - (shown ? 28 : 8)
        width: Math.min(toastText.implicitWidth + 40, parent.width - 40)
        height: toastText.implicitHeight + 24
        radius: 14
        color: "#262626"
        border.width: 1
        border.color: "#3A3A3A"
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        Text {
            id: toastText
            anchors.centerIn: parent
            width: Math.min(implicitWidth, toast.parent.width - 80)
            text: toast.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
        }
        Timer {
            id: hideTimer
            interval: 3500
            onTriggered: toast.shown = false
        }
    }

    component DialogButton: TvFocusable {
        id: button
        property string label
        property bool primary: false
        width: Math.max(104, labelText.implicitWidth + 36)
        height: 44
        borderRadius: 12
        focusScale: 1.04
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: button.primary ? Theme.accent : (button.hovered ? Theme.cardHover : "transparent")
            border.width: button.primary ? 0 : 1
            border.color: "#3A3A3A"
            Text {
                id: labelText
                anchors.centerIn: parent
                text: button.label
                textFormat: Text.PlainText
                color: button.primary ? "#FFFFFF" : Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }
    }

    // --- pages opened from here ---
    Component {
        id: vpnPage
        VpnScreen {
            onCloseRequested: screen.closePage()
        }
    }
    Component {
        id: tvLinkPage
        TvLinkScreen {
            onCloseRequested: screen.closePage()
            onReplaceRouteRequested: (route) => screen.replaceRouteRequested(route)
        }
    }
    Component {
        id: setupPage
        SetupScreen {
            onReplaceRouteRequested: (route) => screen.replaceRouteRequested(route)
            onPushRouteRequested: (route) => {
                if (route === "/vpn")
                    screen.openPage(vpnPage)
                else if (route === "/tvlink")
                    screen.openPage(tvLinkPage)
            }
            onCloseRequested: screen.closePage()
        }
    }
    Component {
        id: speedTestPage
        SpeedTestScreen {
            onCloseRequested: screen.closePage()
        }
    }
    Component {
        id: contactPage
        ContactScreen {
            onCloseRequested: screen.closePage()
        }
    }
    Component {
        id: legalPage
        LegalScreen {
            onCloseRequested: screen.closePage()
        }
    }
    Component {
        id: licencesPage
        LicencesScreen {
            onCloseRequested: screen.closePage()
        }
    }
}
