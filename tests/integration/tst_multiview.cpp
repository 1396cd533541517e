// The multi-view's logic over real engines (no video or audio output): the grid, assigning
// channels to slots, and stopping the slots when the multi-view is left.
#include "player/player_service.h"
#include "player/process_setup.h"
#include "screens/player/multiview_state.h"
#include "support/await.h"
#include "support/media_server.h"
#include "support/player_harness.h"
#include "support/test_media.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <memory>

using namespace std::chrono_literals;
using test_support::MediaServer;
using test_support::PlayerHarness;

namespace {

// The waits return as soon as their condition holds, so this large bound costs time only when
// playback never comes up.
constexpr int kPlaybackTimeoutMs = 20000;

// The name is built from the id, so id "c" becomes "Kanal c", the text the replacement test looks
// up in the slot's map.
Channel liveChannel(const QString &id, const QUrl &url)
{
    return Channel(id, QStringLiteral("Kanal ") + id, url.toString(), std::nullopt);
}

// A known video width alone would also hold for an engine that is stuck buffering or no longer
// playing, so all three are asked. The null check comes first, which lets callers pass an engine
// that does not exist.
bool showsPicture(const MpvEngine *engine)
{
    return engine && engine->videoWidth() > 0 && !engine->buffering() && engine->playing();
}

} // namespace

// The media is generated once, but each test gets a fresh server and player from init(), so
// request counts start from nothing. Views are locals of the tests and therefore die before
// cleanup() takes away the player they point to.
class TestMultiview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void gridFillsTheAreaWithoutScrolling_data();
    void gridFillsTheAreaWithoutScrolling();
    void newCountStartsWithEmptySlots();
    void assigningAPlayingSlotReplacesOnlyThatSlot();
    void channelChosenWhileTheSlotsAreMadePlaysOnceTheyExist();
    void slotsOutsideTheViewAreIgnored();
    void leavingStopsTheSlots_data();
    void leavingStopsTheSlots();
    void aViewWoundDownLeavesItsSuccessorPlaying();

private:
    QUrl live(const QString &name) const { return m_server->url(QStringLiteral("/live/") + name); }
    // A count above one for a name means that a slot has connected again, which is how the tests
    // notice an unwanted reload.
    int requests(const QString &name) const { return m_server->requestCount(QStringLiteral("/live/") + name); }
    // A multi-view of `count` slots whose engines exist.
    std::unique_ptr<MultiviewState> makeView(int count)
    {
        auto view = std::make_unique<MultiviewState>();
        view->setPlayer(&m_h->player());
        view->setCount(count);
        // Engines may appear only after setCount() has returned, so the event loop runs here until
        // there is one per slot. qFail() records the failure without leaving the function, so the
        // caller is still handed the view.
        if (!QTest::qWaitFor([&] { return view->engines().size() == count; }, 10000))
            QTest::qFail("the slot engines were not made", __FILE__, __LINE__);
        return view;
    }

    // Declared before the server that serves files from it, so the directory is removed after the
    // server is gone.
    QTemporaryDir m_dir;
    test_support::TestMedia m_media;
    std::unique_ptr<MediaServer> m_server;
    std::unique_ptr<PlayerHarness> m_h;
};

void TestMultiview::initTestCase()
{
    // mpv needs the C numeric locale, so this has to come before init() makes the first player.
    process_setup::useMpvNumericLocale();
    QVERIFY(m_dir.isValid());
    m_media = test_support::generateTestMedia(QDir(m_dir.path()));
    // Three channels, each its own file, so requests can be told apart.
    for (const char *name : {"a.ts", "b.ts", "c.ts"})
        QVERIFY(QFile::copy(m_dir.filePath(m_media.liveFile), m_dir.filePath(QString::fromLatin1(name))));
}

void TestMultiview::init()
{
    m_server = std::make_unique<MediaServer>(QDir(m_dir.path()));
    // The pace comes from the generated media, so it follows along if that media changes. Pace and
    // head start are both set before start(), so they already hold for the first request.
    m_server->setLiveBytesPerSecond(m_media.liveBytesPerSecond);
    m_server->setLiveHeadStart(7s);
    QVERIFY(m_server->start());
    m_h = std::make_unique<PlayerHarness>();
    m_h->make();
}

void TestMultiview::cleanup()
{
    // The player goes first, so its engines are torn down while the server they stream from still
    // exists.
    m_h.reset();
    m_server.reset();
}

