// The player screen's state, track sheet and seek bar over a real player service (libmpv without
// video or audio output) playing media served on 127.0.0.1.
#include "l10n/i18n.h"
#include "player/player_service.h"
#include "player/process_setup.h"
#include "providers/app_provider.h"
#include "screens/player/player_screen_state.h"
#include "screens/player/player_tracks_state.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/media_server.h"
#include "support/player_harness.h"
#include "support/test_media.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using test_support::await;
using test_support::MediaServer;
using test_support::PlayerHarness;

namespace {

constexpr int kPlaybackTimeoutMs = 20000;
// Less than the first picture of the test media.
constexpr qint64 kEndingBytes = 188 * 12;
// The waiting indicator comes with the stopped picture; the bound leaves slack for a busy machine.
constexpr qint64 kWaitShownWithinMs = 2500;

PlayerScreenTimings quickScreenTimings()
{
    PlayerScreenTimings t;
    t.hideControlsAfter = 300ms;
    t.errorAfter = 300ms;
    t.bannerFor = 300ms;
    t.resumeChipFor = 400ms;
    t.seekIndicatorFor = 100ms;
    return t;
}

PlayerTimings quickServiceTimings()
{
    PlayerTimings t;
    t.liveErrorWait = 300ms;
    t.vodErrorWait = 200ms;
    t.retryStep = 50ms;
    return t;
}

QStringList labels(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &row : rows)
        out.append(row.toMap().value(u"label"_s).toString());
    return out;
}

int trackIdOf(const QVariantList &rows, const QString &label)
{
    for (const QVariant &row : rows) {
        if (row.toMap().value(u"label"_s).toString() == label)
            return row.toMap().value(u"trackId"_s).toInt();
    }
    return -100;
}

} // namespace

class TestPlayerScreenState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void zapping_data();
    void zapping();
    void channelKeysAndBanners();
    void seekClamps_data();
    void seekClamps();
    void resumeChip_data();
    void resumeChip();
    void timeFormat_data();
    void timeFormat();
    void nextEpisodeCardAndAutoAdvance();
    void leaving_data();
    void leaving();
    void errorOverlayOnlyAfterTheServiceGaveUp();
    void liveThatKeepsEndingShowsTheErrorOnceRecoveryGivesUp();
    void stoppedPictureShowsTheWaitAtOnce();
    void backRules_data();
    void backRules();
    void controlsHideWhilePlayingOnly();
    void fitCycles();

    void trackLabels_data();
    void trackLabels();
    void preferenceKeys_data();
    void preferenceKeys();
    void speedLabels();
    void movieTracks();
    void episodeTracks();
    void liveTracks();
    void seekBarDrag();

private:
    Channel live(const QString &id) const
    {
        // One file, told apart by the query (which the server ignores).
        Channel c(id, id, m_server->url(u"/live/"_s + m_media.liveFile).toString() + u"?ch="_s + id, std::nullopt);
        c.displayName = u"Kanal "_s + id.toUpper();
        return c;
    }
    Channel movie(const QString &id, const QString &file) const
    {
        Channel c(id, id, m_server->url(u"/files/"_s + file).toString(), std::nullopt);
        c.streamType = StreamType::Series;
        c.displayName = u"Bölüm "_s + id;
        return c;
    }
    PlayerScreenState &makeScreen(const Channel &channel, std::optional<QList<Channel>> zap = std::nullopt,
                                  std::optional<QList<Channel>> queue = std::nullopt)
    {
        if (!m_h->hasPlayer())
            m_h->make(quickServiceTimings());
        m_screen = std::make_unique<PlayerScreenState>();
        m_screen->setService(&m_h->player());
        m_screen->setStore(&m_h->db());
        m_screen->setTimings(quickScreenTimings());
        m_screen->setTv(false);
        m_screen->setChannel(channel);
        m_screen->setZapList(std::move(zap));
        m_screen->setQueue(std::move(queue));
        m_screen->start();
        return *m_screen;
    }
    MpvEngine *engine() { return m_h->player().mainPlayer(); }
    void waitForPicture()
    {
        QTRY_VERIFY_WITH_TIMEOUT(engine()->videoWidth() > 0 && !engine()->buffering(), kPlaybackTimeoutMs);
    }

    QTemporaryDir m_dir;
    test_support::TestMedia m_media;
    QString m_episodeFile;
    std::unique_ptr<MediaServer> m_server;
    std::unique_ptr<PlayerHarness> m_h;
    std::unique_ptr<PlayerScreenState> m_screen;
};

