// The mini player's logic over a real engine (no video or audio output): where it sits and how
// large it is, dragging it, reopening the full player without a reconnect, and closing it.
#include "l10n/locale_notifier.h"
#include "player/player_service.h"
#include "player/process_setup.h"
#include "providers/app_provider.h"
#include "providers/channel_list_model.h"
#include "screens/player/pip_player_state.h"
#include "screens/player/player_screen_state.h"
#include "support/await.h"
#include "support/media_server.h"
#include "support/player_harness.h"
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

Channel liveChannel(const QString &id, const QUrl &url)
{
    return Channel(id, QStringLiteral("Kanal ") + id, url.toString(), std::nullopt);
}

Channel movieChannel(const QString &id, const QUrl &url)
{
    Channel c(id, QStringLiteral("Film ") + id, url.toString(), std::nullopt);
    c.streamType = StreamType::Movie;
    return c;
}

// A player service with its own store and the shared state over that store.
struct Fixture
{
    Fixture()
        : locale(harness.db())
        , state(AppState::Dependencies{&harness.db(),
                                       &locale,
                                       [](Playlist) -> QCoro::Task<QList<Channel>> { co_return QList<Channel>{}; },
                                       {},
                                       {}})
    {
        pip.setServices(&state, &harness.make());
    }

    PlayerService &player() { return harness.player(); }

    PlayerHarness harness;
    LocaleNotifier locale;
    AppState state;
    PipPlayerState pip;
};

} // namespace

class TestMiniPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sizeAndDefaultPosition_data();
    void sizeAndDefaultPosition();
    void dragStaysInsideTheWindow_data();
    void dragStaysInsideTheWindow();
    void placedWindowFollowsAShrinkingWindow();
    void shownOnlyWithAChannelAndTheModeOn();
    void openFullKeepsTheRunningStream();
    void openFullWithoutAChannelAsksForNothing();
    void closeStopsPlaybackThenRaisesTheHistoryVersion_data();
    void closeStopsPlaybackThenRaisesTheHistoryVersion();

private:
    MediaServer &startServer()
    {
        m_server = std::make_unique<MediaServer>(QDir(m_dir.path()));
        m_server->setLiveBytesPerSecond(m_media.liveBytesPerSecond);
        m_server->setLiveHeadStart(7s);
        m_server->start();
        return *m_server;
    }
    QString livePath() const { return QStringLiteral("/live/") + m_media.liveFile; }
    QString moviePath() const { return QStringLiteral("/files/") + m_media.movieFile; }

    QTemporaryDir m_dir;
    test_support::TestMedia m_media;
    std::unique_ptr<MediaServer> m_server;
    std::unique_ptr<Fixture> m_f;
};

void TestMiniPlayer::initTestCase()
{
    process_setup::useMpvNumericLocale();
    QVERIFY(m_dir.isValid());
    m_media = test_support::generateTestMedia(QDir(m_dir.path()));
}

void TestMiniPlayer::init()
{
    m_f = std::make_unique<Fixture>();
}

void TestMiniPlayer::cleanup()
{
    m_f.reset();
    m_server.reset();
}

void TestMiniPlayer::sizeAndDefaultPosition_data()
{
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("1280 wide") << QSizeF(1280, 800) << QRectF(860, 551, 400, 225);
    QTest::newRow("1200 wide") << QSizeF(1200, 800) << QRectF(780, 551, 400, 225);
    QTest::newRow("1199 wide") << QSizeF(1199, 800) << QRectF(859, 596, 320, 180);
    QTest::newRow("720 wide") << QSizeF(720, 600) << QRectF(380, 396, 320, 180);
    // Narrow windows keep the bottom bar free.
    QTest::newRow("719 wide") << QSizeF(719, 600) << QRectF(479, 380.25, 220, 123.75);
    QTest::newRow("700 wide") << QSizeF(700, 600) << QRectF(460, 380.25, 220, 123.75);
}

void TestMiniPlayer::sizeAndDefaultPosition()
{
    QFETCH(QSizeF, window);
    QFETCH(QRectF, expected);
    PipPlayerState &pip = m_f->pip;
    pip.setAreaWidth(window.width());
    pip.setAreaHeight(window.height());
    QCOMPARE(QRectF(pip.windowX(), pip.windowY(), pip.windowWidth(), pip.windowHeight()), expected);
    QVERIFY(!pip.moved());
}

