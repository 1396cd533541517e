// The player service with real libmpv (no video or audio output) on media served on 127.0.0.1:
// playing, resuming and saving positions, and recovering from dying servers.
#include "player/player_service.h"
#include "player/process_setup.h"
#include "support/await.h"
#include "support/media_server.h"
#include "support/player_harness.h"
#include "support/temp_store.h"
#include "support/test_media.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <memory>

using namespace std::chrono_literals;
using test_support::await;
using test_support::MediaServer;
using test_support::PlayerHarness;

namespace {

constexpr int kPlaybackTimeoutMs = 20000;

// Short enough to keep the suite quick. A live stream whose server dies plays out what it holds
// for longer than the live wait, as it does with the real wait and buffer.
PlayerTimings quickTimings()
{
    PlayerTimings t;
    t.liveErrorWait = 600ms;
    t.vodErrorWait = 300ms;
    t.retryStep = 100ms;
    t.positionSaveInterval = 400ms;
    return t;
}

// Media time runs this much faster than the clock where a test waits for it.
constexpr double kDrainRate = 4.0;

Channel liveChannel(const QString &id, const QUrl &url)
{
    return Channel(id, id, url.toString(), std::nullopt);
}

Channel movieChannel(const QString &id, const QUrl &url)
{
    Channel c(id, QStringLiteral("Film ") + id, url.toString(), QStringLiteral("http://img.example/%1.png").arg(id));
    c.streamType = StreamType::Movie;
    return c;
}

} // namespace

class TestPlayerService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void livePlaysAndAdvances();
    void resumesAtSavedPosition_data();
    void resumesAtSavedPosition();
    void savesPositionPeriodically();
    void savesPositionOnStop_data();
    void savesPositionOnStop();
    void liveStreamReopenedAtMostTwice();
    void onDemandStreamReopenedThreeTimes();
    void errorWithPictureBackCausesNoReopen();
    void failoverRequestsAreThrottled();
    void reopenFollowsThePanelsChoice();
    void anotherChannelAbandonsRecovery();
    void multiviewSlotsPlay();

private:
    MediaServer &startServer()
    {
        auto server = std::make_unique<MediaServer>(QDir(m_dir.path()));
        server->setLiveBytesPerSecond(m_media.liveBytesPerSecond);
        // Enough for the whole live buffer at once: the picture comes without a wait.
        server->setLiveHeadStart(7s);
        server->start();
        m_servers.push_back(std::move(server));
        return *m_servers.back();
    }
    QString livePath() const { return QStringLiteral("/live/") + m_media.liveFile; }
    QString moviePath() const { return QStringLiteral("/files/") + m_media.movieFile; }
    void waitForPicture(MpvEngine *engine)
    {
        QTRY_VERIFY_WITH_TIMEOUT(engine->videoWidth() > 0 && !engine->buffering(), kPlaybackTimeoutMs);
    }

    QTemporaryDir m_dir;
    test_support::TestMedia m_media;
    std::vector<std::unique_ptr<MediaServer>> m_servers;
    std::unique_ptr<PlayerHarness> m_h;
};

void TestPlayerService::initTestCase()
{
    process_setup::useMpvNumericLocale();
    QVERIFY(m_dir.isValid());
    m_media = test_support::generateTestMedia(QDir(m_dir.path()));
}

void TestPlayerService::init()
{
    m_h = std::make_unique<PlayerHarness>();
}

void TestPlayerService::cleanup()
{
    m_h.reset();
    m_servers.clear();
}

void TestPlayerService::livePlaysAndAdvances()
{
    MediaServer &server = startServer();
    PlayerService &player = m_h->make(quickTimings());
    const Channel channel = liveChannel(QStringLiteral("c1"), server.url(livePath()));
    await(player.playChannel(channel));
    QVERIFY(player.isCurrent(channel));
    QVERIFY(!player.currentIsVod());
    waitForPicture(player.mainPlayer());
    QCOMPARE(player.mainPlayer()->videoWidth(), 320);
    const auto start = player.mainPlayer()->position();
    QTRY_VERIFY_WITH_TIMEOUT(player.mainPlayer()->position() > start + 1s, kPlaybackTimeoutMs);
    QCOMPARE(server.requestCount(livePath()), 1);
    QCOMPARE(player.retryCount(), 0);
    QVERIFY(!player.recovering());
    // In the history, without a position.
    const auto entry = m_h->db().watchEntry(channel.id);
    QVERIFY(entry);
    QCOMPARE(entry->pos, std::nullopt);
}

