import QtQuick
import QtQuick.Shapes
import Zenvio

// The steps of a running submission: the large loader, a shimmering title, one line per step
// (pending, done or failed), and an indeterminate bar while anything is still pending.
Rectangle {
    id: card

    // SetupStepModel
    property var steps: null
    readonly property bool pending: steps ? steps.pending : false
    readonly property color okColor: "#00C896"

    height: body.implicitHeight + 56
    radius: 22
    color: Qt.rgba(0.11, 0.11, 0.11, 0.92)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.07)

    Column {
        id: body
        x: 28
        y: 28
        width: parent.width - 56
        spacing: 18

        FancyLoader {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 64
        }

        ShimmerText {
            id: title
            objectName: "progressTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width)
            height: implicitHeight
            text: card.pending ? qsTr("Listen hazırlanıyor") : qsTr("Bağlantı tamamlandı")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 21
            font.weight: Font.Bold
        }

        Column {
            id: stepList
            objectName: "stepList"
            width: parent.width
            spacing: 12
            Repeater {
                model: card.steps
                StepRow {
                    width: stepList.width
                }
            }
        }

        // Indeterminate progress.
        Rectangle {
            id: track
            objectName: "progressBar"
            width: parent.width
            height: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.07)
            clip: true
            opacity: card.pending ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Rectangle {
                id: runner
                width: track.width * 0.32
                height: parent.height
                radius: 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(0.945, 0.059, 0.29, 0) }
                    GradientStop { position: 0.5; color: Theme.accent }
                    GradientStop { position: 1; color: Qt.rgba(0.945, 0.059, 0.29, 0) }
                }
                NumberAnimation on x {
                    from: -runner.width
                    to: track.width
                    duration: 1300
                    loops: Animation.Infinite
                    easing.type: Easing.InOutQuad
                    running: card.visible && card.pending
                }
            }
        }
    }

    component StepRow: Item {
        id: row
        required property string label
        required property bool done
        required property bool failed
        readonly property bool waiting: !done && !failed
        height: Math.max(24, stepText.implicitHeight)
        opacity: 0
        // Each step fades and slides in when it is added.
        transform: Translate { id: shift; y: 10 }
        Component.onCompleted: appear.start()
        ParallelAnimation {
            id: appear
            NumberAnimation { target: row; property: "opacity"; to: 1; duration: 260; easing.type: Easing.OutCubic }
            NumberAnimation { target: shift; property: "y"; to: 0; duration: 260; easing.type: Easing.OutCubic }
        }

        Item {
            id: mark
            width: 24
            height: 24
            anchors.verticalCenter: parent.verticalCenter

            // Pending: a small spinner.
            Shape {
                anchors.fill: parent
                visible: row.waiting
                layer.enabled: true
                layer.samples: 4
                ShapePath {
                    fillColor: "transparent"
                    strokeColor: Theme.textSecondary
                    strokeWidth: 2.2
                    capStyle: ShapePath.RoundCap
                    PathAngleArc { centerX: 12; centerY: 12; radiusX: 8; radiusY: 8; startAngle: 0; sweepAngle: 270 }
                }
                RotationAnimator on rotation {
                    from: 0; to: 360; duration: 900
                    loops: Animation.Infinite
                    running: row.waiting && card.visible
                }
            }
            Text {
                anchors.centerIn: parent
                visible: !row.waiting
                text: row.failed ? "error" : "check_circle"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: row.failed ? Theme.error : card.okColor
            }
        }
        Text {
            id: stepText
            anchors.left: mark.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: row.failed ? Theme.error : row.done ? Theme.textPrimary : Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: row.done ? Font.DemiBold : Font.Normal
        }
    }
}
