import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// "Hız testi": the dial, the status line, three result tiles and the start button. The test
// runs only when the button is pressed; leaving the page drops its state.
FocusScope {
    id: screen

    signal closeRequested()

    readonly property alias testState: speed
    readonly property bool sideBySide: width >= 720 && height < 760

    SpeedTestScreenState {
        id: speed
    }

    Component.onCompleted: Qt.callLater(() => startButton.forceActiveFocus(Qt.OtherFocusReason))

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Row {
        id: header
        x: 24
        y: 24
        spacing: 14
        TvFocusable {
            id: backButton
            objectName: "backButton"
            width: 44
            height: 44
            borderRadius: 22
            focusScale: 1.08
            onTapped: screen.closeRequested()
            Rectangle {
                anchors.fill: parent
                radius: 22
                color: backButton.hovered ? Theme.cardHover : Theme.card
                border.width: 1
                border.color: Theme.divider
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
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Hız testi")
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 24
            font.weight: Font.Bold
        }
    }

    Grid {
        id: body
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: header.bottom
        anchors.topMargin: 16
        columns: screen.sideBySide ? 2 : 1
        columnSpacing: 48
        rowSpacing: 20
        horizontalItemAlignment: Grid.AlignHCenter
        verticalItemAlignment: Grid.AlignVCenter

        SpeedGauge {
            id: gaugeView
            objectName: "gauge"
            readonly property real side: Math.min(320, screen.height - header.height - (screen.sideBySide ? 80 : 330), screen.width - 48)
            width: Math.max(180, side)
            height: width
            value: speed.gaugeValue
            progress: speed.phase === SpeedTestScreenState.Download ? speed.progress : (speed.hasDownload ? 1 : 0)
            fractionOf: (v) => speed.gaugeFraction(v)
        }

        Column {
            spacing: 20
            width: Math.min(520, screen.width - 48)

            Text {
                objectName: "statusLine"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr(speed.statusKey)
                textFormat: Text.PlainText
                color: speed.phase === SpeedTestScreenState.Failed ? Theme.error : Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                readonly property real tileWidth: (parent.width - 20) / 3
                ResultTile { objectName: "downloadTile"; width: parent.tileWidth; icon: "download"; label: qsTr("İndirme"); value: speed.downloadText }
                ResultTile { objectName: "pingTile"; width: parent.tileWidth; icon: "timer"; label: qsTr("Gecikme"); value: speed.pingText }
                ResultTile { objectName: "providerTile"; width: parent.tileWidth; icon: "dns"; label: qsTr("Yayın sunucun"); value: speed.providerText }
            }

            TvFocusable {
                id: startButton
                objectName: "startButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.max(220, startRow.implicitWidth + 48)
                height: 52
                borderRadius: 26
                enabled: !speed.running
                opacity: enabled ? 1 : 0.5
                onTapped: speed.start()
                Rectangle {
                    anchors.fill: parent
                    radius: 26
                    color: Theme.accent
                    Row {
                        id: startRow
                        anchors.centerIn: parent
                        spacing: 8
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: speed.phase === SpeedTestScreenState.Idle ? "play_arrow" : "refresh"
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 22
                            color: "#FFFFFF"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: speed.phase === SpeedTestScreenState.Idle ? qsTr("Testi başlat") : qsTr("Tekrar test et")
                            textFormat: Text.PlainText
                            color: "#FFFFFF"
                            font.family: Theme.fontFamily
                            font.pixelSize: 16
                            font.weight: Font.Bold
                        }
                    }
                }
            }
        }
    }

    component ResultTile: Rectangle {
        id: tile
        property string icon
        property string label
        property string value
        height: 92
        radius: 14
        color: Theme.card
        border.width: 1
        border.color: Theme.divider
        Column {
            anchors.centerIn: parent
            spacing: 4
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: tile.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 20
                color: Theme.accent
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: tile.label
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
            Text {
                objectName: "tileValue"
                anchors.horizontalCenter: parent.horizontalCenter
                text: tile.value
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 17
                font.weight: Font.Bold
            }
        }
    }
}
