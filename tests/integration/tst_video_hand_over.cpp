// Handing the main engine's picture from one video surface to another, as leaving the player for
// the mini player (and back) does: a real engine, a live stream from a local server and two real
// surfaces in one window (run inside Xvfb, Mesa).
#include "player/player_service.h"
#include "player/process_setup.h"
#include "player/video_surface.h"
#include "support/await.h"
#include "support/media_server.h"
#include "support/player_harness.h"
#include "support/test_media.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using test_support::await;
using test_support::MediaServer;
using test_support::PlayerHarness;

namespace {

constexpr int kTimeoutMs = 20000;
constexpr QSize kWindow(640, 240);
// "Within a frame or two" of the switch; a grab renders one frame.
constexpr int kMaxFramesToPicture = 3;
constexpr qint64 kMaxMsToPicture = 500;

// Share of pixels in `area` that are not near black.
double litShare(const QImage &image, const QRect &area)
{
    int lit = 0;
    int total = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4) {
        for (int x = area.left(); x <= area.right(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            lit += c.red() > 40 || c.green() > 40 || c.blue() > 40;
            ++total;
        }
    }
    return total ? double(lit) / total : 0.0;
}

bool showsPicture(const QImage &image, const QRect &area)
{
    return litShare(image, area) > 0.5;
}

} // namespace

class TestVideoHandOver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void handOverKeepsTheStreamAndThePicture();

private:
    VideoSurface *addSurface(const QRect &area)
    {
        auto *surface = new VideoSurface(m_window->contentItem());
        surface->setPosition(area.topLeft());
        surface->setSize(area.size());
        surface->setEngine(m_player->mainPlayer());
        return surface;
    }

    // Takes the picture away from `from` and gives it to a new surface over `to`, the way one
    // screen goes and the other comes in the same turn of the event loop; then counts the frames
    // until the new surface shows the picture.
    VideoSurface *switchSurface(VideoSurface *from, const QRect &to)
    {
        const QImage before = m_window->grabWindow();
        if (!showsPicture(before, m_left) && !showsPicture(before, m_right)) {
            qWarning("no picture before the switch");
            return nullptr;
        }
        QElapsedTimer clock;
        clock.start();
        delete from;
        VideoSurface *next = addSurface(to);
        int frames = 0;
        QImage shot;
        do {
            QCoreApplication::processEvents();
            shot = m_window->grabWindow();
            ++frames;
        } while (!showsPicture(shot, to) && clock.elapsed() < kTimeoutMs);
        const qint64 elapsed = clock.elapsed();
        qInfo("picture on the new surface after %d frame(s), %lld ms", frames, static_cast<long long>(elapsed));
        m_lastFrames = frames;
        m_lastMs = elapsed;
        m_lastShot = shot;
        return next;
    }

    QTemporaryDir m_dir;
    test_support::TestMedia m_media;
    std::unique_ptr<MediaServer> m_server;
    std::unique_ptr<PlayerHarness> m_harness;
    std::unique_ptr<PlayerService> m_player;
    std::unique_ptr<QQuickWindow> m_window;
    QRect m_left{0, 0, kWindow.width() / 2, kWindow.height()};
    QRect m_right{kWindow.width() / 2, 0, kWindow.width() / 2, kWindow.height()};
    int m_lastFrames = 0;
    qint64 m_lastMs = 0;
    QImage m_lastShot;
};

void TestVideoHandOver::initTestCase()
{
    process_setup::useMpvNumericLocale();
    QVERIFY(m_dir.isValid());
    m_media = test_support::generateTestMedia(QDir(m_dir.path()));
    m_server = std::make_unique<MediaServer>(QDir(m_dir.path()));
    m_server->setLiveBytesPerSecond(m_media.liveBytesPerSecond);
    m_server->setLiveHeadStart(3s);
    QVERIFY(m_server->start());

    m_harness = std::make_unique<PlayerHarness>();
    PlayerService::Options options;
    options.store = &m_harness->db();
    options.panel = &m_harness->panel();
    options.vpn = &m_harness->vpn();
    options.mainConfig = PlayerService::mainEngineConfig();
    options.mainConfig.audioOutput = QStringLiteral("null");
    options.slotConfig = test_support::headless(PlayerService::slotEngineConfig());
    // A lost picture is reopened quickly, so that a reconnect shows up within the test.
    options.timings.liveErrorWait = 300ms;
    options.timings.retryStep = 100ms;
    options.wakeLock = false;
    m_player = std::make_unique<PlayerService>(options);
    m_player->initialize();
    QVERIFY(m_player->mainPlayer()->needsRenderContext());

    m_window = std::make_unique<QQuickWindow>();
    m_window->setColor(Qt::black);
    m_window->resize(kWindow);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestVideoHandOver::cleanupTestCase()
{
    if (m_player)
        await(m_player->stop());
    m_window.reset();
    m_player.reset();
    m_harness.reset();
}

void TestVideoHandOver::handOverKeepsTheStreamAndThePicture()
{
    const QString path = QStringLiteral("/live/") + m_media.liveFile;
    MpvEngine *engine = m_player->mainPlayer();
    VideoSurface *surface = addSurface(m_left);
    await(m_player->playChannel(
        Channel(QStringLiteral("1"), QStringLiteral("Kanal 1"), m_server->url(path).toString(), std::nullopt)));
    QTRY_VERIFY_WITH_TIMEOUT(engine->videoWidth() == 320 && !engine->buffering(), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(m_window->grabWindow(), m_left), kTimeoutMs);

    // Player → mini player, then mini player → player.
    const QList<QRect> targets = {m_right, m_left};
    for (const QRect &target : targets) {
        const auto switchedAt = engine->position();
        surface = switchSurface(surface, target);
        QVERIFY(surface);
        QVERIFY2(showsPicture(m_lastShot, target), "no picture on the new surface");
        QVERIFY2(m_lastFrames <= kMaxFramesToPicture, qPrintable(QStringLiteral("%1 frames").arg(m_lastFrames)));
        QVERIFY2(m_lastMs <= kMaxMsToPicture, qPrintable(QStringLiteral("%1 ms").arg(m_lastMs)));

        // The picture moves on (the pattern's counter) on the new surface...
        const QImage first = m_window->grabWindow().copy(target);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->grabWindow().copy(target) != first, kTimeoutMs);
        // ...and keeps playing for longer than a lost picture takes to be reopened.
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > switchedAt + 2s, kTimeoutMs);
        QVERIFY(showsPicture(m_window->grabWindow(), target));
        QCOMPARE(m_player->retryCount(), 0);
        QVERIFY(!m_player->recovering());
        QCOMPARE(m_server->requestCount(path), 1);
    }

    // With no surface left the context waits for the next one; once the engine stops for good
    // it is freed in the window, and the core goes with it.
    delete surface;
    const std::weak_ptr<mpv_handle> core = engine->sharedHandle();
    await(engine->dispose());
    QTRY_VERIFY_WITH_TIMEOUT(core.expired(), kTimeoutMs);
}

QTEST_MAIN(TestVideoHandOver)
#include "tst_video_hand_over.moc"
