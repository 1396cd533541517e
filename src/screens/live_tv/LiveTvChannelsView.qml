import QtQuick
import Zenvio

// The channels view of one group (or of every live channel): numbered rows, or the programme
// guide when it is switched on.
FocusScope {
    id: view

    required property LiveTvScreenState screenState
    property real screenWidth: width
    readonly property alias toolbar: toolbar
    readonly property alias list: channelList
    readonly property bool empty: screenState.channels.count === 0 && !screenState.listPending

    // The sheet that lets the user jump to another group.
    property var picker: null

    // The first row takes the focus once it exists (delegates appear with the first layout).
    function focusInitial() {
        if (screenState.showGuide || channelList.count === 0)
            return
        d.wantFocus = true
        channelList.currentIndex = 0
        channelList.forceLayout()
        channelList.positionViewAtBeginning()
        if (channelList.currentItem) {
            d.wantFocus = false
            channelList.currentItem.forceActiveFocus(Qt.OtherFocusReason)
        }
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
        onPickRequested: {
            if (!view.picker)
                return
            const current = view.screenState.category
            view.picker.showCategoryPicker(view.screenState.categoryPairs(),
                                           current === view.screenState.allId() ? null : current,
                                           qsTr("Kategoriler"), view.screenState.liveCount)
                .then(choice => {
                    if (choice === undefined)
                        return
                    view.screenState.open(choice === "" ? view.screenState.allId() : choice)
                })
        }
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
        id: channelList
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
        onCurrentItemChanged: if (d.wantFocus && currentItem) {
            d.wantFocus = false
            currentItem.forceActiveFocus(Qt.OtherFocusReason)
        }
        onCountChanged: if (count > 0 && !d.focusedOnce) {
            d.focusedOnce = true
            Qt.callLater(view.focusInitial)
        }
        Component.onCompleted: if (count > 0) {
            d.focusedOnce = true
            Qt.callLater(view.focusInitial)
        }
        delegate: LiveChannelRow {
            x: 12
            width: channelList.width - 24
            list: view.screenState.channels
            screenState: view.screenState
        }
    }

    QtObject {
        id: d
        property bool focusedOnce: false
        property bool wantFocus: false
    }
}
