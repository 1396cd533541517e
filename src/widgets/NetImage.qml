import QtQuick
import QtQuick.Window
import Zenvio

// A picture from the network (poster, logo, portrait), decoded at the size it is shown. Until
// the first frame, on failure, and for addresses that are not http(s) it shows a dark box with
// the placeholder icon; a new picture cross-fades in over the old one, which stays while the
// new one loads.
Item {
    id: root

    property string source: ""
    // Cover fills the box and crops; contain shows the whole picture.
    property bool contain: false
    property string placeholderIcon: "image"
    property real placeholderIconSize: Math.max(14, Math.min(width, height) * 0.42)
    property color placeholderColor: "#1A1A1A"
    property real radius: 0

    readonly property bool loadable: NetImageRules.isNetworkUrl(source)
    readonly property int decodeWidth: NetImageRules.decodeWidth(width, Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1)
    // A picture is on show (the placeholder is hidden).
    readonly property bool showing: d.shown !== null
    readonly property string requested: d.requested

    QtObject {
        id: d
        property Image shown: null
        property string requested: ""
        // The requested address as an Image gives it back (percent-encoded parts may come back
        // decoded), for telling whether a finished layer holds the current request.
        property string requestedForm: ""

        function other(layer) { return layer === a ? b : a }

        function load() {
            // Asked directly: on a source change the `loadable` binding may not have caught up yet.
            const url = NetImageRules.isNetworkUrl(root.source) ? root.source.trim() : ""
            if (url === requested)
                return
            requested = url
            if (url === "") {
                requestedForm = ""
                shown = null
                a.source = ""
                b.source = ""
                return
            }
            // Load into the layer that is not on show; the shown one stays until the new one is ready.
            const next = shown ? other(shown) : a
            fade.stop()
            next.opacity = 0
            next.source = url
            requestedForm = next.source.toString()
            if (next.status === Image.Ready)
                d.reveal(next)
        }

        function reveal(layer) {
            const old = shown
            layer.z = 1
            if (old)
                old.z = 0
            shown = layer
            fade.target = layer
            fade.oldLayer = old
            fade.restart()
        }

        function failed(layer) {
            if (layer.source.toString() !== requestedForm)
                return
            shown = null
            a.source = ""
            b.source = ""
        }
    }

    onSourceChanged: d.load()
    Component.onCompleted: d.load()

    Rectangle {
        id: placeholder
        anchors.fill: parent
        radius: root.radius
        color: root.placeholderColor
        opacity: root.showing && d.shown.opacity >= 1 ? 0 : 1
        Text {
            anchors.centerIn: parent
            text: root.placeholderIcon
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: root.placeholderIconSize
            color: "#4A4A4A"
        }
    }

    Item {
        id: layers
        anchors.fill: parent
        clip: root.radius > 0 || !root.contain

        Image {
            id: a
            anchors.fill: parent
            opacity: 0
            asynchronous: true
            cache: true
            smooth: true
            mipmap: false
            fillMode: root.contain ? Image.PreserveAspectFit : Image.PreserveAspectCrop
            sourceSize.width: root.decodeWidth
            onStatusChanged: {
                if (status === Image.Ready && source.toString() === d.requestedForm && d.shown !== a)
                    d.reveal(a)
                else if (status === Image.Error)
                    d.failed(a)
            }
        }
        Image {
            id: b
            anchors.fill: parent
            opacity: 0
            asynchronous: true
            cache: true
            smooth: true
            fillMode: a.fillMode
            sourceSize.width: root.decodeWidth
            onStatusChanged: {
                if (status === Image.Ready && source.toString() === d.requestedForm && d.shown !== b)
                    d.reveal(b)
                else if (status === Image.Error)
                    d.failed(b)
            }
        }
    }

    NumberAnimation {
        id: fade
        property Image oldLayer: null
        property: "opacity"
        from: 0
        to: 1
        duration: 220
        easing.type: Easing.OutCubic
        onFinished: {
            // The old picture is no longer needed once the new one covers it.
            if (oldLayer && oldLayer !== d.shown) {
                oldLayer.opacity = 0
                oldLayer.source = ""
            }
            oldLayer = null
        }
    }
}
