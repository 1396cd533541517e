import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// "Öneri / İletişim": the mail card, the form (name, phone, e-mail, message) with its checks,
// sending, and the thank-you view.
FocusScope {
    id: screen

    signal closeRequested()

    readonly property alias form: form
    readonly property real columnWidth: Math.min(620, width - 48)

    ContactFormState {
        id: form
        Component.onCompleted: loadAddress()
    }

    Component.onCompleted: Qt.callLater(() => nameField.forceActiveFocus(Qt.OtherFocusReason))

    // The mail link: only a "mailto:" address made by the form state is handed to the system.
    function openMail() {
        const url = form.mailUrl
        if (String(url).startsWith("mailto:"))
            Qt.openUrlExternally(url)
    }
    function send() {
        form.send(nameField.text, phoneField.text, emailField.text, messageField.text)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    PageHeader {
        id: header
        x: 24
        y: 24
        title: qsTr("Öneri / İletişim")
        onBackRequested: screen.closeRequested()
    }

    Flickable {
        id: flick
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: formColumn.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        visible: !form.sent
        opacity: form.sent ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 300 } }

        Column {
            id: formColumn
            width: screen.columnWidth
            x: (flick.width - width) / 2
            spacing: 14

            SettingsRow {
                objectName: "mailCard"
                width: parent.width
                icon: "mail_outline"
                title: qsTr("E-posta")
                subtitle: form.mailAddress
                trailingIcon: "open_in_new"
                onTapped: screen.openMail()
            }

            Text {
                width: parent.width
                topPadding: 6
                text: qsTr("Öneri, istek ya da sorun bildir")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Bold
            }

            TvTextField {
                id: nameField
                objectName: "nameField"
                width: parent.width
                placeholderText: qsTr("Ad Soyad")
                onAccepted: phoneField.forceActiveFocus(Qt.TabFocusReason)
            }
            TvTextField {
                id: phoneField
                objectName: "phoneField"
                width: parent.width
                placeholderText: qsTr("Telefon")
                inputMethodHints: Qt.ImhDialableCharactersOnly
                onAccepted: emailField.forceActiveFocus(Qt.TabFocusReason)
            }
            TvTextField {
                id: emailField
                objectName: "emailField"
                width: parent.width
                placeholderText: qsTr("E-posta")
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                onAccepted: messageField.forceActiveFocus(Qt.TabFocusReason)
            }
            TvTextArea {
                id: messageField
                objectName: "messageField"
                width: parent.width
                readonly property real lineHeight: fontMetrics.height
                height: Math.min(Math.max(implicitHeight, lineHeight * 3 + topPadding + bottomPadding),
                                 lineHeight * 5 + topPadding + bottomPadding)
                placeholderText: qsTr("Mesajın")
                font.family: Theme.fontFamily
                font.pixelSize: 15
                wrapMode: TextEdit.Wrap
                // At most 2000 characters: anything beyond is cut as it is typed or pasted.
                onTextChanged: if (length > 2000) remove(2000, length)
                FontMetrics {
                    id: fontMetrics
                    font: messageField.font
                }
            }

            Text {
                objectName: "formError"
                visible: form.errorKey !== ""
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTr(form.errorKey)
                textFormat: Text.PlainText
                color: Theme.error
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }

            TvFocusable {
                id: sendButton
                objectName: "sendButton"
                width: parent.width
                height: 52
                borderRadius: 26
                enabled: !form.sending
                onTapped: screen.send()
                Rectangle {
                    anchors.fill: parent
                    radius: 26
                    color: Theme.accent
                    opacity: sendButton.enabled ? 1 : 0.6
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        BusyIndicator {
                            visible: form.sending
                            running: visible
                            width: 22
                            height: 22
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            visible: !form.sending
                            anchors.verticalCenter: parent.verticalCenter
                            text: "send"
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 20
                            color: "#FFFFFF"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Gönder")
                            textFormat: Text.PlainText
                            color: "#FFFFFF"
                            font.family: Theme.fontFamily
                            font.pixelSize: 16
                            font.weight: Font.Bold
                        }
                    }
                }
            }

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("Bilgilerin yalnızca sana dönüş yapmak için kullanılır.")
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }
    }

    // The thank-you view.
    Column {
        objectName: "successView"
        anchors.centerIn: parent
        width: Math.min(460, parent.width - 48)
        spacing: 14
        visible: opacity > 0
        opacity: form.sent ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        onVisibleChanged: if (visible) okButton.forceActiveFocus(Qt.OtherFocusReason)
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "check_circle"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 56
            color: "#00C896"
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("Mesajın bize ulaştı. Teşekkürler!")
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("En kısa sürede sana dönüş yapacağız.")
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        TvFocusable {
            id: okButton
            objectName: "okButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 46
            borderRadius: 23
            onTapped: screen.closeRequested()
            Rectangle {
                anchors.fill: parent
                radius: 23
                color: Theme.accent
                Text {
                    anchors.centerIn: parent
                    text: qsTr("Tamam")
                    textFormat: Text.PlainText
                    color: "#FFFFFF"
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
            }
        }
    }
}