void TestMultiview::gridFillsTheAreaWithoutScrolling_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("2 side by side") << 2 << QSizeF(1000, 600) << 2 << 1;
    QTest::newRow("4 in a square") << 4 << QSizeF(1000, 600) << 2 << 2;
    QTest::newRow("9 in three columns") << 9 << QSizeF(1000, 600) << 3 << 3;
    // The column count depends on the number of slots alone, so 9 stays 3 by 3 here. Height is the
    // limit: a row can be at most 400 / 3, about 133 high, so a tile is at most about 237 wide and
    // three of them leave much of the 1600 unused.
    QTest::newRow("9 in a wide, low area") << 9 << QSizeF(1600, 400) << 3 << 3;
    // The opposite case: two columns are kept although stacking would give larger tiles, so the
    // width of 500 is what limits them.
    QTest::newRow("2 in a tall area") << 2 << QSizeF(500, 900) << 2 << 1;
}

void TestMultiview::gridFillsTheAreaWithoutScrolling()
{
    QFETCH(int, count);
    QFETCH(QSizeF, area);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QCOMPARE(MultiviewState::columnsFor(count), columns);
    const QSizeF tile = MultiviewState::tileSize(area.width(), area.height(), count);
    // Tiles keep 16:9, so a width of 320 goes with a height of 180. The comparison is relative to
    // the size of the values, which suits these non-zero lengths.
    QVERIFY(qFuzzyCompare(tile.width() * 9 / 16, tile.height()));
    const qreal gap = MultiviewState::kSpacing;
    // Gaps lie only between tiles, one fewer than there are tiles: three columns take three widths
    // and two gaps.
    const qreal usedWidth = columns * tile.width() + (columns - 1) * gap;
    const qreal usedHeight = rows * tile.height() + (rows - 1) * gap;
    // Inside the area, and as large as it allows: one side meets the area's edge.
    QVERIFY(usedWidth <= area.width() + 0.01 && usedHeight <= area.height() + 0.01);
    QVERIFY(qFuzzyCompare(usedWidth, area.width()) || qFuzzyCompare(usedHeight, area.height()));
}

void TestMultiview::newCountStartsWithEmptySlots()
{
    auto view = makeView(4);
    // The old grid gets both a channel and a picked slot, so the checks below show that setCount()
    // clears them and not merely that they were empty from the start.
    view->assignChannel(1, liveChannel(QStringLiteral("a"), live(QStringLiteral("a.ts"))));
    view->setPicking(1);
    QCOMPARE(view->picking(), 1);

    view->setCount(9);
    QCOMPARE(view->columns(), 3);
    QCOMPARE(view->rows(), 3);
    QCOMPARE(view->picking(), -1);
    QCOMPARE(view->channels().size(), 9);
    for (const auto &slot : view->channels())
        QVERIFY(!slot);
    const QVariantList maps = view->slotChannels();
    QCOMPARE(maps.size(), 9);
    // An empty slot is an empty map at its own index, not a missing entry, so list positions and
    // slot numbers stay the same.
    QVERIFY(maps.at(1).toMap().isEmpty());
    // The grid and its slots change at once, but the engines follow later, so only this check has
    // to wait.
    QTRY_COMPARE(view->engines().size(), 9);
    QCOMPARE(m_h->player().multiPlayers().size(), 9);
    for (MpvEngine *engine : m_h->player().multiPlayers())
        QVERIFY(!engine->playing());
}

void TestMultiview::assigningAPlayingSlotReplacesOnlyThatSlot()
{
    auto view = makeView(2);
    // This copy is compared with the service's list at the end, to prove that both engines were
    // kept and stayed in order.
    const QList<MpvEngine *> engines = m_h->player().multiPlayers();
    view->assignChannel(0, liveChannel(QStringLiteral("a"), live(QStringLiteral("a.ts"))));
    view->assignChannel(1, liveChannel(QStringLiteral("b"), live(QStringLiteral("b.ts"))));
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(engines[0]) && showsPicture(engines[1]), kPlaybackTimeoutMs);
    const auto before = engines[0]->position();

    view->assignChannel(1, liveChannel(QStringLiteral("c"), live(QStringLiteral("c.ts"))));
    QCOMPARE(view->channels().at(1)->id, QStringLiteral("c"));
    QCOMPARE(view->slotChannels().at(1).toMap().value(QStringLiteral("displayName")).toString(),
             QStringLiteral("Kanal c"));
    // Right after the change engine 1 may still be showing channel b, so the picture alone could
    // pass too early. The request for c.ts has to have arrived as well.
    QTRY_VERIFY_WITH_TIMEOUT(requests(QStringLiteral("c.ts")) == 1 && showsPicture(engines[1]), kPlaybackTimeoutMs);
    // Slot 0 plays on from where it was, on the same connection and engine.
    QTRY_VERIFY_WITH_TIMEOUT(engines[0]->position() > before + 1s, kPlaybackTimeoutMs);
    QVERIFY(showsPicture(engines[0]));
    QCOMPARE(requests(QStringLiteral("a.ts")), 1);
    QCOMPARE(requests(QStringLiteral("b.ts")), 1);
    QCOMPARE(view->channels().at(0)->id, QStringLiteral("a"));
    QCOMPARE(m_h->player().multiPlayers(), engines);
    // The main engine is left alone.
    QVERIFY(!m_h->player().currentUrl());
    QVERIFY(!m_h->player().mainPlayer()->playing());
}