void TestMiniPlayer::dragStaysInsideTheWindow_data()
{
    QTest::addColumn<QList<QPointF>>("moves");
    QTest::addColumn<QPointF>("expected");
    // 1280 x 800: the window starts at (860, 551) and may go from (0, 0) to (880, 575).
    QTest::newRow("a small move") << QList<QPointF>{{-100, -50}} << QPointF(760, 501);
    QTest::newRow("past the right and bottom edges") << QList<QPointF>{{300, 300}} << QPointF(880, 575);
    QTest::newRow("past the left and top edges") << QList<QPointF>{{-2000, -2000}} << QPointF(0, 0);
    // Once at an edge, moving back starts from the edge, not from where the pointer went.
    QTest::newRow("back from beyond an edge") << QList<QPointF>{{-2000, 0}, {50, 0}} << QPointF(50, 551);
    QTest::newRow("many small moves") << QList<QPointF>{{-10, -10}, {-10, -10}, {-10, -10}} << QPointF(830, 521);
}

void TestMiniPlayer::dragStaysInsideTheWindow()
{
    QFETCH(QList<QPointF>, moves);
    QFETCH(QPointF, expected);
    PipPlayerState &pip = m_f->pip;
    pip.setAreaWidth(1280);
    pip.setAreaHeight(800);
    QSignalSpy dragging(&pip, &PipPlayerState::draggingChanged);
    pip.startDrag();
    QVERIFY(pip.dragging());
    for (const QPointF &move : moves)
        pip.dragBy(move.x(), move.y());
    pip.endDrag();
    QVERIFY(!pip.dragging());
    QCOMPARE(dragging.count(), 2);
    QCOMPARE(QPointF(pip.windowX(), pip.windowY()), expected);
    QVERIFY(pip.moved());
}

void TestMiniPlayer::placedWindowFollowsAShrinkingWindow()
{
    PipPlayerState &pip = m_f->pip;
    pip.setAreaWidth(1280);
    pip.setAreaHeight(800);
    pip.dragBy(1000, 1000); // to the bottom-right corner: (880, 575)
    pip.setAreaWidth(700);
    pip.setAreaHeight(500);
    // Smaller, and still inside the window rather than off screen.
    QCOMPARE(QRectF(pip.windowX(), pip.windowY(), pip.windowWidth(), pip.windowHeight()),
             QRectF(480, 376.25, 220, 123.75));
    pip.setAreaWidth(1280);
    pip.setAreaHeight(800);
    QCOMPARE(QPointF(pip.windowX(), pip.windowY()), QPointF(880, 575));
}

void TestMiniPlayer::shownOnlyWithAChannelAndTheModeOn()
{
    PipPlayerState &pip = m_f->pip;
    AppState &state = m_f->state;
    QSignalSpy shown(&pip, &PipPlayerState::shownChanged);
    state.setPipMode(true);
    QVERIFY(!pip.shown());
    state.setNowPlaying(liveChannel(QStringLiteral("c1"), QUrl(QStringLiteral("http://127.0.0.1:9/live/a.ts"))));
    QVERIFY(pip.shown());
    QCOMPARE(pip.title(), QStringLiteral("Kanal c1"));
    state.setPipMode(false);
    QVERIFY(!pip.shown());
    QCOMPARE(shown.count(), 3);
}

