import QtQuick
import Zenvio

// "Oyuncular ve yönetmenler": round photos with the names below; choosing one opens the
// person's page.
ContentRow {
    id: row

    signal personChosen(string name, string role)

    title: qsTr("Oyuncular ve yönetmenler")
    icon: "people"
    rowHeight: 170

    delegate: TvFocusable {
        id: person
        required property int index
        required property var modelData
        objectName: "person" + index
        width: 112
        height: 170
        borderRadius: 56
        showRing: false
        focusScale: 1.06
        onTapped: row.personChosen(modelData.name, modelData.role)

        Item {
            id: ring
            x: 2
            y: 2
            width: 108
            height: 108
            Item {
                anchors.centerIn: parent
                width: 104
                height: 104
                clip: true
                NetImage {
                    anchors.fill: parent
                    radius: 52
                    source: person.modelData.photo
                    placeholderIcon: "person"
                }
                // The corners outside the circle, painted over in the page's colour.
                Rectangle {
                    anchors.centerIn: parent
                    width: 104 + 2 * 24
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.width: 24
                    border.color: Theme.background
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 54
                color: "transparent"
                border.width: 3
                border.color: person.focusShown ? Theme.accent : "transparent"
            }
        }
        Text {
            anchors.top: ring.bottom
            anchors.topMargin: 8
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: person.modelData.name
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Medium
            color: person.focusShown ? "#FFFFFF" : Theme.textPrimary
        }
    }
}
