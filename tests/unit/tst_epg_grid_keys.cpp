// The programme guide driven with the arrow keys and OK, as a remote control does: the real
// EpgGrid.qml in a window over a small guide of three channels, with a fixed clock.
#include "app/content_opener.h"
#include "l10n/i18n.h"
#include "player/process_setup.h"
#include "providers/app_provider.h"
#include "screens/live_tv/epg_grid_state.h"
#include "services/database_service.h"
#include "services/epg_service.h"
#include "support/await.h"
#include "support/channel_fixtures.h"
#include "support/quick_items.h"
#include "support/temp_store.h"

#include <QDateTime>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

using test_support::findItem;

qint64 localMs(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 10), QTime(hour, minute)).toMSecsSinceEpoch();
}

EpgProgram programme(const QString &title, int h1, int m1, int h2, int m2)
{
    return {title,
            QDateTime::fromMSecsSinceEpoch(localMs(h1, m1)),
            QDateTime::fromMSecsSinceEpoch(localMs(h2, m2)),
            {},
            {}};
}

// The cells of each row, by their index in the row (the guide opens at 14:47, so its scale starts
// at 13:47 and the programme of 13:30 is its first, cut, cell):
//   row 0  "a", catch-up:  13:30 Sabah | 14:00 Haberler | 14:30 Dizi         | 15:30 Film
//   row 1  "b", none:      13:30 Kuşak | 14:00 Kısa     | 14:20 Maç                  | 16:00 Özet
//   row 2  "c", catch-up:  13:30 Belgesel              | 14:40 Müzik | 15:10 Gece
//   row 3  "d", none:      nothing in the guide
const QString kCatchup = u"a"_s;

} // namespace

class TestEpgGridKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void arrowsMoveBetweenCells_data();
    void arrowsMoveBetweenCells();
    void okOnAPastProgrammeOfACatchupChannelPlaysItFromItsStart();
    void okElsewhereTunesToTheChannel_data();
    void okElsewhereTunesToTheChannel();
    void enteringFromAboveLandsOnTheProgrammeOnAir();
    void aRowWithoutProgrammesSaysSo();
    void newProgrammesOfOneRowKeepItsCells();

private:
    QQuickItem *cell(int row, int index) const;
    QString focused() const;
    bool focusCell(int row, int index);

    QTemporaryDir m_home;
    std::unique_ptr<TestClock> m_clock;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_guide = nullptr;
    ChannelListModel m_channels;
};

void TestEpgGridKeys::initTestCase()
{
    // The shared state keeps its preferences in a store of its own, in a fresh folder.
    QVERIFY(m_home.isValid());
    useFreshProcessStore(m_home);
    I18n::setLang(u"tr"_s);
    m_clock = std::make_unique<TestClock>(localMs(14, 47));

    Playlist playlist;
    playlist.id = u"x"_s;
    playlist.type = PlaylistType::xtream;
    playlist.xtreamHost = u"http://srv:8080"_s;
    playlist.xtreamUsername = u"u"_s;
    playlist.xtreamPassword = u"p"_s;
    QList<Channel> list;
    for (const QString &id : {u"a"_s, u"b"_s, u"c"_s, u"d"_s}) {
        Channel ch = channel(id, StreamType::Live);
        ch.hasCatchup = id == u"a"_s || id == u"c"_s;
        ch.streamId = 40 + int(list.size());
        list.append(ch);
    }
    EpgService *epg = AppState::instance().epgServiceProvider();
    epg->setStorePath({});
    epg->setSource(playlist, std::make_shared<const QList<Channel>>(list));
    epg->setPrograms(u"a"_s, {programme(u"Sabah"_s, 13, 30, 14, 0), programme(u"Haberler"_s, 14, 0, 14, 30),
                              programme(u"Dizi"_s, 14, 30, 15, 30), programme(u"Film"_s, 15, 30, 17, 0)});
    epg->setPrograms(u"b"_s, {programme(u"Kuşak"_s, 13, 30, 14, 0), programme(u"Kısa"_s, 14, 0, 14, 20),
                              programme(u"Maç"_s, 14, 20, 16, 0), programme(u"Özet"_s, 16, 0, 16, 30)});
    epg->setPrograms(u"c"_s, {programme(u"Belgesel"_s, 13, 30, 14, 40), programme(u"Müzik"_s, 14, 40, 15, 10),
                              programme(u"Gece"_s, 15, 10, 18, 0)});
    m_channels.reset(list);
}

