import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Zenvio

// "VPN / Proxy": how the application's traffic leaves the computer. The status card follows
// the routing service; the form is saved and connected in one step.
FocusScope {
    id: screen

    signal closeRequested()

    readonly property alias vpnState: vpn
    readonly property bool wide: width >= 720
    readonly property real columnWidth: Math.min(620, width - 2 * (wide ? 32 : 18))
    readonly property color okColor: "#00C896"
    readonly property bool serverMode: vpn.mode === VpnScreenState.Http || vpn.mode === VpnScreenState.Socks5

    VpnScreenState { id: vpn }

    function modeLabel(mode) {
        switch (mode) {
        case VpnScreenState.Http: return "HTTP"
        case VpnScreenState.Socks5: return "SOCKS5"
        case VpnScreenState.WireGuard: return "WireGuard"
        default: return qsTr("Kapalı")
        }
    }

    // What the status card says, by the service's state and the last route test.
    readonly property bool testFailed: vpn.serviceState === VpnScreenState.StateConnected && vpn.hasResult && !vpn.resultOk
    readonly property string statusIcon: {
        switch (vpn.serviceState) {
        case VpnScreenState.StateConnecting: return "sync"
        case VpnScreenState.StateConnected: return testFailed ? "warning" : "verified_user"
        case VpnScreenState.StateFailed: return "error"
        default: return "shield"
        }
    }
    readonly property color statusColor: {
        switch (vpn.serviceState) {
        case VpnScreenState.StateConnected: return testFailed ? Theme.accent : okColor
        case VpnScreenState.StateFailed: return Theme.accent
        default: return Theme.textSecondary
        }
    }
    readonly property string statusTitle: {
        switch (vpn.serviceState) {
        case VpnScreenState.StateConnecting: return qsTr("Bağlanıyor…")
        case VpnScreenState.StateConnected: return qsTr("Bağlı")
        case VpnScreenState.StateFailed: return qsTr("Bağlanamadı")
        default: return qsTr("Kapalı")
        }
    }
    readonly property string statusLine: {
        switch (vpn.serviceState) {
        case VpnScreenState.StateOff:
            return qsTr("Doğrudan bağlantı")
        case VpnScreenState.StateConnected:
            if (!vpn.hasResult)
                return modeLabel(vpn.storedMode)
            if (vpn.resultOk)
                return vpn.resultIp + (vpn.resultCountry !== "" ? " · " + vpn.resultCountry : "")
            return qsTr(vpn.resultError)
        case VpnScreenState.StateFailed:
            return qsTr(vpn.serviceError)
        default:
            return ""
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: page
            width: screen.columnWidth
            x: (flick.width - width) / 2
            y: 24
            spacing: 20

            // Title with a way back for pointer users (back keys work anywhere).
            Row {
                spacing: 14
                TvFocusable {
                    id: backButton
                    objectName: "backButton"
                    width: 44
                    height: 44
                    borderRadius: 22
                    focusScale: 1.08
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
                    text: qsTr("VPN / Proxy")
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 26
                    font.weight: Font.Bold
                }
            }

            // 1. Status card.
            Rectangle {
                id: statusCard
                objectName: "statusCard"
                width: parent.width
                height: statusRow.implicitHeight + 36
                radius: 16
                color: Theme.card
                border.width: screen.testFailed ? 1.5 : 1
                border.color: screen.testFailed ? Theme.accent : Theme.divider
                Row {
                    id: statusRow
                    x: 18
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 36
                    spacing: 16
                    Text {
                        id: statusIconText
                        objectName: "statusIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen.statusIcon
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 34
                        color: screen.statusColor
                        RotationAnimation on rotation {
                            running: vpn.serviceState === VpnScreenState.StateConnecting
                            from: 0; to: 360; duration: 1200; loops: Animation.Infinite
                            onRunningChanged: if (!running) statusIconText.rotation = 0
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 50
                        spacing: 4
                        Text {
                            objectName: "statusTitle"
                            text: screen.statusTitle
                            textFormat: Text.PlainText
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 18
                            font.weight: Font.Bold
                        }
                        Text {
                            objectName: "statusLine"
                            width: parent.width
                            visible: text !== ""
                            text: screen.statusLine
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                        }
                    }
                }
            }

            // 2. Mode chips.
            Flow {
                width: parent.width
                spacing: 10
                Repeater {
                    model: [
                        { mode: VpnScreenState.Off, icon: "block" },
                        { mode: VpnScreenState.Http, icon: "public" },
                        { mode: VpnScreenState.Socks5, icon: "lan" },
                        { mode: VpnScreenState.WireGuard, icon: "vpn_key" }
                    ]
                    TvFocusable {
                        id: chip
                        required property var modelData
                        readonly property bool chosen: vpn.mode === modelData.mode
                        objectName: "modeChip_" + modelData.mode
                        width: chipRow.implicitWidth + 32
                        height: 44
                        borderRadius: 22
                        focusScale: 1.06
                        autofocus: chosen
                        onTapped: vpn.chooseMode(modelData.mode)
                        Rectangle {
                            anchors.fill: parent
                            radius: 22
                            color: chip.chosen ? Theme.accent : chip.hovered ? Theme.cardHover : Theme.card
                            border.width: chip.chosen ? 0 : 1
                            border.color: Theme.divider
                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 8
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: chip.modelData.icon
                                    textFormat: Text.PlainText
                                    font.family: Theme.iconFamily
                                    font.pixelSize: 18
                                    color: chip.chosen ? "#FFFFFF" : Theme.textSecondary
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: screen.modeLabel(chip.modelData.mode)
                                    textFormat: Text.PlainText
                                    color: chip.chosen ? "#FFFFFF" : Theme.textPrimary
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                    }
                }
            }

            // 3. Fields by mode.
            Column {
                objectName: "serverFields"
                width: parent.width
                // Room for the labels above the fields.
                topPadding: 18
                spacing: 30
                visible: screen.serverMode
                Row {
                    width: parent.width
                    spacing: 12
                    IconField {
                        id: hostField
                        objectName: "hostField"
                        width: (parent.width - 12) * 3 / 4
                        icon: "dns"
                        label: qsTr("Sunucu")
                        placeholderText: qsTr("proxy.ornek.com")
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                        text: vpn.host
                        onTextEdited: vpn.hostEdited(text)
                        onEditingFinished: vpn.hostFinished(text)
                        onAccepted: portField.forceActiveFocus(Qt.TabFocusReason)
                    }
                    IconField {
                        id: portField
                        objectName: "portField"
                        width: (parent.width - 12) / 4
                        label: qsTr("Port")
                        placeholderText: vpn.mode === VpnScreenState.Socks5 ? "1080" : "8080"
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: vpn.port
                        onTextEdited: vpn.port = text
                        onAccepted: userField.forceActiveFocus(Qt.TabFocusReason)
                    }
                }
                IconField {
                    id: userField
                    objectName: "userField"
                    width: parent.width
                    icon: "person"
                    label: qsTr("Kullanıcı adı (isteğe bağlı)")
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    text: vpn.user
                    onTextEdited: vpn.user = text
                    onAccepted: passwordField.forceActiveFocus(Qt.TabFocusReason)
                }
                IconField {
                    id: passwordField
                    objectName: "passwordField"
                    width: parent.width
                    icon: "lock"
                    label: qsTr("Şifre (isteğe bağlı)")
                    obscureText: true
                    text: vpn.password
                    onTextEdited: vpn.password = text
                }
            }

            Column {
                objectName: "wireGuardFields"
                width: parent.width
                spacing: 12
                visible: vpn.mode === VpnScreenState.WireGuard
                Text {
                    text: qsTr("WireGuard yapılandırması")
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
                TvTextArea {
                    id: wgField
                    objectName: "wgField"
                    width: parent.width
                    // 7 to 12 lines tall.
                    readonly property real lineHeight: fontMetrics.lineSpacing
                    height: Math.min(Math.max(implicitHeight, 7 * lineHeight + topPadding + bottomPadding),
                                     12 * lineHeight + topPadding + bottomPadding)
                    font.family: "monospace"
                    placeholderText: "[Interface]\nPrivateKey = …\nAddress = …\n\n[Peer]\nPublicKey = …\nEndpoint = …"
                    text: vpn.wg
                    onTextChanged: if (text !== vpn.wg) vpn.wg = text
                    FontMetrics { id: fontMetrics; font: wgField.font }
                }
                TvFocusable {
                    id: pickButton
                    objectName: "pickFileButton"
                    width: pickRow.implicitWidth + 36
                    height: 44
                    borderRadius: 12
                    focusScale: 1.04
                    onTapped: fileDialog.open()
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: pickButton.hovered ? Theme.cardHover : Theme.card
                        border.width: 1
                        border.color: Theme.divider
                        Row {
                            id: pickRow
                            anchors.centerIn: parent
                            spacing: 8
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "upload_file"
                                textFormat: Text.PlainText
                                font.family: Theme.iconFamily
                                font.pixelSize: 18
                                color: Theme.accent
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr(".conf dosyası seç")
                                textFormat: Text.PlainText
                                color: Theme.textPrimary
                                font.family: Theme.fontFamily
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                }
            }

            // 4. The form check's message.
            Text {
                objectName: "formError"
                width: parent.width
                visible: vpn.formError !== ""
                text: qsTr(vpn.formError)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.accent
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }

            // 5. Buttons.
            Row {
                width: parent.width
                spacing: 12
                TvFocusable {
                    id: saveButton
                    objectName: "saveButton"
                    width: testButton.visible ? (parent.width - 12) * 0.62 : parent.width
                    height: 52
                    borderRadius: 14
                    focusScale: 1.03
                    enabled: !vpn.busy
                    onTapped: vpn.save()
                    Rectangle {
                        anchors.fill: parent
                        radius: 14
                        color: saveButton.hovered ? "#FF2A62" : Theme.accent
                        opacity: saveButton.enabled ? 1 : 0.7
                        Row {
                            anchors.centerIn: parent
                            spacing: 10
                            Text {
                                id: saveIcon
                                anchors.verticalCenter: parent.verticalCenter
                                text: vpn.busy ? "autorenew" : vpn.mode === VpnScreenState.Off ? "check" : "lock"
                                textFormat: Text.PlainText
                                font.family: Theme.iconFamily
                                font.pixelSize: 20
                                color: "#FFFFFF"
                                RotationAnimation on rotation {
                                    running: vpn.busy
                                    from: 0; to: 360; duration: 900; loops: Animation.Infinite
                                    onRunningChanged: if (!running) saveIcon.rotation = 0
                                }
                            }
                            Text {
                                objectName: "saveLabel"
                                anchors.verticalCenter: parent.verticalCenter
                                text: vpn.mode === VpnScreenState.Off ? qsTr("Kaydet") : qsTr("Kaydet ve bağlan")
                                textFormat: Text.PlainText
                                color: "#FFFFFF"
                                font.family: Theme.fontFamily
                                font.pixelSize: 16
                                font.weight: Font.Bold
                            }
                        }
                    }
                }
                TvFocusable {
                    id: testButton
                    objectName: "testButton"
                    visible: vpn.active
                    width: (parent.width - 12) * 0.38
                    height: 52
                    borderRadius: 14
                    focusScale: 1.03
                    enabled: !vpn.busy
                    onTapped: vpn.test()
                    Rectangle {
                        anchors.fill: parent
                        radius: 14
                        color: testButton.hovered ? Theme.cardHover : "transparent"
                        border.width: 1.5
                        border.color: Theme.accent
                        opacity: testButton.enabled ? 1 : 0.6
                        Row {
                            anchors.centerIn: parent
                            spacing: 8
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "speed"
                                textFormat: Text.PlainText
                                font.family: Theme.iconFamily
                                font.pixelSize: 20
                                color: Theme.accent
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("Test et")
                                textFormat: Text.PlainText
                                color: Theme.textPrimary
                                font.family: Theme.fontFamily
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                }
            }

            // 6. Footnote.
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Yalnızca ZenvioPlayer bu bağlantıyı kullanır.")
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
    }

    FileDialog {
        id: fileDialog
        fileMode: FileDialog.OpenFile
        nameFilters: ["WireGuard (*.conf *.txt)"]
        onAccepted: vpn.loadFile(selectedFile)
    }

    // A text field with its label as the hint and an optional icon in front.
    component IconField: TvTextField {
        id: iconField
        property string icon: ""
        property string label: ""
        leftPadding: icon !== "" ? 46 : 16
        Text {
            visible: iconField.icon !== ""
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: iconField.icon
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 20
            color: iconField.activeFocus ? Theme.accent : Theme.textSecondary
        }
        Text {
            // The label sits above the field's top edge.
            y: -height - 4
            x: 4
            text: iconField.label
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
    }
}
