import QtQuick
import QtQuick.Window

Window {
    id: root
    title: "ZenvioPlayer"
    minimumWidth: 900
    minimumHeight: 600
    width: 1280
    height: 800
    color: Theme.background

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.backgroundTop }
            GradientStop { position: 1.0; color: Theme.background }
        }
    }

    BrandWordmark {
        anchors.centerIn: parent
        pixelSize: 44
    }
}
