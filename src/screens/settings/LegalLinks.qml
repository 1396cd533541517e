import QtQuick
import Zenvio

// The legal pages of the settings list, then the open-source licences.
Column {
    id: links

    signal openRequested(string slug, string title)
    signal licencesRequested()

    readonly property alias linksState: legal
    spacing: 10

    LegalLinksState {
        id: legal
        Component.onCompleted: load()
    }
    Connections {
        target: AppState.localeProvider
        function onLocaleChanged() { legal.load() }
    }

    Repeater {
        model: legal.pages
        SettingsRow {
            required property var modelData
            objectName: "legal_" + modelData.slug
            width: links.width
            height: 60
            icon: modelData.icon
            title: modelData.title
            onTapped: links.openRequested(modelData.slug, modelData.title)
        }
    }
    SettingsRow {
        objectName: "licencesRow"
        width: links.width
        height: 60
        icon: "code"
        title: qsTr("Açık kaynak lisansları")
        onTapped: links.licencesRequested()
    }
}
