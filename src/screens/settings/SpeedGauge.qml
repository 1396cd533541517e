import QtQuick
import Zenvio

// The speed dial: a 270° arc from the lower left, clockwise, on a logarithmic scale up to
// 500 Mbps; the filled part follows the value, a thin inner arc the progress, and the number
// in the centre eases to each new value.
Item {
    id: gauge

    property double value: 0
    property double progress: 0
    // value -> 0..1 on the dial (the state's scale).
    property var fractionOf: (v) => 0

    property double shownValue: value
    Behavior on shownValue { NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
    readonly property string shownText: shownValue >= 10 ? Math.round(shownValue).toString() : shownValue.toFixed(1)

    implicitWidth: 280
    implicitHeight: 280

    onShownValueChanged: canvas.requestPaint()
    onProgressChanged: canvas.requestPaint()
    onWidthChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        anchors.fill: parent
        renderStrategy: Canvas.Cooperative
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const cx = width / 2
            const cy = height / 2
            const r = Math.min(width, height) / 2 - 36
            const start = 135 * Math.PI / 180
            const sweep = 270 * Math.PI / 180
            ctx.lineCap = "round"

            // Track.
            ctx.lineWidth = 16
            ctx.strokeStyle = "#262626"
            ctx.beginPath()
            ctx.arc(cx, cy, r, start, start + sweep, false)
            ctx.stroke()

            // Filled part with a gradient along the sweep.
            const f = Math.max(0, Math.min(1, gauge.fractionOf(gauge.shownValue)))
            if (f > 0.002) {
                const grad = ctx.createConicalGradient(cx, cy, -start)
                grad.addColorStop(0.0, "#FF6B8A")
                grad.addColorStop(0.75, Theme.accent)
                grad.addColorStop(1.0, "#FF6B8A")
                ctx.strokeStyle = grad
                ctx.beginPath()
                ctx.arc(cx, cy, r, start, start + sweep * f, false)
                ctx.stroke()
            }

            // Progress, thin and inside.
            ctx.lineWidth = 3
            ctx.strokeStyle = "#3A3A3A"
            ctx.beginPath()
            ctx.arc(cx, cy, r - 18, start, start + sweep, false)
            ctx.stroke()
            const p = Math.max(0, Math.min(1, gauge.progress))
            if (p > 0.002) {
                ctx.strokeStyle = "#F0F0F0"
                ctx.beginPath()
                ctx.arc(cx, cy, r - 18, start, start + sweep * p, false)
                ctx.stroke()
            }

            // Ticks outside the arc.
            ctx.lineWidth = 2
            ctx.strokeStyle = "#5C5C5C"
            ctx.fillStyle = "#888888"
            ctx.font = "11px sans-serif"
            ctx.textAlign = "center"
            ctx.textBaseline = "middle"
            const ticks = [1, 5, 10, 25, 50, 100, 250]
            for (let i = 0; i < ticks.length; ++i) {
                const a = start + sweep * gauge.fractionOf(ticks[i])
                const c = Math.cos(a)
                const s = Math.sin(a)
                ctx.beginPath()
                ctx.moveTo(cx + c * (r + 11), cy + s * (r + 11))
                ctx.lineTo(cx + c * (r + 17), cy + s * (r + 17))
                ctx.stroke()
                ctx.fillText(ticks[i].toString(), cx + c * (r + 25), cy + s * (r + 25))
            }
        }
    }

    Column {
        anchors.centerIn: parent
        Text {
            objectName: "gaugeNumber"
            anchors.horizontalCenter: parent.horizontalCenter
            text: gauge.shownText
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Math.max(28, gauge.width * 0.17)
            font.weight: Font.Bold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Mbps"
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
    }
}