void TestMiniPlayer::openFullKeepsTheRunningStream()
{
    MediaServer &server = startServer();
    PlayerService &player = m_f->player();
    AppState &state = m_f->state;
    const Channel c1 = liveChannel(QStringLiteral("c1"), server.url(livePath()));
    const Channel c2 = liveChannel(QStringLiteral("c2"), server.url(QStringLiteral("/live/other.ts")));
    await(player.playChannel(c1));
    QTRY_VERIFY_WITH_TIMEOUT(player.mainPlayer()->videoWidth() > 0 && !player.mainPlayer()->buffering(),
                             kPlaybackTimeoutMs);
    // What the player screen leaves behind when it hands over to the mini player.
    player.setHandOver(QList<Channel>{c2, c1}, std::nullopt, false);
    state.setNowPlaying(c1);
    state.setPipMode(true);

    QSignalSpy requests(&m_f->pip, &PipPlayerState::openFullRequested);
    const auto before = player.mainPlayer()->position();
    m_f->pip.openFull();
    QCOMPARE(requests.count(), 1);
    const QList<QVariant> args = requests.first();
    QCOMPARE(args.at(0).toMap().value(QStringLiteral("id")).toString(), c1.id);
    QCOMPARE(args.at(0).toMap().value(QStringLiteral("streamUrl")).toString(), c1.streamUrl);
    QCOMPARE(args.at(1).toBool(), false);
    // The zap list goes over as it is: a model over the service's own list, no channel
    // converted on the way (lists of tens of thousands froze the window).
    const auto *zap = qobject_cast<const ChannelListModel *>(args.at(2).value<QObject *>());
    QVERIFY(zap);
    QCOMPARE(zap->ids(), (QStringList{c2.id, c1.id}));
    QCOMPARE(zap->base()->constData(), player.miniZapList()->constData());
    // No queue: none is handed over, not an empty one.
    QVERIFY(!args.at(3).value<QObject *>());
    // The player screen takes the list back without copying it either.
    PlayerScreenState screen;
    screen.setService(&player);
    QVERIFY(screen.setProperty("zapList", args.at(2)));
    QCOMPARE(screen.zapModel()->ids(), (QStringList{c2.id, c1.id}));
    QCOMPARE(screen.zapModel()->base()->constData(), player.miniZapList()->constData());

    // The stream plays on without a reconnect, and the service still reports it as current,
    // which is what keeps the full player from opening it again.
    QTRY_VERIFY_WITH_TIMEOUT(player.mainPlayer()->position() > before + 1s, kPlaybackTimeoutMs);
    QVERIFY(player.mainPlayer()->playing());
    QCOMPARE(server.requestCount(livePath()), 1);
    QVERIFY(player.isCurrent(c1));
    QCOMPARE(player.currentUrl(), std::optional<QString>(c1.streamUrl));
    // Turning the mode off is the full player's part, once it has taken over.
    QVERIFY(state.pipMode());
}

void TestMiniPlayer::openFullWithoutAChannelAsksForNothing()
{
    m_f->state.setPipMode(true);
    QSignalSpy requests(&m_f->pip, &PipPlayerState::openFullRequested);
    m_f->pip.openFull();
    QCOMPARE(requests.count(), 0);
}

void TestMiniPlayer::closeStopsPlaybackThenRaisesTheHistoryVersion_data()
{
    QTest::addColumn<bool>("movie");
    QTest::newRow("live") << false;
    QTest::newRow("movie") << true;
}

void TestMiniPlayer::closeStopsPlaybackThenRaisesTheHistoryVersion()
{
    QFETCH(bool, movie);
    MediaServer &server = startServer();
    PlayerService &player = m_f->player();
    AppState &state = m_f->state;
    MpvEngine *engine = player.mainPlayer();
    const Channel channel = movie ? movieChannel(QStringLiteral("m1"), server.url(moviePath()))
                                  : liveChannel(QStringLiteral("c1"), server.url(livePath()));
    if (movie) {
        engine->setRate(4.0);
        await(player.playVod(channel));
        // Past the 10 s below which nothing is worth saving.
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 12s, kPlaybackTimeoutMs);
    } else {
        await(player.playChannel(channel));
        QTRY_VERIFY_WITH_TIMEOUT(engine->playing() && engine->videoWidth() > 0, kPlaybackTimeoutMs);
    }
    state.setNowPlaying(channel);
    state.setPipMode(true);
    const int version = state.historyVersion();

    // The history lists reload only after the stop has written the position.
    std::optional<std::optional<qint64>> savedWhenRaised;
    connect(&state, &AppState::historyVersionProviderChanged, this, [&] {
        const auto entry = m_f->harness.db().watchEntry(channel.id);
        savedWhenRaised = entry ? entry->pos : std::nullopt;
    });
    await(PipPlayerState::closeMiniPlayer(&state, &player));

    QVERIFY(!state.pipMode());
    QVERIFY(!state.nowPlaying());
    QVERIFY(!m_f->pip.shown());
    QCOMPARE(state.historyVersion(), version + 1);
    QVERIFY(!player.currentUrl());
    QVERIFY(!player.isCurrent(channel));
    QTRY_VERIFY_WITH_TIMEOUT(!engine->playing(), kPlaybackTimeoutMs);
    QVERIFY(savedWhenRaised.has_value());
    if (movie)
        QVERIFY(savedWhenRaised->has_value() && **savedWhenRaised >= 12);
    else
        QCOMPARE(*savedWhenRaised, std::nullopt);
}

QTEST_GUILESS_MAIN(TestMiniPlayer)

#include "tst_mini_player.moc"