void TestPlayerScreenState::initTestCase()
{
    process_setup::useMpvNumericLocale();
    // The shared state's store is never opened here; keep it away from the real one anyway.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_media = test_support::generateTestMedia(QDir(m_dir.path()));
    m_episodeFile = test_support::generateEpisode(QDir(m_dir.path()));
}

void TestPlayerScreenState::init()
{
    m_server = std::make_unique<MediaServer>(QDir(m_dir.path()));
    m_server->setLiveBytesPerSecond(m_media.liveBytesPerSecond);
    m_server->setLiveHeadStart(7s);
    QVERIFY(m_server->start());
    m_h = std::make_unique<PlayerHarness>();
    AppState::instance().setPipMode(false);
    AppState::instance().setNowPlaying(std::nullopt);
}

void TestPlayerScreenState::cleanup()
{
    m_screen.reset();
    m_h.reset();
    m_server.reset();
}

void TestPlayerScreenState::zapping_data()
{
    QTest::addColumn<int>("count");     // channels a, b, c… in the zap list
    QTest::addColumn<QString>("start"); // the channel opened first
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QStringList>("expected"); // the channel after each step
    QTest::newRow("one channel does nothing") << 1 << u"a"_s << QList<int>{1, -1} << QStringList{u"a"_s, u"a"_s};
    QTest::newRow("two alternate") << 2 << u"a"_s << QList<int>{1, 1, -1} << QStringList{u"b"_s, u"a"_s, u"b"_s};
    QTest::newRow("down from the last wraps to the first") << 3 << u"c"_s << QList<int>{1} << QStringList{u"a"_s};
    QTest::newRow("up from the first wraps to the last") << 3 << u"a"_s << QList<int>{-1} << QStringList{u"c"_s};
    QTest::newRow("missing counts as the first, down") << 3 << u"x"_s << QList<int>{1} << QStringList{u"b"_s};
    QTest::newRow("missing counts as the first, up") << 3 << u"x"_s << QList<int>{-1} << QStringList{u"c"_s};
}

void TestPlayerScreenState::zapping()
{
    QFETCH(int, count);
    QFETCH(QString, start);
    QFETCH(QList<int>, steps);
    QFETCH(QStringList, expected);
    QList<Channel> zap;
    for (int i = 0; i < count; ++i)
        zap.append(live(QString(QChar(u'a' + i))));
    PlayerScreenState &screen = makeScreen(live(start), zap);
    QTRY_VERIFY(m_h->player().isCurrent(live(start)));
    for (qsizetype i = 0; i < steps.size(); ++i) {
        screen.zapBy(steps[i]);
        QTRY_COMPARE(screen.current().id, expected[i]);
        QVERIFY(m_h->player().isCurrent(live(expected[i])));
    }
}

void TestPlayerScreenState::channelKeysAndBanners()
{
    const QList<Channel> zap = {live(u"a"_s), live(u"b"_s), live(u"c"_s)};
    PlayerScreenState &screen = makeScreen(zap[1], zap);
    QSignalSpy banners(&screen, &PlayerScreenState::bannerChanged);
    QTRY_VERIFY(m_h->player().isCurrent(zap[1]));
    QCOMPARE(screen.banner(), QString()); // the first channel shows none

    // Channel keys work whatever is shown: up is the lower number.
    QVERIFY(screen.controlsVisible());
    QVERIFY(screen.handleKey(Qt::Key_ChannelUp));
    QTRY_COMPARE(screen.current().id, u"a"_s);
    QTRY_COMPARE(screen.banner(), u"1  Kanal A"_s);
    QVERIFY(screen.handleKey(Qt::Key_PageDown));
    QTRY_COMPARE(screen.current().id, u"b"_s);
    QTRY_COMPARE(screen.banner(), u"2  Kanal B"_s);
    QTRY_COMPARE(screen.banner(), QString()); // gone after its time

    // Arrows belong to the controls while they are shown…
    screen.showControls();
    QVERIFY(!screen.handleKey(Qt::Key_Down));
    QCOMPARE(screen.current().id, u"b"_s);
    // …and zap on a live channel once they are hidden.
    screen.hideControls();
    QVERIFY(screen.handleKey(Qt::Key_Down));
    QTRY_COMPARE(screen.current().id, u"c"_s);
    // Left opens the channel list; right shows the controls.
    QVERIFY(screen.handleKey(Qt::Key_Left));
    QVERIFY(screen.listVisible());
    QVERIFY(!screen.controlsVisible());
    screen.chooseFromList(0);
    QVERIFY(!screen.listVisible());
    QTRY_COMPARE(screen.current().id, u"a"_s);
    QVERIFY(screen.handleKey(Qt::Key_Right));
    QVERIFY(screen.controlsVisible());
    // Fast swipes zap, slow ones do nothing; downward is the previous channel.
    screen.swipeEnded(300);
    screen.swipeEnded(900);
    QTRY_COMPARE(screen.current().id, u"c"_s);
    screen.swipeEnded(-900);
    QTRY_COMPARE(screen.current().id, u"a"_s);
    QVERIFY(!banners.isEmpty());
}

