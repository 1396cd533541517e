// A live TV channel row as the channel starts and stops playing: the equaliser appears at the
// end, the name keeps clear of it, and the layout settles without QML binding loops. And the rows
// in the channels view as the arrow keys walk them.
#include "l10n/i18n.h"
#include "player/process_setup.h"
#include "providers/app_provider.h"
#include "services/database_service.h"
#include "support/await.h"
#include "support/channel_fixtures.h"
#include "support/quick_items.h"
#include "support/temp_store.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The QML module is linked in statically, so the plugin has to be referenced by name; without this
// "import Zenvio" would not resolve.
Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

using test_support::findItem;

// Warnings seen since the handler was installed. Being global, the list outlives a data row, so
// cleanup() has to empty it.
QStringList g_warnings;
// The handler that was active before collectWarnings; null while ours is not installed.
QtMessageHandler g_previous = nullptr;

// Records warnings and passes messages of all types on to the earlier handler, so they still reach
// the test log. Message handlers are plain functions without a context pointer, which is why the
// list and the earlier handler are globals.
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

// Both tests load a small QML window, drive it through the shared AppState and read the items back
// by property or object name. AppState and the message handler belong to the process, so cleanup()
// has to reset them between rows.
class TestLiveChannelRow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void startingToPlayLaysOutWithoutBindingLoops_data();
    void startingToPlayLaysOutWithoutBindingLoops();
    void arrowsWalkTheChannelList_data();
    void arrowsWalkTheChannelList();

private:
    // A member, so that the directory given to the process store exists for as long as the test
    // object does.
    QTemporaryDir m_home;
};

// Runs once, before any test touches AppState or DatabaseService, so that the store in the
// temporary directory is the one they find.
void TestLiveChannelRow::initTestCase()
{
    QVERIFY(m_home.isValid());
    useFreshProcessStore(m_home);
    I18n::setLang(u"tr"_s);
}

// QtTest calls this after each row, also when a QVERIFY has returned early. That is why the
// handler is put back here and not at the end of the test.
void TestLiveChannelRow::cleanup()
{
    AppState::instance().setNowPlaying(std::nullopt);
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_warnings.clear();
}

void TestLiveChannelRow::startingToPlayLaysOutWithoutBindingLoops_data()
{
    // The short name leaves free space beside it; the long one, with the favourite mark added, has
    // to give way to the equaliser within the 640 wide row.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("favourite");
    QTest::newRow("short name") << u"TRT 1"_s << false;
    QTest::newRow("long name, favourite")
        << u"Uzun Adlı Bir Belgesel ve Doğa Kanalı Ulusal Yayın Akışı HD Yedek"_s << true;
}

// Shows one row that is not playing, then makes its channel the playing one and checks three
// things: the equaliser becomes visible, no binding loop is reported, and the name ends to the
// left of the equaliser.
void TestLiveChannelRow::startingToPlayLaysOutWithoutBindingLoops()
{
    QFETCH(QString, name);
    QFETCH(bool, favourite);

    QQmlEngine engine;
    process_setup::configureEngine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Zenvio
Window {
    width: 700
    height: 200
    property alias row: row
    LiveChannelRow {
        id: row
        width: 640
        index: 0
        channelId: "row-channel"
        displayName: ""
        isFavorite: false
        logoUrl: ""
        hasCatchup: true
        epgChannelId: ""
    }
}
)",
                      QUrl(u"qrc:/test/LiveChannelRow.qml"_s));
    // Owns the window. It is declared after the engine, so it is destroyed first, while the engine
    // its bindings need still exists.
    std::unique_ptr<QObject> root(component.createWithInitialProperties({}));
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(window);
    auto *row = root->property("row").value<QQuickItem *>();
    QVERIFY(row);
    // Name and favourite are set before the window is shown, so the later change comes from
    // playing alone.
    row->setProperty("displayName", name);
    row->setProperty("isFavorite", favourite);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    auto *equaliser = row->findChild<QQuickItem *>(u"rowEqualizer"_s);
    auto *nameText = row->findChild<QQuickItem *>(u"rowName"_s);
    QVERIFY(equaliser && nameText);
    // The starting state matters: without it, the visible equaliser further down would prove
    // nothing about playing.
    QVERIFY(!equaliser->isVisible());

    // Installed only now, so warnings from loading the QML and the first layout are not counted.
    g_previous = qInstallMessageHandler(collectWarnings);
    // The id equals the row's channelId, which is how the row knows that it is the one playing.
    AppState::instance().setNowPlaying(channel(u"row-channel"_s, StreamType::Live));
    QTRY_VERIFY(row->property("playing").toBool());
    QVERIFY(equaliser->isVisible());
    // Lets the layout work queued by the change run, so that a loop reported during it is in the
    // list before the check.
    QCoreApplication::processEvents();
    QVERIFY2(g_warnings.filter(u"Binding loop"_s).isEmpty(), qPrintable(g_warnings.join(u'\n')));

    // The equaliser has its box at the end, and the name (with its marks) ends before it.
    QVERIFY(equaliser->width() > 0);
    // Both boxes are mapped into the row's coordinates, because the items may have different
    // parents and their own x values could not be compared.
    const QRectF eq = equaliser->mapRectToItem(row, QRectF(0, 0, equaliser->width(), equaliser->height()));
    const QRectF nm = nameText->mapRectToItem(row, QRectF(0, 0, nameText->width(), nameText->height()));
    QVERIFY2(eq.right() <= row->width(), qPrintable(u"equaliser ends at %1"_s.arg(eq.right())));
    QVERIFY2(nm.right() < eq.left(),
             qPrintable(u"name ends at %1, equaliser starts at %2"_s.arg(nm.right()).arg(eq.left())));

    // Stopping and playing again stays quiet too.
    AppState::instance().setNowPlaying(std::nullopt);
    QTRY_VERIFY(!equaliser->isVisible());
    AppState::instance().setNowPlaying(channel(u"row-channel"_s, StreamType::Live));
    QTRY_VERIFY(equaliser->isVisible());
    // The list was not cleared in between, so this covers the first start, the stop and the second
    // start.
    QVERIFY2(g_warnings.filter(u"Binding loop"_s).isEmpty(), qPrintable(g_warnings.join(u'\n')));
}

