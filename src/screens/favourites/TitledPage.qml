import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// Any screen shown as a page of its own: a title bar with the way back above the screen, on
// the application's dark background. Made by openAsPage.
FocusScope {
    id: page
    objectName: "titledPage"

    property string title: ""
    // The screen inside.
    property Component body: null
    readonly property Item bodyItem: loader.item

    signal closeRequested()

    // The keys need a control to start from: the body's first one, else the way back.
    function placeFocus() {
        const focused = page.Window.activeFocusItem
        if (focused && focused.activeFocusOnTab && FocusTraversal.contains(page, focused))
            return
        if (!loader.item || !FocusTraversal.focusFirst(loader.item))
            back.forceActiveFocus(Qt.OtherFocusReason)
    }
    StackView.onActivated: Qt.callLater(page.placeFocus)

    Keys.onPressed: (event) => {
        if (TvKeys.isBack(event.key)) {
            event.accepted = true
            page.closeRequested()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 60
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            TvFocusable {
                id: back
                objectName: "backButton"
                width: 44
                height: 44
                borderRadius: 22
                onTapped: page.closeRequested()
                Rectangle {
                    anchors.fill: parent
                    radius: 22
                    color: back.hovered ? Theme.cardHover : Theme.card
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
                objectName: "pageTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: page.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.weight: Font.Bold
                color: Theme.textPrimary
            }
        }
    }

    Loader {
        id: loader
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        focus: true
        sourceComponent: page.body
        onLoaded: if (page.activeFocus) Qt.callLater(page.placeFocus)
    }
}