void TestPlayerScreenState::seekClamps_data()
{
    QTest::addColumn<bool>("vod");
    QTest::addColumn<int>("fromSecs");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("expectedSecs");
    QTest::newRow("back 30 from 20 lands at 0") << true << 20 << -30 << 0;
    QTest::newRow("forward past the end lands 1 s before it") << true << 25 << 30 << 29;
    QTest::newRow("forward 10") << true << 5 << 10 << 15;
    QTest::newRow("live does not seek") << false << 0 << 30 << -1;
}

void TestPlayerScreenState::seekClamps()
{
    QFETCH(bool, vod);
    QFETCH(int, fromSecs);
    QFETCH(int, step);
    QFETCH(int, expectedSecs);
    PlayerScreenState &screen = makeScreen(vod ? movie(u"m"_s, m_media.movieFile) : live(u"a"_s));
    waitForPicture();
    m_h->player().togglePause();
    QTRY_VERIFY(engine()->paused());
    if (vod) {
        m_h->player().seek(std::chrono::seconds(fromSecs));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(engine()->position().count() - fromSecs * 1000) < 300, kPlaybackTimeoutMs);
    }
    const auto before = engine()->position();
    screen.seekBy(step);
    if (expectedSecs < 0) {
        QCOMPARE(screen.seekDir(), 0);
        QTest::qWait(300);
        QVERIFY(qAbs((engine()->position() - before).count()) < 1000);
        return;
    }
    QCOMPARE(screen.seekDir(), step > 0 ? 1 : -1);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(engine()->position().count() - expectedSecs * 1000) < 400, kPlaybackTimeoutMs);
    QTRY_COMPARE(screen.seekDir(), 0);
}

void TestPlayerScreenState::resumeChip_data()
{
    QTest::addColumn<qint64>("savedSecs");
    QTest::addColumn<QString>("text"); // empty: no chip
    QTest::newRow("10 s: none") << qint64(10) << QString();
    QTest::newRow("11 s") << qint64(11) << u"Kaldığın yerden: 00:11"_s;
    QTest::newRow("21 s") << qint64(21) << u"Kaldığın yerden: 00:21"_s;
}

void TestPlayerScreenState::resumeChip()
{
    QFETCH(qint64, savedSecs);
    QFETCH(QString, text);
    const Channel m = movie(u"m"_s, m_media.movieFile);
    await(m_h->db().saveLastWatched(m.id, WatchUpdate{savedSecs, 30, std::nullopt}));
    PlayerScreenState &screen = makeScreen(m);
    QTRY_VERIFY_WITH_TIMEOUT(m_h->player().isCurrent(m), kPlaybackTimeoutMs);
    if (text.isEmpty()) {
        QTest::qWait(200);
        QVERIFY(!screen.resumeVisible());
        return;
    }
    QTRY_VERIFY(screen.resumeVisible());
    QCOMPARE(screen.resumeText(), text);
    QTRY_VERIFY(!screen.resumeVisible()); // removed after its time

    // "Baştan başla" goes back to the start.
    m_screen.reset();
    await(m_h->db().saveLastWatched(u"m2"_s, WatchUpdate{savedSecs, 30, std::nullopt}));
    Channel other = movie(u"m2"_s, m_media.movieFile);
    other.streamUrl += u"?v=2"_s; // another item, though the same file
    PlayerScreenState &again = makeScreen(other);
    QTRY_VERIFY(again.resumeVisible());
    waitForPicture();
    QVERIFY(engine()->position() >= std::chrono::seconds(savedSecs - 1));
    again.restartFromBeginning();
    QVERIFY(!again.resumeVisible());
    QTRY_VERIFY_WITH_TIMEOUT(engine()->position() < 3s, kPlaybackTimeoutMs);
}