void TestEpgGridKeys::cleanupTestCase()
{
    m_clock.reset();
}

void TestEpgGridKeys::init()
{
    m_engine = std::make_unique<QQmlEngine>();
    process_setup::configureEngine(*m_engine);
    QQmlComponent component(m_engine.get());
    component.setData(R"(
import QtQuick
import Zenvio
Window {
    width: 1280
    height: 720
    EpgGrid { objectName: "guide"; anchors.fill: parent }
}
)",
                      QUrl(u"qrc:/test/EpgGridKeys.qml"_s));
    QObject *root = component.create();
    QVERIFY2(root, qPrintable(component.errorString()));
    m_window.reset(qobject_cast<QQuickWindow *>(root));
    QVERIFY(m_window);
    m_guide = m_window->findChild<QQuickItem *>(u"guide"_s);
    QVERIFY(m_guide);
    m_guide->setProperty("channels", QVariant::fromValue(&m_channels));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->requestActivate();
    QTRY_VERIFY(cell(2, 2));
    // The grid glides to the current time once shown; the keys start after it.
    auto *grid = m_guide->property("grid").value<QQuickItem *>();
    auto *state = m_guide->property("gridState").value<EpgGridState *>();
    QVERIFY(grid && state);
    QTRY_VERIFY(qAbs(grid->property("contentX").toReal() - state->scrollToNowTarget()) < 0.5);
}

void TestEpgGridKeys::cleanup()
{
    m_window.reset();
    m_engine.reset();
}

QQuickItem *TestEpgGridKeys::cell(int row, int index) const
{
    return findItem(m_window->contentItem(), u"epgCell_%1_%2"_s.arg(row).arg(index));
}

QString TestEpgGridKeys::focused() const
{
    QQuickItem *item = m_window->activeFocusItem();
    return item ? item->objectName() : u"(none)"_s;
}

bool TestEpgGridKeys::focusCell(int row, int index)
{
    QQuickItem *item = cell(row, index);
    if (!item)
        return false;
    item->forceActiveFocus(Qt::TabFocusReason);
    return item->hasActiveFocus();
}

void TestEpgGridKeys::arrowsMoveBetweenCells_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("path"); // the focused cell after each key

    QTest::newRow("right along a row") << 0 << 1 << QList<int>{Qt::Key_Right, Qt::Key_Right}
                                       << QStringList{u"epgCell_0_2"_s, u"epgCell_0_3"_s};
    QTest::newRow("left along a row") << 0 << 3 << QList<int>{Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}
                                      << QStringList{u"epgCell_0_2"_s, u"epgCell_0_1"_s, u"epgCell_0_0"_s};
    // Down from "Haberler" (14:00–14:30) lands on "Kısa" (14:00–14:20), not on the longer "Maç"
    // beside it; then on "Belgesel", the programme of row 2 at that time.
    QTest::newRow("down keeps the time") << 0 << 1 << QList<int>{Qt::Key_Down, Qt::Key_Down}
                                         << QStringList{u"epgCell_1_1"_s, u"epgCell_2_0"_s};
    // Up from "Müzik" (14:40–15:10) to "Maç" (14:20–16:00), then to "Dizi" (14:30–15:30).
    // From "Film" (15:30) down across the long "Maç" to "Gece" and back up: the time is held, so
    // the way back ends on "Film", not on "Dizi" that lies nearer the middle of "Maç".
    QTest::newRow("round trip holds the time")
        << 0 << 3 << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}
        << QStringList{u"epgCell_1_2"_s, u"epgCell_2_2"_s, u"epgCell_1_2"_s, u"epgCell_0_3"_s};
    QTest::newRow("up keeps the time") << 2 << 1 << QList<int>{Qt::Key_Up, Qt::Key_Up}
                                       << QStringList{u"epgCell_1_2"_s, u"epgCell_0_2"_s};
    // A row's last programme on the right: Right stays; Up from the first row stays too.
    QTest::newRow("edges hold") << 0 << 3 << QList<int>{Qt::Key_Right, Qt::Key_Up}
                                << QStringList{u"epgCell_0_3"_s, u"epgCell_0_3"_s};
    // Left of a row's first programme is its channel; Right from a channel is its programme on air.
    QTest::newRow("left to the channel") << 1 << 0 << QList<int>{Qt::Key_Left, Qt::Key_Right}
                                         << QStringList{u"epgChannel1"_s, u"epgCell_1_2"_s};
    QTest::newRow("channel to on air") << 0 << 0 << QList<int>{Qt::Key_Left, Qt::Key_Down, Qt::Key_Right}
                                       << QStringList{u"epgChannel0"_s, u"epgChannel1"_s, u"epgCell_1_2"_s};
}