void TestLiveChannelRow::arrowsWalkTheChannelList_data()
{
    // Row that has the focus before the first key. Each entry in keys has one entry in path at the
    // same position.
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("path"); // the focused item after each key

    QTest::newRow("down row by row") << 0 << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}
                                     << QStringList{u"channelRow1"_s, u"channelRow2"_s, u"channelRow3"_s};
    QTest::newRow("down and back up") << 20 << QList<int>{Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}
                                      << QStringList{u"channelRow21"_s, u"channelRow20"_s, u"channelRow19"_s};
    // Nothing lies below the last row: the focus stays on it, wherever the list was opened.
    QTest::newRow("down at the last row stays")
        << 39 << QList<int>{Qt::Key_Down, Qt::Key_Down} << QStringList{u"channelRow39"_s, u"channelRow39"_s};
    // Up from the first row leaves the list for the toolbar above it (the search field lies
    // nearest), and Down comes back.
    QTest::newRow("up to the toolbar and back")
        << 0 << QList<int>{Qt::Key_Up, Qt::Key_Down} << QStringList{u"searchField"_s, u"channelRow0"_s};
}

// Puts 40 channels into the real provider, opens the view on all of them and presses the keys one
// at a time, comparing the object name of the focused item after each.
void TestLiveChannelRow::arrowsWalkTheChannelList()
{
    QFETCH(int, start);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, path);

    QList<Channel> channels;
    for (int i = 0; i < 40; ++i) {
        // Index and names run together: row 20 is channel walk20 and has the object name
        // channelRow20.
        Channel c(u"walk%1"_s.arg(i), u"Kanal %1"_s.arg(i), u"http://streams.test/walk%1"_s.arg(i), std::nullopt);
        c.groupTitle = u"Haber"_s;
        channels.append(c);
    }
    Playlist playlist;
    playlist.id = u"1700000000001"_s;
    playlist.name = u"Liste"_s;
    playlist.type = PlaylistType::m3u;
    // The channels are cached under the playlist's id before the load, since the playlist built
    // here has no address to fetch them from.
    await(DatabaseService::instance().cacheChannels(playlist.id, channels));
    AppState::instance().setActivePlaylist(playlist);
    await(AppState::instance().channelsProvider()->loadFromPlaylist(playlist));

    QQmlEngine engine;
    process_setup::configureEngine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Zenvio
Window {
    width: 1280
    height: 720
    property alias liveState: liveState
    property alias view: view
    LiveTvScreenState { id: liveState }
    LiveTvChannelsView { id: view; anchors.fill: parent; screenState: liveState }
}
)",
                      QUrl(u"qrc:/test/LiveChannelWalk.qml"_s));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Key presses are delivered by focus, so the window has to be the active one before the walk
    // starts.
    window->requestActivate();

    QObject *state = root->property("liveState").value<QObject *>();
    // The live channels must have been counted before the list is opened.
    QTRY_VERIFY(state->property("liveCount").toInt() == 40);
    QString all;
    QMetaObject::invokeMethod(state, "allId", Q_RETURN_ARG(QString, all));
    QMetaObject::invokeMethod(state, "open", Q_ARG(QString, all));
    auto *view = root->property("view").value<QQuickItem *>();
    auto *list = view->property("list").value<QQuickItem *>();
    QVERIFY(list);
    QTRY_COMPARE(list->property("count").toInt(), 40);
    // Gives a readable name even when nothing has the focus, so a failed comparison shows where
    // the focus went.
    const auto focused = [window] {
        QQuickItem *item = window->activeFocusItem();
        return item ? item->objectName() : u"(none)"_s;
    };
    // The first row takes the focus when the list opens.
    QTRY_COMPARE(focused(), u"channelRow0"_s);

    // Row 0 already has the focus. For another start the list is scrolled first: a ListView
    // creates items only around its visible part, so channelRow39 could not be found while the
    // list still stands at the top.
    if (start > 0) {
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, start), Q_ARG(int, 4 /* Contain */));
        QQuickItem *row = findItem(list, u"channelRow%1"_s.arg(start));
        QVERIFY(row);
        row->forceActiveFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focused(), row->objectName());
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // The next key waits until the focus has arrived, otherwise it could go to the item that
        // is about to lose it.
        QTest::keyClick(window, Qt::Key(keys.at(i)));
        QTRY_COMPARE(focused(), path.at(i));
        // A row that has the focus is the list's current one, and it is in sight.
        if (path.at(i).startsWith(u"channelRow"_s)) {
            QQuickItem *row = window->activeFocusItem();
            QCOMPARE(list->property("currentIndex").toInt(), row->property("index").toInt());
            // In the list's own coordinates the visible part runs from 0 to its height, so a row
            // scrolled partly out of sight fails at one of the two ends.
            const QRectF r = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
            QVERIFY2(
                r.top() >= 0 && r.bottom() <= list->height(),
                qPrintable(u"%1 at %2..%3 of %4"_s.arg(path.at(i)).arg(r.top()).arg(r.bottom()).arg(list->height())));
        }
    }
}

// Real windows and items need a QGuiApplication, so the main without a GUI would not do here.
QTEST_MAIN(TestLiveChannelRow)
#include "tst_live_channel_row.moc"