void TestPlayerScreenState::timeFormat_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << u"00:00"_s;
    QTest::newRow("309 s") << qint64(309'000) << u"05:09"_s;
    QTest::newRow("just under an hour") << qint64(3'599'999) << u"59:59"_s;
    QTest::newRow("one hour") << qint64(3'600'000) << u"1:00:00"_s;
    QTest::newRow("3725 s") << qint64(3'725'000) << u"1:02:05"_s;
    QTest::newRow("eleven hours") << qint64(39'600'000) << u"11:00:00"_s;
}

void TestPlayerScreenState::timeFormat()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(PlayerScreenState::formatTime(ms), text);
}

void TestPlayerScreenState::nextEpisodeCardAndAutoAdvance()
{
    // The 45-minute rule, without waiting for one.
    QVERIFY(!PlayerScreenState::nextCardDue(44min + 29s, 45min));
    QVERIFY(PlayerScreenState::nextCardDue(44min + 30s, 45min));
    QVERIFY(!PlayerScreenState::nextCardDue(58s, 59s));
    QVERIFY(PlayerScreenState::nextCardDue(30s, 60s));

    // A 65-second episode resumed at 30 s: the card comes at 35 s; once closed it stays closed;
    // at the end the next episode starts by itself.
    const Channel first = movie(u"e1"_s, m_episodeFile);
    const Channel second = movie(u"e2"_s, m_episodeFile);
    await(m_h->db().saveLastWatched(first.id, WatchUpdate{30, 65, std::nullopt}));
    PlayerScreenState &screen = makeScreen(first, std::nullopt, QList<Channel>{first, second});
    QVERIFY(screen.hasNext());
    QCOMPARE(screen.nextTitle(), u"Bölüm e2"_s);
    waitForPicture();
    QVERIFY(!screen.showNext());
    QVERIFY(engine()->position() < 34s);
    engine()->setRate(4.0);
    QTRY_VERIFY_WITH_TIMEOUT(screen.showNext(), kPlaybackTimeoutMs);
    QVERIFY(engine()->position() >= 35s);
    screen.closeNext();
    QVERIFY(!screen.showNext());
    engine()->setRate(8.0);
    QTest::qWait(500);
    QVERIFY(!screen.showNext());

    QTRY_COMPARE_WITH_TIMEOUT(screen.current().id, second.id, kPlaybackTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_h->player().isCurrent(second), kPlaybackTimeoutMs);
    QVERIFY(!screen.hasNext()); // the last of the queue
    QVERIFY(!screen.showNext());
}

void TestPlayerScreenState::leaving_data()
{
    QTest::addColumn<bool>("miniOnExit");
    QTest::addColumn<bool>("askedForMini");
    QTest::addColumn<bool>("brokenStream");
    QTest::addColumn<bool>("keepsPlaying");
    QTest::newRow("mini_on_exit keeps it playing") << true << false << false << true;
    QTest::newRow("without mini_on_exit it stops") << false << false << false << false;
    QTest::newRow("the mini button keeps it playing") << false << true << false << true;
    QTest::newRow("with the error overlay it stops") << true << false << true << false;
}

