import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Zenvio

// Asks for a four-digit PIN: one centred field with the focus (digits hidden as typed) and the
// buttons "İptal" and "Tamam". Only exactly four digits answer; "İptal" or leaving answers none.
Popup {
    id: dialog

    property string title
    property string help
    readonly property alias field: field

    // The entered PIN (four digits); the owner decides whether the dialog closes.
    signal answered(string pin)
    signal cancelled()

    function ask(titleText, helpText) {
        title = titleText
        help = helpText
        field.text = ""
        open()
    }
    function submit() {
        if (/^\d{4}$/.test(field.text))
            answered(field.text)
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    padding: 24
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.62) }
    onOpened: field.forceActiveFocus(Qt.OtherFocusReason)
    onAboutToHide: if (!d.answering) cancelled()

    QtObject {
        id: d
        property bool answering: false
    }
    // Closes without counting as a cancel (the answer was taken).
    function closeAnswered() {
        d.answering = true
        close()
        d.answering = false
    }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160 }
            NumberAnimation { property: "scale"; from: 0.95; to: 1; duration: 160; easing.type: Easing.OutCubic }
        }
    }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 } }
    background: Rectangle {
        radius: 20
        color: "#1A1A1A"
        border.width: 1
        border.color: "#303030"
    }

    contentItem: Column {
        spacing: 18
        Text {
            objectName: "pinTitle"
            width: parent.width
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        TextField {
            id: field
            objectName: "pinField"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 220
            height: 64
            horizontalAlignment: TextInput.AlignHCenter
            echoMode: TextInput.Password
            passwordCharacter: "\u2022"
            maximumLength: 4
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,4}/ }
            placeholderText: "••••"
            placeholderTextColor: Theme.textMuted
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 30
            font.letterSpacing: 14
            onAccepted: dialog.submit()
            Keys.onDownPressed: cancelButton.forceActiveFocus(Qt.TabFocusReason)
            background: Rectangle {
                radius: 14
                color: "#111111"
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? Theme.accent : "#3A3A3A"
            }
        }
        Text {
            objectName: "pinHelp"
            width: parent.width
            text: dialog.help
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            DialogButton {
                id: cancelButton
                objectName: "pinCancel"
                label: qsTr("İptal")
                onTapped: dialog.close()
                Keys.onUpPressed: field.forceActiveFocus(Qt.TabFocusReason)
                Keys.onRightPressed: okButton.forceActiveFocus(Qt.TabFocusReason)
            }
            DialogButton {
                id: okButton
                objectName: "pinOk"
                label: qsTr("Tamam")
                primary: true
                onTapped: dialog.submit()
                Keys.onUpPressed: field.forceActiveFocus(Qt.TabFocusReason)
                Keys.onLeftPressed: cancelButton.forceActiveFocus(Qt.TabFocusReason)
            }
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
}
