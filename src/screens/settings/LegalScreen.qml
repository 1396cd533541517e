import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// One legal page: loading mark, the retry view, or the document in a scrollable column that
// the arrow keys scroll.
FocusScope {
    id: screen

    property string slug
    property string title
    signal closeRequested()

    readonly property alias pageState: legal
    readonly property alias flick: flick

    LegalPageState {
        id: legal
        slug: screen.slug
    }
    Component.onCompleted: {
        legal.load()
        flick.forceActiveFocus(Qt.OtherFocusReason)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    PageHeader {
        id: header
        x: 24
        y: 24
        title: qsTr(screen.title)
        onBackRequested: screen.closeRequested()
    }

    BusyIndicator {
        objectName: "loadingMark"
        anchors.centerIn: parent
        running: legal.loading
        visible: running
    }

    Column {
        objectName: "retryView"
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 48)
        spacing: 16
        visible: legal.failed && !legal.loading
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "cloud_off"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 48
            color: Theme.textSecondary
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("Sunucuya ulaşılamadı. İnternet bağlantını kontrol et.")
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        TvFocusable {
            id: retryButton
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.max(160, retryText.implicitWidth + 40)
            height: 46
            borderRadius: 23
            onTapped: legal.load()
            onVisibleChanged: if (visible) forceActiveFocus(Qt.OtherFocusReason)
            Rectangle {
                anchors.fill: parent
                radius: 23
                color: Theme.accent
                Text {
                    id: retryText
                    anchors.centerIn: parent
                    text: qsTr("Tekrar dene")
                    textFormat: Text.PlainText
                    color: "#FFFFFF"
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
            }
        }
    }

    Flickable {
        id: flick
        objectName: "legalFlick"
        anchors.top: header.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !legal.loading && !legal.failed
        contentWidth: width
        contentHeight: doc.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        focus: true
        activeFocusOnTab: true

        // Arrow keys (and their repeats) scroll by 220, within the range.
        function scrollBy(dy) {
            const top = Math.max(0, contentHeight - height)
            scrollAnim.stop()
            scrollAnim.to = Math.max(0, Math.min(top, contentY + dy))
            scrollAnim.start()
        }
        NumberAnimation {
            id: scrollAnim
            target: flick
            property: "contentY"
            duration: 180
            easing.type: Easing.OutCubic
        }
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Down) {
                flick.scrollBy(220)
                event.accepted = true
            } else if (event.key === Qt.Key_Up) {
                flick.scrollBy(-220)
                event.accepted = true
            }
        }

        Column {
            id: doc
            width: Math.min(820, flick.width - 48)
            x: (flick.width - width) / 2
            spacing: 12
            Text {
                objectName: "docTitle"
                width: parent.width
                wrapMode: Text.Wrap
                text: legal.docTitle
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 26
                font.weight: Font.Bold
            }
            Text {
                objectName: "docUpdated"
                width: parent.width
                text: qsTr("Son güncelleme") + ": " + legal.updated
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
            Repeater {
                model: legal.blocks
                Item {
                    id: block
                    required property var modelData
                    required property int index
                    objectName: "block" + index
                    width: doc.width
                    height: modelData.kind === "li" ? Math.max(markerText.implicitHeight, itemText.childrenRect.height)
                                                    : plainText.implicitHeight
                    Text {
                        id: plainText
                        visible: block.modelData.kind !== "li"
                        width: parent.width
                        wrapMode: Text.Wrap
                        topPadding: block.modelData.kind === "h" ? 10 : 0
                        text: block.modelData.rest
                        textFormat: Text.PlainText
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: block.modelData.kind === "h" ? 18 : 15
                        font.weight: block.modelData.kind === "h" ? Font.Bold : Font.Normal
                        lineHeight: 1.25
                    }
                    Text {
                        id: markerText
                        visible: block.modelData.kind === "li"
                        x: 8
                        width: 28
                        text: block.modelData.marker
                        textFormat: Text.PlainText
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                    }
                    // Lead in bold and the rest in normal weight: two plain runs on one flow.
                    Flow {
                        id: itemText
                        visible: block.modelData.kind === "li"
                        x: 40
                        width: parent.width - 40
                        Text {
                            objectName: "leadRun"
                            visible: text !== ""
                            width: Math.min(implicitWidth, itemText.width)
                            wrapMode: Text.Wrap
                            text: block.modelData.lead
                            textFormat: Text.PlainText
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 15
                            font.weight: Font.Bold
                        }
                        Text {
                            objectName: "restRun"
                            width: Math.min(implicitWidth, itemText.width)
                            wrapMode: Text.Wrap
                            text: block.modelData.rest
                            textFormat: Text.PlainText
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 15
                            lineHeight: 1.25
                        }
                    }
                }
            }
        }
    }
}