void TestPlayerScreenState::leaving()
{
    QFETCH(bool, miniOnExit);
    QFETCH(bool, askedForMini);
    QFETCH(bool, brokenStream);
    QFETCH(bool, keepsPlaying);
    m_h->make(quickServiceTimings());
    await(m_h->player().setMiniOnExit(miniOnExit));
    if (brokenStream)
        m_server->breakDown();
    const QList<Channel> zap = {live(u"a"_s), live(u"b"_s)};
    PlayerScreenState &screen = makeScreen(zap[0], zap);
    QSignalSpy closing(&screen, &PlayerScreenState::closeRequested);
    if (brokenStream)
        QTRY_VERIFY_WITH_TIMEOUT(screen.errorShown(), kPlaybackTimeoutMs);
    else
        waitForPicture();
    QCOMPARE(AppState::instance().nowPlaying()->id, u"a"_s);
    if (askedForMini) {
        screen.requestMini();
        QCOMPARE(closing.size(), 1);
    }
    const int history = AppState::instance().historyVersion();

    screen.leave();
    if (keepsPlaying) {
        QVERIFY(m_h->player().isCurrent(zap[0]));
        QVERIFY(AppState::instance().pipMode());
        QCOMPARE(m_h->player().miniZapList(), zap);
        QCOMPARE(m_h->player().miniIsVod(), false);
        QCOMPARE(AppState::instance().historyVersion(), history);
        QVERIFY(engine()->playing());
    } else {
        QTRY_COMPARE(AppState::instance().historyVersion(), history + 1);
        QVERIFY(!m_h->player().currentUrl());
        QVERIFY(!AppState::instance().nowPlaying());
        QVERIFY(!AppState::instance().pipMode());
    }
}

void TestPlayerScreenState::errorOverlayOnlyAfterTheServiceGaveUp()
{
    m_server->breakDown();
    PlayerScreenState &screen = makeScreen(live(u"a"_s));
    PlayerService &service = m_h->player();
    // While the service still recovers, engine errors show nothing.
    QTRY_VERIFY_WITH_TIMEOUT(service.recovering(), kPlaybackTimeoutMs);
    bool shownTooEarly = false;
    QObject::connect(&screen, &PlayerScreenState::errorChanged, &screen, [&] {
        if (screen.errorShown() && (service.recovering() || service.retryCount() < 2))
            shownTooEarly = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(screen.errorShown(), kPlaybackTimeoutMs);
    QVERIFY(!shownTooEarly);
    QCOMPARE(service.retryCount(), 2);
    QVERIFY(!service.recovering());

    // "Tekrar dene" opens it afresh with a full count; the server is back and it plays.
    m_server = std::make_unique<MediaServer>(QDir(m_dir.path()));
    m_server->setLiveBytesPerSecond(m_media.liveBytesPerSecond);
    m_server->setLiveHeadStart(7s);
    QVERIFY(m_server->start());
    screen.setChannel(live(u"b"_s));
    screen.retry();
    QVERIFY(!screen.errorShown());
    QTRY_COMPARE(service.retryCount(), 0);
    waitForPicture();
    // An error while the picture is alive shows nothing.
    emit engine()->errorOccurred(u"glitch"_s);
    QVERIFY(screen.errorTimerActive());
    QTest::qWait(600);
    QVERIFY(!screen.errorShown());
}

void TestPlayerScreenState::liveThatKeepsEndingShowsTheErrorOnceRecoveryGivesUp()
{
    // The head of the live file: every open ends soon, before any picture.
    QFile whole(QDir(m_dir.path()).filePath(m_media.liveFile));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QFile head(QDir(m_dir.path()).filePath(u"ending.ts"_s));
    QVERIFY(head.open(QIODevice::WriteOnly));
    head.write(whole.read(kEndingBytes));
    head.close();

    Channel channel(u"e"_s, u"e"_s, m_server->url(u"/live/ending.ts"_s).toString(), std::nullopt);
    PlayerScreenState &screen = makeScreen(channel);
    // The screen's own wait after an engine error runs out while the service still recovers
    // (as when a failover request takes its time): the service's giving up must show it.
    PlayerScreenTimings timings = quickScreenTimings();
    timings.errorAfter = 20ms;
    screen.setTimings(timings);
    PlayerService &service = m_h->player();
    QSignalSpy gaveUp(&service, &PlayerService::gaveUp);
    QTRY_VERIFY_WITH_TIMEOUT(screen.errorShown(), kPlaybackTimeoutMs);
    QCOMPARE(gaveUp.size(), 1);
    QCOMPARE(service.retryCount(), PlayerService::kMaxLiveRetries);
    QCOMPARE(engine()->videoWidth(), 0);
}

void TestPlayerScreenState::stoppedPictureShowsTheWaitAtOnce()
{
    // The service's own wait before it reopens, as in the app.
    PlayerTimings timings = quickServiceTimings();
    timings.liveErrorWait = 5s;
    m_h->make(timings);
    m_server->setLiveHeadStart(1s);
    PlayerScreenState &screen = makeScreen(live(u"a"_s));
    waitForPicture();
    QVERIFY(!screen.waiting());

    // The server goes; mpv plays out what it has and ends the file.
    QElapsedTimer clock;
    clock.start();
    qint64 lastMoveAt = 0;
    connect(engine(), &MpvEngine::positionChanged, this, [&] { lastMoveAt = clock.elapsed(); });
    m_server->die();
    QTRY_VERIFY_WITH_TIMEOUT(screen.waiting(), kPlaybackTimeoutMs);
    const qint64 shownAfter = clock.elapsed() - lastMoveAt;
    qInfo("waiting shown %lld ms after the picture stopped", static_cast<long long>(shownAfter));
    QVERIFY2(shownAfter <= kWaitShownWithinMs, qPrintable(QString::number(shownAfter)));
    QVERIFY(!screen.errorShown());
}

void TestPlayerScreenState::backRules_data()
{
    QTest::addColumn<bool>("tv");
    QTest::addColumn<bool>("controls");
    QTest::addColumn<bool>("list");
    QTest::addColumn<bool>("closes");
    QTest::newRow("desktop, controls shown") << false << true << false << true;
    QTest::newRow("tv, controls shown") << true << true << false << false;
    QTest::newRow("tv, nothing shown") << true << false << false << true;
    QTest::newRow("list shown") << false << false << true << false;
}

void TestPlayerScreenState::backRules()
{
    QFETCH(bool, tv);
    QFETCH(bool, controls);
    QFETCH(bool, list);
    QFETCH(bool, closes);
    const QList<Channel> zap = {live(u"a"_s), live(u"b"_s)};
    PlayerScreenState &screen = makeScreen(zap[0], zap);
    screen.setTv(tv);
    if (!controls)
        screen.hideControls();
    if (list)
        screen.openList();
    QCOMPARE(screen.back(), closes);
    if (!closes) {
        QVERIFY(!screen.listVisible());
        QVERIFY(!screen.controlsVisible());
        QVERIFY(screen.back());
    }
}

void TestPlayerScreenState::controlsHideWhilePlayingOnly()
{
    PlayerScreenState &screen = makeScreen(movie(u"m"_s, m_media.movieFile));
    waitForPicture();
    screen.showControls();
    QTRY_VERIFY(!screen.controlsVisible());
    screen.handleKey(Qt::Key_Space); // pause, and the controls come up
    QVERIFY(screen.controlsVisible());
    QTRY_VERIFY(engine()->paused());
    QTest::qWait(2 * static_cast<int>(quickScreenTimings().hideControlsAfter.count()));
    QVERIFY(screen.controlsVisible());
    screen.tap(); // a tap hides them, another shows them
    QVERIFY(!screen.controlsVisible());
    screen.tap();
    QVERIFY(screen.controlsVisible());
    // Double taps seek by halves of the screen.
    m_h->player().seek(15s);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(engine()->position().count() - 15000) < 300, kPlaybackTimeoutMs);
    screen.doubleTap(700, 1280);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(engine()->position().count() - 25000) < 400, kPlaybackTimeoutMs);
    screen.doubleTap(100, 1280);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(engine()->position().count() - 15000) < 400, kPlaybackTimeoutMs);
}