void TestPlayerService::resumesAtSavedPosition_data()
{
    QTest::addColumn<qint64>("savedSecs");
    QTest::addColumn<qint64>("lowestMs");
    QTest::addColumn<qint64>("highestMs");
    QTest::newRow("nothing saved") << qint64(-1) << qint64(0) << qint64(1500);
    QTest::newRow("10 s starts from the beginning") << qint64(10) << qint64(0) << qint64(1500);
    QTest::newRow("11 s resumes") << qint64(11) << qint64(10500) << qint64(12500);
    QTest::newRow("20 s resumes") << qint64(20) << qint64(19500) << qint64(21500);
}

void TestPlayerService::resumesAtSavedPosition()
{
    QFETCH(qint64, savedSecs);
    QFETCH(qint64, lowestMs);
    QFETCH(qint64, highestMs);
    MediaServer &server = startServer();
    const Channel movie = movieChannel(QStringLiteral("m1"), server.url(moviePath()));
    if (savedSecs >= 0)
        await(m_h->db().saveLastWatched(movie.id, WatchUpdate{savedSecs, 30, std::nullopt}));
    PlayerService &player = m_h->make(quickTimings());
    QSignalSpy positions(player.mainPlayer(), &MpvEngine::positionChanged);
    await(player.playVod(movie));
    QVERIFY(player.currentIsVod());
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), kPlaybackTimeoutMs);
    const auto first = positions.first().first().value<std::chrono::milliseconds>();
    QVERIFY2(first.count() >= lowestMs && first.count() <= highestMs, qPrintable(QString::number(first.count())));
    // Opened with the cache-busting suffix only for Xtream paths; this one is plain.
    QCOMPARE(server.requestCount(moviePath()) > 0, true);
}

void TestPlayerService::savesPositionPeriodically()
{
    MediaServer &server = startServer();
    PlayerService &player = m_h->make(quickTimings());
    player.mainPlayer()->setRate(kDrainRate);
    const Channel movie = movieChannel(QStringLiteral("m2"), server.url(moviePath()));
    await(player.playVod(movie));
    QVERIFY(player.positionTimerActive());

    // Nothing below 10 s is saved; past it the timer saves on its own, again and again.
    QTRY_VERIFY_WITH_TIMEOUT(m_h->db().watchEntry(movie.id).has_value(), kPlaybackTimeoutMs);
    const WatchEntry first = *m_h->db().watchEntry(movie.id);
    QVERIFY(first.pos && *first.pos > 9);
    QVERIFY(first.dur && *first.dur >= 29 && *first.dur <= 31);
    QCOMPARE(first.item->value(QStringLiteral("name")).toString(), movie.name);
    QCOMPARE(first.item->value(QStringLiteral("url")).toString(), movie.streamUrl);
    QCOMPARE(first.item->value(QStringLiteral("logo")).toString(), *movie.logoUrl);
    QTRY_VERIFY_WITH_TIMEOUT(*m_h->db().watchEntry(movie.id)->pos > *first.pos, kPlaybackTimeoutMs);

    // A live channel started next saves nothing, neither by timer nor when stopped.
    const Channel live = liveChannel(QStringLiteral("c2"), server.url(livePath()));
    await(player.playChannel(live));
    QVERIFY(!player.positionTimerActive());
    waitForPicture(player.mainPlayer());
    QTest::qWait(2 * static_cast<int>(quickTimings().positionSaveInterval.count()));
    await(player.stop());
    QCOMPARE(m_h->db().watchEntry(live.id)->pos, std::nullopt);
    QCOMPARE(m_h->db().watchEntry(live.id)->dur, std::nullopt);
}

void TestPlayerService::savesPositionOnStop_data()
{
    QTest::addColumn<qint64>("atMs");
    QTest::addColumn<qint64>("savedSecs"); // -1: nothing saved
    QTest::newRow("9 s") << qint64(9400) << qint64(-1);
    QTest::newRow("10 s") << qint64(10400) << qint64(10);
    QTest::newRow("21 s") << qint64(21400) << qint64(21);
}

void TestPlayerService::savesPositionOnStop()
{
    QFETCH(qint64, atMs);
    QFETCH(qint64, savedSecs);
    MediaServer &server = startServer();
    PlayerTimings timings = quickTimings();
    timings.positionSaveInterval = 1h; // only the stop saves here
    PlayerService &player = m_h->make(timings);
    MpvEngine *main = player.mainPlayer();
    const Channel movie = movieChannel(QStringLiteral("m3"), server.url(moviePath()));
    await(player.playVod(movie));
    waitForPicture(main);
    player.togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(main->paused(), kPlaybackTimeoutMs);
    player.seek(std::chrono::milliseconds(atMs));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(main->position().count() - atMs) < 300, kPlaybackTimeoutMs);

    await(player.stop());
    const auto entry = m_h->db().watchEntry(movie.id);
    if (savedSecs < 0) {
        QVERIFY(!entry);
    } else {
        QVERIFY(entry);
        QCOMPARE(entry->pos, savedSecs);
        QVERIFY(entry->dur && *entry->dur >= 29);
    }
    QVERIFY(!player.currentUrl());
    QTRY_VERIFY_WITH_TIMEOUT(main->videoWidth() == 0, kPlaybackTimeoutMs);
}

