import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// The live TV tab: the categories view or the channels view of the open group, switched with
// a short cross-fade and slide; the multi-view takes over the whole tab while it is open.
FocusScope {
    id: screen

    readonly property alias screenState: liveState
    readonly property Item currentView: views.currentItem
    readonly property bool multiview: AppState.multiviewProvider > 0
    // The shell keeps the mini player above the guide's footer and closes it for the multi-view.
    readonly property real miniPlayerClearance: liveState.showGuide && liveState.inCategory ? 64 : 0
    readonly property bool closesMiniPlayer: multiview

    LiveTvScreenState {
        id: liveState
        onCategoryChanged: screen.showView(false)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        // A faint warm light from the top, as on every full page.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            height: parent.height * 0.5
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.backgroundTop }
                GradientStop { position: 1; color: Theme.background }
            }
        }
    }

    // The view for the open category; a fresh one for every id, so each change animates.
    function showView(immediate) {
        const key = liveState.inCategory ? "c:" + liveState.category : "categories"
        if (views.currentItem && views.currentItem.viewKey === key)
            return
        // Whatever held the focus goes with the old view.
        screen.forceActiveFocus()
        const component = liveState.inCategory ? channelsView : categoriesView
        views.replace(null, component, { viewKey: key },
                      immediate ? StackView.Immediate : StackView.ReplaceTransition)
    }

    Component.onCompleted: showView(true)

    StackView {
        id: views
        objectName: "liveViews"
        anchors.fill: parent
        visible: !screen.multiview
        enabled: visible
        focus: true
        clip: true
        replaceEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
                NumberAnimation { property: "x"; from: views.width * 0.03; to: 0; duration: 200; easing.type: Easing.OutCubic }
            }
        }
        replaceExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
        }
    }

    Component {
        id: categoriesView
        LiveTvCategoriesView {
            property string viewKey: ""
            screenState: liveState
            screenWidth: screen.width
            Component.onCompleted: Qt.callLater(focusInitial)
        }
    }
    Component {
        id: channelsView
        LiveTvChannelsView {
            property string viewKey: ""
            screenState: liveState
            screenWidth: screen.width
            picker: categoryPicker
        }
    }

    // The multi-view player takes the tab over while it is open.
    Loader {
        objectName: "multiviewHost"
        anchors.fill: parent
        active: screen.multiview
        visible: active
        sourceComponent: MultiviewPlayer {
            count: AppState.multiviewProvider
        }
    }

    CategoryPicker {
        id: categoryPicker
        objectName: "categoryPicker"
    }

    // The short message of a favourite toggle or a failed reload.
    Rectangle {
        id: toast
        objectName: "liveToast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28
        width: Math.min(parent.width - 48, toastText.implicitWidth + 40)
        height: 44
        radius: 22
        color: "#242424"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
        opacity: liveState.message !== "" ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        Text {
            id: toastText
            anchors.centerIn: parent
            width: Math.min(implicitWidth, toast.width - 40)
            text: liveState.message
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
    }
}