void TestPlayerScreenState::fitCycles()
{
    await(m_h->db().setSetting(Settings::videoFit, 1));
    PlayerScreenState &screen = makeScreen(live(u"a"_s));
    QCOMPARE(screen.fit(), 1);
    screen.cycleFit();
    QCOMPARE(screen.fit(), 2);
    QCOMPARE(screen.banner(), u"Görüntü: Uzat"_s);
    QCOMPARE(screen.fitIcon(), u"aspect_ratio"_s);
    screen.cycleFit();
    QCOMPARE(screen.fit(), 0);
    QCOMPARE(screen.banner(), u"Görüntü: Sığdır"_s);
    QTRY_COMPARE(m_h->db().getSetting(Settings::videoFit, -1), 0);
}

// --- track sheet ---------------------------------------------------------------------------------

void TestPlayerScreenState::trackLabels_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("language and title") << u"ger"_s << u"Stereo"_s << 1 << u"Almanca · Stereo"_s
                                        << u"Almanca · Stereo"_s;
    QTest::newRow("neither, second") << QString() << QString() << 2 << u"Ses izi 2"_s << u"Altyazı 2"_s;
    QTest::newRow("title only") << QString() << u"Director"_s << 1 << u"Director"_s << u"Director"_s;
    QTest::newRow("upper case code") << u"DEU"_s << QString() << 1 << u"Almanca"_s << u"Almanca"_s;
    QTest::newRow("unknown code shown as it is") << u"swe"_s << QString() << 3 << u"swe"_s << u"swe"_s;
}