void TestEpgGridKeys::arrowsMoveBetweenCells()
{
    QFETCH(int, row);
    QFETCH(int, index);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, path);
    QVERIFY(focusCell(row, index));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QTest::keyClick(m_window.get(), Qt::Key(keys.at(i)));
        QTRY_COMPARE(focused(), path.at(i));
    }
}

void TestEpgGridKeys::okOnAPastProgrammeOfACatchupChannelPlaysItFromItsStart()
{
    QSignalSpy vod(&ContentOpener::instance(), &ContentOpener::vodPlayRequested);
    QSignalSpy live(&ContentOpener::instance(), &ContentOpener::playRequested);
    // Right and Up from "Kuşak" reach "Haberler" of 14:00, which has ended.
    QVERIFY(focusCell(1, 0));
    QTest::keyClick(m_window.get(), Qt::Key_Right);
    QTRY_COMPARE(focused(), u"epgCell_1_1"_s);
    QTest::keyClick(m_window.get(), Qt::Key_Up);
    QTRY_COMPARE(focused(), u"epgCell_0_1"_s);
    QVERIFY(findItem(cell(0, 1), u"epgCellArchive"_s)->isVisible());
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QTRY_COMPARE(vod.count(), 1);
    QCOMPARE(live.count(), 0);
    const QVariantMap record = vod.at(0).at(0).toMap();
    const QString start = QDateTime::fromMSecsSinceEpoch(localMs(14, 0), Qt::UTC).toString(u"yyyy-MM-dd:HH-mm"_s);
    QCOMPARE(record.value(u"streamUrl"_s).toString(), u"http://srv:8080/timeshift/u/p/30/"_s + start + u"/40.ts"_s);
    QCOMPARE(record.value(u"name"_s).toString(), u"Haberler"_s);
    QCOMPARE(record.value(u"streamType"_s).toInt(), int(StreamType::Movie));
}

void TestEpgGridKeys::okElsewhereTunesToTheChannel_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("archiveMark");
    QTest::addColumn<QString>("channel");
    QTest::newRow("past, no catch-up") << 1 << 1 << false << u"b"_s;
    QTest::newRow("on air, catch-up") << 0 << 2 << false << u"a"_s;
    QTest::newRow("upcoming, catch-up") << 2 << 2 << false << u"c"_s;
}

void TestEpgGridKeys::okElsewhereTunesToTheChannel()
{
    QFETCH(int, row);
    QFETCH(int, index);
    QFETCH(bool, archiveMark);
    QFETCH(QString, channel);
    QSignalSpy vod(&ContentOpener::instance(), &ContentOpener::vodPlayRequested);
    QSignalSpy live(&ContentOpener::instance(), &ContentOpener::playRequested);
    QVERIFY(focusCell(row, index));
    QCOMPARE(findItem(cell(row, index), u"epgCellArchive"_s)->isVisible(), archiveMark);
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QTRY_COMPARE(live.count(), 1);
    QCOMPARE(vod.count(), 0);
    QCOMPARE(live.at(0).at(0).toMap().value(u"id"_s).toString(), channel);
    QCOMPARE(AppState::instance().nowPlaying()->id, channel);
}

