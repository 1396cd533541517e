import QtQuick
import QtQuick.Controls.Basic
import Zenvio

// Turns the content opener's requests into pages on the navigation stack. This is the one
// place that decides which page plays a channel and which shows a title's details.
QtObject {
    id: routes

    required property StackView navigator

    // The page that plays a channel: gets `channel` (a record map) and `zapList` (a list model),
    // or `isVod` and `queue` (the episodes that follow) when a detail page plays.
    property Component playerPage: Component {
        PlayerScreen {}
    }
    // The detail page of a movie or series: gets `channel`, the whole record.
    property Component detailPage: Component {
        DetailScreen {}
    }
    // The page of an actor or director: gets `name` and `role` ("Oyuncu" or "Yönetmen").
    property Component personPage: Component {
        PersonScreen {
            onCloseRequested: if (routes.navigator.depth > 1) routes.navigator.pop()
        }
    }

    property Connections opener: Connections {
        target: ContentOpener
        function onPlayRequested(channel, zapList) {
            routes.navigator.push(routes.playerPage, { channel: channel, zapList: zapList })
        }
        function onVodPlayRequested(channel, queue) {
            routes.navigator.push(routes.playerPage,
                                  { channel: channel, isVod: true, queue: queue.length > 0 ? queue : undefined })
        }
        function onDetailRequested(channel) {
            routes.navigator.push(routes.detailPage, { channel: channel })
        }
        function onPersonRequested(name, role) {
            routes.navigator.push(routes.personPage, { name: name, role: role })
        }
    }
}