void TestPlayerScreenState::trackLabels()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(int, n);
    QFETCH(QString, audio);
    QFETCH(QString, subtitle);
    MpvTrack track;
    track.language = language;
    track.title = title;
    QCOMPARE(PlayerTracksState::audioLabel(track, n), audio);
    QCOMPARE(PlayerTracksState::subtitleLabel(track, n), subtitle);
}

void TestPlayerScreenState::preferenceKeys_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key"); // empty: none
    QTest::newRow("tur") << u"tur"_s << u"tr"_s;
    QTest::newRow("tr") << u"tr"_s << u"tr"_s;
    QTest::newRow("deu") << u"deu"_s << u"de"_s;
    QTest::newRow("ENG") << u"ENG"_s << u"en"_s;
    QTest::newRow("fra") << u"fra"_s << u"fr"_s;
    QTest::newRow("ara") << u"ara"_s << u"ar"_s;
    QTest::newRow("rus") << u"rus"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestPlayerScreenState::preferenceKeys()
{
    QFETCH(QString, code);
    QFETCH(QString, key);
    QCOMPARE(PlayerTracksState::preferenceKey(code).value_or(QString()), key);
}

void TestPlayerScreenState::speedLabels()
{
    QStringList out;
    for (double rate : PlayerTracksState::speeds())
        out.append(PlayerTracksState::speedLabel(rate));
    QCOMPARE(out, (QStringList{u"0.75x"_s, u"Normal"_s, u"1.25x"_s, u"1.5x"_s, u"2.0x"_s}));
}

void TestPlayerScreenState::movieTracks()
{
    PlayerService &service = m_h->make(quickServiceTimings());
    PlayerTracksState tracks;
    tracks.setService(&service);
    tracks.setEngine(engine());
    tracks.setIsVod(true);
    await(service.playVod(movie(u"m"_s, m_media.movieFile)));
    QTRY_COMPARE_WITH_TIMEOUT(tracks.audioRows().size(), 2, kPlaybackTimeoutMs);
    QCOMPARE(labels(tracks.audioRows()), (QStringList{u"Türkçe"_s, u"İngilizce"_s}));
    // Turkish is preferred by default: it is current and takes the focus.
    QTRY_COMPARE(tracks.selectedAudioRow(), 0);
    QCOMPARE(labels(tracks.subtitleRows()), (QStringList{u"Kapalı"_s, u"Türkçe"_s}));
    QCOMPARE(labels(tracks.speedChips()), (QStringList{u"0.75x"_s, u"Normal"_s, u"1.25x"_s, u"1.5x"_s, u"2.0x"_s}));
    QVERIFY(tracks.speedChips()[1].toMap().value(u"selected"_s).toBool());
    // The rows are kept, not made on each read: a language change makes them again.
    I18n::setLang(u"en"_s);
    QCOMPARE(labels(tracks.subtitleRows()), (QStringList{u"Off"_s, u"Turkish"_s}));
    I18n::setLang(u"tr"_s);
    QCOMPARE(labels(tracks.subtitleRows()), (QStringList{u"Kapalı"_s, u"Türkçe"_s}));

    // English audio stores "en".
    tracks.chooseAudio(trackIdOf(tracks.audioRows(), u"İngilizce"_s));
    QTRY_COMPARE(tracks.selectedAudioRow(), 1);
    QTRY_COMPARE(m_h->db().getSetting(Settings::audioLang, QString()), u"en"_s);
    QCOMPARE(engine()->mpvProperty(u"alang"_s), u"eng,en"_s);

    // "Kapalı" turns subtitles off and stores "off": the next stream starts without them.
    tracks.chooseSubtitle(-1);
    QTRY_VERIFY(tracks.subtitleRows()[0].toMap().value(u"selected"_s).toBool());
    QTRY_COMPARE(m_h->db().getSetting(Settings::subLang, QString()), u"off"_s);
    QCOMPARE(engine()->currentSubtitleTrack(), std::nullopt);
    QCOMPARE(engine()->mpvProperty(u"slang"_s), QString());
    // And back on in Turkish.
    tracks.chooseSubtitle(trackIdOf(tracks.subtitleRows(), u"Türkçe"_s));
    QTRY_COMPARE(m_h->db().getSetting(Settings::subLang, QString()), u"tr"_s);
    QTRY_VERIFY(engine()->currentSubtitleTrack().has_value());

    tracks.chooseSpeed(1.5);
    QTRY_VERIFY(tracks.speedChips()[3].toMap().value(u"selected"_s).toBool());
    QCOMPARE(engine()->rate(), 1.5);
}