void TestMultiview::channelChosenWhileTheSlotsAreMadePlaysOnceTheyExist()
{
    auto view = makeView(4);
    // The four old engines are wound down one after the other before two new ones exist.
    view->setCount(2);
    // No event loop runs between setCount() and this check, so the view gives up its old engines
    // at once. The assignment below therefore falls in the gap before any new engine exists.
    QVERIFY(view->engines().isEmpty());
    view->assignChannel(1, liveChannel(QStringLiteral("a"), live(QStringLiteral("a.ts"))));
    QTRY_COMPARE(view->engines().size(), 2);
    // The channel was remembered by slot number, so it starts on the second engine while the first
    // stays idle.
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(m_h->player().multiPlayers().at(1)), kPlaybackTimeoutMs);
    QVERIFY(!m_h->player().multiPlayers().at(0)->playing());
    QCOMPARE(requests(QStringLiteral("a.ts")), 1);
}

void TestMultiview::slotsOutsideTheViewAreIgnored()
{
    auto view = makeView(2);
    QSignalSpy changed(view.get(), &MultiviewState::slotChannelsChanged);
    // A view of two has slots 0 and 1, so 2 is the first number past the end and -1 lies just
    // before the start.
    view->assignChannel(2, liveChannel(QStringLiteral("a"), live(QStringLiteral("a.ts"))));
    view->assignChannel(-1, liveChannel(QStringLiteral("a"), live(QStringLiteral("a.ts"))));
    view->setPicking(5);
    QCOMPARE(view->picking(), -1);
    QCOMPARE(changed.count(), 0);
    // A load started by mistake would send its request only later, so a count of zero means
    // something only after a short wait.
    QTest::qWait(300);
    QCOMPARE(requests(QStringLiteral("a.ts")), 0);
}

void TestMultiview::leavingStopsTheSlots_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("closed with ×") << QStringLiteral("leave");
    QTest::newRow("another tab (destroyed)") << QStringLiteral("destroy");
    QTest::newRow("count set to 0") << QStringLiteral("zero");
}

void TestMultiview::leavingStopsTheSlots()
{
    QFETCH(QString, how);
    auto view = makeView(2);
    const QList<MpvEngine *> engines = m_h->player().multiPlayers();
    view->assignChannel(0, liveChannel(QStringLiteral("a"), live(QStringLiteral("a.ts"))));
    view->assignChannel(1, liveChannel(QStringLiteral("b"), live(QStringLiteral("b.ts"))));
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(engines[0]) && showsPicture(engines[1]), kPlaybackTimeoutMs);
    // A QPointer turns null when its object is destroyed, so this list can report the release of
    // each engine without keeping it alive.
    QList<QPointer<MpvEngine>> watched;
    for (MpvEngine *engine : engines)
        watched.append(engine);

    if (how == QStringLiteral("leave"))
        view->leave();
    else if (how == QStringLiteral("destroy"))
        view.reset();
    else
        view->setCount(0);

    // Out of the service at once, then stopped and released altogether.
    QVERIFY(m_h->player().multiPlayers().isEmpty());
    // After "destroy" there is no view left to ask.
    if (view)
        QVERIFY(view->engines().isEmpty());
    // Release takes longer than leaving the service, hence the wait. The plain pointers in engines
    // may dangle by now, so only the watched ones are read.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(watched.begin(), watched.end(), [](const auto &e) { return e.isNull(); }),
                             kPlaybackTimeoutMs);
}

void TestMultiview::aViewWoundDownLeavesItsSuccessorPlaying()
{
    auto first = makeView(2);
    // A fresh display of the tab builds its multi-view before the old one is gone.
    auto second = makeView(2);
    second->assignChannel(0, liveChannel(QStringLiteral("a"), live(QStringLiteral("a.ts"))));
    MpvEngine *engine = m_h->player().multiPlayers().at(0);
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(engine), kPlaybackTimeoutMs);
    // The newer view has taken over the service's slots, so the older one has already lost its
    // engines while it still exists.
    QVERIFY(first->engines().isEmpty());

    // Destroying the old view must not stop slots that now belong to the new one. The wait gives
    // any delayed winding down time to show.
    first.reset();
    QTest::qWait(500);
    QCOMPARE(second->engines().size(), 2);
    QCOMPARE(m_h->player().multiPlayers().at(0), engine);
    QVERIFY(showsPicture(engine));
}

// The waits need an application's event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestMultiview)

#include "tst_multiview.moc"