void TestEpgGridKeys::enteringFromAboveLandsOnTheProgrammeOnAir()
{
    // A toolbar button above the guide's right part: the programme nearest below it is a later one
    // ("Film" or "Özet"); the guide takes the focus in at the programme on air of that row instead.
    QVERIFY(QQmlProperty::write(m_guide, u"anchors.topMargin"_s, 60));
    QQmlComponent component(m_engine.get());
    component.setData("import Zenvio\nTvFocusable { objectName: \"toolbarButton\"; x: 1120; width: 140; height: 48 }",
                      QUrl(u"qrc:/test/ToolbarButton.qml"_s));
    std::unique_ptr<QObject> created(component.create());
    auto *button = qobject_cast<QQuickItem *>(created.get());
    QVERIFY2(button, qPrintable(component.errorString()));
    button->setParentItem(m_window->contentItem());
    QTRY_VERIFY(cell(0, 2));
    button->forceActiveFocus(Qt::TabFocusReason);
    QCOMPARE(focused(), u"toolbarButton"_s);
    QTest::keyClick(m_window.get(), Qt::Key_Down);
    QTRY_COMPARE(focused(), u"epgCell_0_2"_s);
    // Back up to the toolbar and down again: the same way in.
    QTest::keyClick(m_window.get(), Qt::Key_Up);
    QTRY_COMPARE(focused(), u"toolbarButton"_s);
    QTest::keyClick(m_window.get(), Qt::Key_Down);
    QTRY_COMPARE(focused(), u"epgCell_0_2"_s);
}

void TestEpgGridKeys::aRowWithoutProgrammesSaysSo()
{
    auto *rows = m_guide->property("grid").value<QQuickItem *>();
    QVERIFY(rows);
    QTRY_VERIFY(findItem(m_window->contentItem(), u"epgChannel3"_s));
    // Every row has the placeholder; only the row without programmes shows it.
    QList<QQuickItem *> shown;
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        if (item->objectName() == u"epgRowEmpty"_s && item->isVisible())
            shown.append(item);
        const auto children = item->childItems();
        for (QQuickItem *child : children)
            visit(child);
    };
    visit(rows);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->property("text").toString(), u"Program bilgisi yok"_s);
    // It sits in view, level with the fourth channel.
    const QRectF r = shown.first()->mapRectToScene(QRectF(0, 0, shown.first()->width(), shown.first()->height()));
    QQuickItem *channel = findItem(m_window->contentItem(), u"epgChannel3"_s);
    const QRectF c = channel->mapRectToScene(QRectF(0, 0, channel->width(), channel->height()));
    QVERIFY2(r.left() >= c.right() && r.left() < m_window->width(), qPrintable(QString::number(r.left())));
    QVERIFY(r.center().y() > c.top() && r.center().y() < c.bottom());
}

// A window that arrives again for a row on screen (a guide imported anew) shows its programmes in
// the cells there are: the focused programme keeps the focus, and the other rows are left alone.
void TestEpgGridKeys::newProgrammesOfOneRowKeepItsCells()
{
    QVERIFY(focusCell(1, 1));
    const QPointer<QQuickItem> focusedCell = cell(1, 1);
    const QPointer<QQuickItem> otherRow = cell(0, 1);
    QVERIFY(focusedCell && otherRow);
    EpgService *epg = AppState::instance().epgServiceProvider();
    const QList<EpgProgram> before = epg->programsOf(u"b"_s);
    epg->setPrograms(u"b"_s, {programme(u"Kuşak"_s, 13, 30, 14, 0), programme(u"Kısa"_s, 14, 0, 14, 20),
                              programme(u"Yeni"_s, 14, 20, 16, 0), programme(u"Özet"_s, 16, 0, 16, 30)});
    const auto titleOf = [this](int row, int index) {
        QQuickItem *c = cell(row, index);
        QQuickItem *title = c ? findItem(c, u"epgCellTitle"_s) : nullptr;
        return title ? title->property("text").toString() : QString();
    };
    QTRY_COMPARE(titleOf(1, 2), u"Yeni"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(focusedCell);
    QCOMPARE(focused(), u"epgCell_1_1"_s);
    QCOMPARE(m_window->activeFocusItem(), focusedCell.data());
    QVERIFY(otherRow);
    QCOMPARE(cell(0, 1), otherRow.data());
    epg->setPrograms(u"b"_s, before);
}

QTEST_MAIN(TestEpgGridKeys)

#include "tst_epg_grid_keys.moc"