void TestPlayerScreenState::episodeTracks()
{
    PlayerService &service = m_h->make(quickServiceTimings());
    PlayerTracksState tracks;
    tracks.setService(&service);
    tracks.setEngine(engine());
    tracks.setIsVod(true);
    await(service.playVod(movie(u"e"_s, m_episodeFile)));
    QTRY_COMPARE_WITH_TIMEOUT(tracks.audioRows().size(), 3, kPlaybackTimeoutMs);
    QCOMPARE(labels(tracks.audioRows()), (QStringList{u"Rusça"_s, u"Almanca · Stereo"_s, u"Ses izi 3"_s}));
    QVERIFY(tracks.subtitleRows().isEmpty()); // "Bu yayında altyazı yok", no "Kapalı"

    // A Russian track is played but not remembered; a German one is.
    tracks.chooseAudio(trackIdOf(tracks.audioRows(), u"Almanca · Stereo"_s));
    QTRY_COMPARE(tracks.selectedAudioRow(), 1);
    tracks.chooseAudio(trackIdOf(tracks.audioRows(), u"Rusça"_s));
    QTRY_COMPARE(tracks.selectedAudioRow(), 0);
    QTest::qWait(100);
    QCOMPARE(m_h->db().getSetting(Settings::audioLang, QString()), u"de"_s);
}

void TestPlayerScreenState::liveTracks()
{
    PlayerService &service = m_h->make(quickServiceTimings());
    PlayerTracksState tracks;
    tracks.setService(&service);
    tracks.setEngine(engine());
    tracks.setIsVod(false);
    await(service.playChannel(live(u"a"_s)));
    waitForPicture();
    QTRY_VERIFY(!engine()->tracks().isEmpty());
    // One audio track: "Bu yayında tek ses izi var"; no subtitles; no speeds on live.
    QVERIFY(tracks.audioRows().isEmpty());
    QVERIFY(tracks.subtitleRows().isEmpty());
    QVERIFY(tracks.speedChips().isEmpty());
}

void TestPlayerScreenState::seekBarDrag()
{
    PlayerService &service = m_h->make(quickServiceTimings());
    PlayerSeekBarState bar;
    bar.setService(&service);
    bar.setEngine(engine());
    QCOMPARE(bar.fraction(), 0.0);
    await(service.playVod(movie(u"m"_s, m_media.movieFile)));
    waitForPicture();
    service.togglePause();
    QTRY_VERIFY(engine()->paused());
    QTRY_VERIFY(engine()->duration() > 29s);
    QCOMPARE(bar.durationText(), u"00:30"_s);

    QSignalSpy interacted(&bar, &PlayerSeekBarState::interacted);
    const auto before = engine()->position();
    bar.beginDrag(0.5);
    bar.moveDrag(0.7);
    QCOMPARE(interacted.size(), 1);
    QVERIFY(bar.dragging());
    QCOMPARE(bar.fraction(), 0.7);
    // The label shows the target; the engine has not moved yet.
    const qint64 target = std::llround(static_cast<double>(engine()->duration().count()) * 0.7);
    QCOMPARE(bar.positionText(), PlayerScreenState::formatTime(target));
    QTest::qWait(200);
    QVERIFY(qAbs((engine()->position() - before).count()) < 200);

    bar.endDrag();
    QVERIFY(!bar.dragging());
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(engine()->position().count() - target) < 400, kPlaybackTimeoutMs);
    QTRY_VERIFY(qAbs(bar.fraction() - 0.7) < 0.02);
}

QTEST_MAIN(TestPlayerScreenState)
#include "tst_player_screen_state.moc"
