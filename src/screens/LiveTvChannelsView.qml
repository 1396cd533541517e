import QtQuick
import Zenvio

// The channels view of one group (or of every live channel): numbered rows, or the programme
// guide when it is switched on.
FocusScope {
    id: view

    required property LiveTvScreenState screenState
    property real screenWidth: width
    readonly property alias toolbar: toolbar
    readonly property alias list: list
    readonly property bool empty: screenState.channels.count === 0 && !screenState.listPending

    signal shown()

    function focusInitial() {
        if (screenState.showGuide || list.count === 0)
            return
        list.currentIndex = 0
        list.positionViewAtBeginning()
        if (list.currentItem)
            list.currentItem.forceActiveFocus(Qt.OtherFocusReason)
    }

    LiveTvToolbar {
        id: toolbar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        screenState: view.screenState
        screenWidth: view.screenWidth
        title: view.screenState.title
        count: view.screenState.channels.count
        inCategory: true
        onBackRequested: view.screenState.back()
    }

    Loader {
        id: guide
        objectName: "guideLoader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: toolbar.bottom
        anchors.topMargin: 4
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        active: view.screenState.showGuide
        visible: active
        sourceComponent: EpgGrid {}
    }

    Text {
        objectName: "noChannels"
        anchors.centerIn: parent
        visible: !view.screenState.showGuide && view.empty
        text: qsTr("Kanal bulunamadı")
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 16
        color: Theme.textSecondary
    }

    ListView {
        id: list
        objectName: "channelList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: toolbar.bottom
        anchors.topMargin: 4
        anchors.bottom: parent.bottom
        visible: !view.screenState.showGuide && !view.empty
        clip: true
        model: view.screenState.channels
        spacing: 6
        cacheBuffer: 360
        topMargin: 8
        bottomMargin: 24
        boundsBehavior: Flickable.StopAtBounds
        onCountChanged: if (count > 0 && !d.focusedOnce && view.visible) {
            d.focusedOnce = true
            Qt.callLater(view.focusInitial)
        }
        Component.onCompleted: if (count > 0) {
            d.focusedOnce = true
            Qt.callLater(view.focusInitial)
        }
        delegate: LiveChannelRow {
            x: 12
            width: list.width - 24
            list: view.screenState.channels
            screenState: view.screenState
        }
    }

    QtObject {
        id: d
        property bool focusedOnce: false
    }
}