void TestPlayerService::liveStreamReopenedAtMostTwice()
{
    MediaServer &server = startServer();
    PlayerService &player = m_h->make(quickTimings());
    MpvEngine *main = player.mainPlayer();
    QSignalSpy retries(&player, &PlayerService::retryCountChanged);
    await(player.playChannel(liveChannel(QStringLiteral("c3"), server.url(livePath()))));
    waitForPicture(main);

    // The server goes down for good. The player notices at once, but plays out what it holds
    // for longer than it waits; the stream's end counts as the failure it is.
    main->setRate(kDrainRate);
    server.breakDown();
    QTRY_VERIFY_WITH_TIMEOUT(player.recovering(), kPlaybackTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!player.recovering(), kPlaybackTimeoutMs);
    QVERIFY(main->videoWidth() > 0);
    QCOMPARE(server.requestCount(livePath()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(livePath()), 3, kPlaybackTimeoutMs);
    QCOMPARE(player.retryCount(), 2);
    // The third failure is left alone.
    QTRY_VERIFY_WITH_TIMEOUT(!player.recovering() && main->videoWidth() == 0 && !main->buffering(), kPlaybackTimeoutMs);
    QTest::qWait(static_cast<int>(quickTimings().liveErrorWait.count()) + 1000);
    QCOMPARE(server.requestCount(livePath()), 3);
    QCOMPARE(player.retryCount(), 2);
    QVERIFY(!player.recovering());
    QVERIFY(player.currentUrl().has_value());
    QCOMPARE(retries.size(), 2);
}

void TestPlayerService::onDemandStreamReopenedThreeTimes()
{
    MediaServer &server = startServer();
    server.breakDown();
    PlayerService &player = m_h->make(quickTimings());
    await(player.playVod(movieChannel(QStringLiteral("m4"), server.url(moviePath()))));
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(moviePath()), 4, kPlaybackTimeoutMs);
    QCOMPARE(player.retryCount(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!player.recovering(), kPlaybackTimeoutMs);
    QTest::qWait(1000);
    QCOMPARE(server.requestCount(moviePath()), 4);
    QVERIFY(!player.recovering());

    // A new play starts with the full number of attempts again.
    await(player.playVod(movieChannel(QStringLiteral("m4"), server.url(moviePath()))));
    QCOMPARE(player.retryCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(moviePath()), 8, kPlaybackTimeoutMs);
}

void TestPlayerService::errorWithPictureBackCausesNoReopen()
{
    MediaServer &server = startServer();
    PlayerService &player = m_h->make(quickTimings());
    MpvEngine *main = player.mainPlayer();
    await(player.playChannel(liveChannel(QStringLiteral("c4"), server.url(livePath()))));
    waitForPicture(main);

    // A hiccup the engine reports while the picture carries on.
    emit main->errorOccurred(QStringLiteral("Stream ends prematurely"));
    QVERIFY(player.recovering());
    // Errors during a recovery are dropped, not queued.
    emit main->errorOccurred(QStringLiteral("Failed to open"));
    QTRY_VERIFY_WITH_TIMEOUT(!player.recovering(), kPlaybackTimeoutMs);
    QCOMPARE(server.requestCount(livePath()), 1);
    QCOMPARE(player.retryCount(), 0);
    QVERIFY(main->videoWidth() > 0);

    // Errors while nothing plays are ignored.
    await(player.stop());
    emit main->errorOccurred(QStringLiteral("Failed to open"));
    QVERIFY(!player.recovering());
}

void TestPlayerService::failoverRequestsAreThrottled()
{
    // A pool whose active server is broken and whose other server refuses every login: each
    // failover request probes the other server once and finds nothing.
    test_support::TestClock clock(1'800'000'000'000);
    MediaServer &broken = startServer();
    MediaServer &other = startServer();
    broken.breakDown();
    const QString brokenOrigin = broken.url(QString()).toString();
    m_h->bindActivePool(QStringLiteral("p1"), QStringLiteral("ABC"), {brokenOrigin, other.url(QString()).toString()},
                        brokenOrigin);
    PlayerService &player = m_h->make(quickTimings());
    const QString probe = QStringLiteral("/player_api.php");
    const Channel channel = liveChannel(QStringLiteral("c5"), broken.url(livePath()));

    await(player.playChannel(channel));
    QTRY_COMPARE_WITH_TIMEOUT(other.requestCount(probe), 1, kPlaybackTimeoutMs);
    // 11 s later the panel client would probe again (it keeps a result for 10 s), but the
    // player asks at most once per 15 s.
    clock.advance(11'000);
    QTRY_COMPARE_WITH_TIMEOUT(broken.requestCount(livePath()), 3, kPlaybackTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!player.recovering(), kPlaybackTimeoutMs);
    QCOMPARE(player.retryCount(), 2);
    QCOMPARE(other.requestCount(probe), 1);

    // Past the window (and past the panel client's own keeping) the next failure asks again.
    clock.advance(15'000);
    await(player.playChannel(channel));
    QTRY_COMPARE_WITH_TIMEOUT(other.requestCount(probe), 2, kPlaybackTimeoutMs);
}

void TestPlayerService::reopenFollowsThePanelsChoice()
{
    MediaServer &first = startServer();
    MediaServer &second = startServer();
    second.acceptLogins(true);
    const QString firstOrigin = first.url(QString()).toString();
    const QString secondOrigin = second.url(QString()).toString();
    m_h->bindActivePool(QStringLiteral("p1"), QStringLiteral("ABC"), {firstOrigin, secondOrigin}, firstOrigin);
    PlayerService &player = m_h->make(quickTimings());
    MpvEngine *main = player.mainPlayer();
    // The channel's address names the first server, as the playlist stored it.
    const Channel channel = liveChannel(QStringLiteral("c6"), first.url(livePath()));
    await(player.playChannel(channel));
    waitForPicture(main);
    QCOMPARE(first.requestCount(livePath()), 1);

    main->setRate(kDrainRate);
    first.die();
    QTRY_COMPARE_WITH_TIMEOUT(second.requestCount(livePath()), 1, kPlaybackTimeoutMs);
    main->setRate(1.0);
    waitForPicture(main);
    QCOMPARE(m_h->db().getString(StoreKeys::activePrefix + QStringLiteral("ABC")), secondOrigin);
    // A failover skips the counted attempts, and the picture resets them anyway.
    QCOMPARE(player.retryCount(), 0);
    QVERIFY(player.isCurrent(channel));
    QTRY_VERIFY_WITH_TIMEOUT(!player.recovering(), kPlaybackTimeoutMs);
}

void TestPlayerService::anotherChannelAbandonsRecovery()
{
    MediaServer &broken = startServer();
    MediaServer &working = startServer();
    broken.breakDown();
    PlayerService &player = m_h->make(quickTimings());
    await(player.playChannel(liveChannel(QStringLiteral("c7"), broken.url(livePath()))));
    QTRY_VERIFY_WITH_TIMEOUT(player.recovering(), kPlaybackTimeoutMs);

    // The user zaps on while the recovery waits.
    const Channel next = liveChannel(QStringLiteral("c8"), working.url(livePath()));
    await(player.playChannel(next));
    QTRY_VERIFY_WITH_TIMEOUT(!player.recovering(), kPlaybackTimeoutMs);
    waitForPicture(player.mainPlayer());
    QTest::qWait(500);
    QCOMPARE(broken.requestCount(livePath()), 1);
    QCOMPARE(working.requestCount(livePath()), 1);
    QCOMPARE(player.retryCount(), 0);
    QVERIFY(player.isCurrent(next));
}

void TestPlayerService::multiviewSlotsPlay()
{
    MediaServer &server = startServer();
    PlayerService &player = m_h->make(quickTimings());
    await(player.setupMultiview(2));
    const QList<MpvEngine *> slotEngines = player.multiPlayers();
    QCOMPARE(slotEngines.size(), 2);
    player.playInSlot(1, liveChannel(QStringLiteral("c9"), server.url(livePath())));
    player.playInSlot(2, liveChannel(QStringLiteral("c9"), server.url(livePath()))); // past the end
    waitForPicture(slotEngines[1]);
    QCOMPARE(server.requestCount(livePath()), 1);
    QCOMPARE(slotEngines[0]->videoWidth(), 0);
    // Slots stay out of the main engine's state and the history.
    QVERIFY(!player.currentUrl());
    QVERIFY(!m_h->db().watchEntry(QStringLiteral("c9")));

    const QPointer<MpvEngine> old = slotEngines[1];
    await(player.setupMultiview(1));
    QCOMPARE(player.multiPlayers().size(), 1);
    QTRY_VERIFY(old.isNull());
}

QTEST_GUILESS_MAIN(TestPlayerService)
#include "tst_player_service.moc"
