import QtQuick
import Zenvio

// The content robot: five questions as a chat, each answered with a chip, then the picks as
// posters. "Baştan" and "Yeniden başla" start over.
FocusScope {
    id: screen
    objectName: "robotScreen"

    readonly property alias robotState: st
    readonly property alias scroller: flick
    readonly property bool wideGrid: (Window.width > 0 ? Window.width : width) >= 900

    // The questions in the order they are asked; a value of "" is no preference.
    readonly property var questions: [
        { key: "type", prompt: qsTr("Merhaba! Bugün ne izlemek istersin?"), options: [
            { label: qsTr("Film"), value: "movie", icon: "movie" },
            { label: qsTr("Dizi"), value: "series", icon: "video_library" },
            { label: qsTr("Fark etmez"), value: "", icon: "" } ] },
        { key: "lang", prompt: qsTr("Dil tercihin nedir?"), options: [
            { label: qsTr("Türkçe dublaj"), value: "dub", icon: "record_voice_over" },
            { label: qsTr("Altyazılı"), value: "sub", icon: "subtitles" },
            { label: qsTr("Yerli yapım"), value: "local", icon: "flag" },
            { label: qsTr("Fark etmez"), value: "", icon: "" } ] },
        { key: "genre", prompt: qsTr("Hangi türde olsun?"), options: [
            { label: qsTr("Aksiyon"), value: "aksiyon", icon: "" },
            { label: qsTr("Komedi"), value: "komedi", icon: "" },
            { label: qsTr("Dram"), value: "dram", icon: "" },
            { label: qsTr("Korku"), value: "korku", icon: "" },
            { label: qsTr("Gerilim"), value: "gerilim", icon: "" },
            { label: qsTr("Bilim kurgu"), value: "bilimkurgu", icon: "" },
            { label: qsTr("Romantik"), value: "romantik", icon: "" },
            { label: qsTr("Animasyon"), value: "animasyon", icon: "" },
            { label: qsTr("Aile"), value: "aile", icon: "" },
            { label: qsTr("Suç"), value: "suc", icon: "" },
            { label: qsTr("Macera"), value: "macera", icon: "" },
            { label: qsTr("Fantastik"), value: "fantastik", icon: "" },
            { label: qsTr("Savaş"), value: "savas", icon: "" },
            { label: qsTr("Tarih"), value: "tarih", icon: "" },
            { label: qsTr("Belgesel"), value: "belgesel", icon: "" },
            { label: qsTr("Fark etmez"), value: "", icon: "" } ] },
        { key: "era", prompt: qsTr("Hangi dönemden olsun?"), options: [
            { label: qsTr("Yeni çıkanlar"), value: "new", icon: "new_releases" },
            { label: qsTr("2010'lar"), value: "2010", icon: "" },
            { label: qsTr("2000'ler"), value: "2000", icon: "" },
            { label: qsTr("Klasikler"), value: "classic", icon: "theaters" },
            { label: qsTr("Fark etmez"), value: "", icon: "" } ] },
        { key: "rating", prompt: qsTr("Puanı yüksek olanları mı seçeyim?"), options: [
            { label: qsTr("Evet, 7 ve üzeri"), value: "high", icon: "star" },
            { label: qsTr("Fark etmez"), value: "", icon: "" } ] }
    ]

    // The two places the focus goes: the first chip of the open question (or the restart chip
    // after an empty result) and the first pick.
    property Item optionsFocus: null
    property Item resultsFocus: null

    RobotScreenState {
        id: st
        onResultShown: (hasPicks) => screen.toBottom(hasPicks ? "results" : "options")
        // The chat grows one exchange at a time: earlier bubbles stay as they are.
        onAnswersChanged: {
            if (st.step < answered.count)
                answered.clear()
            const list = st.answers
            for (let i = answered.count; i < list.length; ++i)
                answered.append({ question: i, option: list[i].option })
        }
    }
    ListModel { id: answered }

    function choose(option, index) {
        const question = questions[st.step]
        st.answer(question.key, option.value, index)
        if (st.step < questions.length)
            toBottom("options")
        else
            toBottom("")
    }
    function restart() {
        st.restart()
        flick.contentY = 0
        toBottom("options")
    }
    // After the next frame: focus the handle when it is there, and glide down once the new
    // bubbles are laid out: to the end for a question, and for the picks until their message
    // stands at the top, so the first pick (which holds the focus) stays in view.
    function toBottom(which) {
        Qt.callLater(() => {
            const target = which === "results" ? resultsFocus : (which === "options" ? optionsFocus : null)
            if (target)
                target.forceActiveFocus(Qt.OtherFocusReason)
            settle.which = which
            settle.restart()
        })
    }
    property Item resultAnchor: null
    Timer {
        id: settle
        property string which: ""
        interval: 30
        onTriggered: {
            const end = Math.max(0, flick.contentHeight - flick.height)
            let to = end
            if (which === "results" && screen.resultAnchor)
                to = Math.min(end, Math.max(0, screen.resultAnchor.mapToItem(flick.contentItem, 0, 0).y - 16))
            glide.to = to
            glide.restart()
        }
    }

    Component.onCompleted: toBottom("options")

    Rectangle {
        anchors.fill: parent
        color: Theme.background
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

    Flickable {
        id: flick
        objectName: "robotFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: chat.height + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        NumberAnimation {
            id: glide
            target: flick
            property: "contentY"
            duration: 400
            easing.type: Easing.OutCubic
        }

        Column {
            id: chat
            x: (Window.width > 0 ? Window.width : screen.width) >= 720 ? 32 : 14
            width: flick.width - 2 * x
            spacing: 14
            topPadding: 18

            // --- header ---
            Item {
                width: parent.width
                height: 56
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    AnimatedBotIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 44
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("İçerik Arama Robotu")
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 22
                        font.weight: Font.ExtraBold
                        color: Theme.textPrimary
                    }
                }
                RobotChip {
                    objectName: "restartTopChip"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: st.step > 0 && !st.hasResult && !st.thinking
                    icon: "refresh"
                    label: qsTr("Baştan")
                    muted: true
                    onTapped: screen.restart()
                }
            }

            // --- the answered questions ---
            Repeater {
                model: answered
                delegate: Column {
                    required property int question
                    required property int option
                    width: chat.width
                    spacing: 10
                    RobotBubble {
                        width: parent.width
                        text: screen.questions[question].prompt
                    }
                    RobotBubble {
                        objectName: "answer" + question
                        width: parent.width
                        fromUser: true
                        text: screen.questions[question].options[option].label
                    }
                }
            }

            // --- the open question: made anew for every step and restart ---
            Repeater {
                model: st.step < screen.questions.length ? [st.restarts * 10 + st.step] : []
                delegate: Column {
                    id: open
                    required property var modelData
                    readonly property var question: screen.questions[st.step]
                    width: chat.width
                    spacing: 12
                    RobotBubble {
                        objectName: "openPrompt"
                        width: parent.width
                        text: open.question.prompt
                    }
                    Flow {
                        id: chips
                        objectName: "optionChips"
                        x: 36
                        width: parent.width - 36
                        spacing: 10
                        opacity: 0
                        transform: Translate { id: chipsShift; y: 14 }
                        Component.onCompleted: chipsIn.start()
                        ParallelAnimation {
                            id: chipsIn
                            NumberAnimation { target: chips; property: "opacity"; from: 0; to: 1; duration: 360; easing.type: Easing.OutCubic }
                            NumberAnimation { target: chipsShift; property: "y"; from: 14; to: 0; duration: 360; easing.type: Easing.OutCubic }
                        }
                        Repeater {
                            model: open.question.options
                            delegate: RobotChip {
                                id: chip
                                required property int index
                                required property var modelData
                                objectName: "option" + index
                                label: modelData.label
                                icon: modelData.icon
                                muted: modelData.value === ""
                                onTapped: screen.choose(modelData, index)
                                Component.onCompleted: if (index === 0) screen.optionsFocus = chip
                            }
                        }
                    }
                }
            }

            // --- thinking ---
            RobotBubble {
                objectName: "thinkingBubble"
                visible: st.thinking
                width: parent.width
                text: qsTr("Listeni tarıyorum…")
                BrandLoader { size: 34 }
            }

            // --- the result ---
            Repeater {
                model: st.hasResult ? [st.restarts] : []
                delegate: Column {
                    width: chat.width
                    spacing: 14
                    RobotBubble {
                        id: resultBubble
                        objectName: "resultBubble"
                        Component.onCompleted: screen.resultAnchor = resultBubble
                        width: parent.width
                        text: st.picks.count === 0 ? qsTr("Bu seçimlere uyan içerik bulamadım.")
                            : st.relaxed ? qsTr("Tam eşleşen az olduğu için benzerlerini de ekledim. {n} öneri:").replace("{n}", st.picks.count)
                            : qsTr("Senin için {n} içerik seçtim:").replace("{n}", st.picks.count)
                    }
                    Flow {
                        id: grid
                        objectName: "robotPicks"
                        width: parent.width
                        spacing: 14
                        readonly property real cellMax: screen.wideGrid ? 150 : 120
                        readonly property int columns: Math.max(1, Math.ceil((width + spacing) / (cellMax + spacing)))
                        readonly property real cardWidth: Math.min(cellMax, (width - (columns - 1) * spacing) / columns)
                        Repeater {
                            model: st.picks
                            delegate: PosterCard {
                                id: pick
                                objectName: "pick" + index
                                list: st.picks
                                cardWidth: grid.cardWidth
                                Component.onCompleted: if (index === 0) screen.resultsFocus = pick
                            }
                        }
                    }
                    RobotChip {
                        id: again
                        objectName: "restartChip"
                        icon: "refresh"
                        label: qsTr("Yeniden başla")
                        onTapped: screen.restart()
                        Component.onCompleted: if (st.picks.count === 0) screen.optionsFocus = again
                    }
                }
            }
        }
    }
}
