// VideoSurface rendering a real libmpv engine into an OpenGL window (run inside Xvfb, Mesa).
#include "player/mpv_engine.h"
#include "player/process_setup.h"
#include "player/video_surface.h"
#include "support/await.h"
#include "support/test_media.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <memory>

namespace {

// The polling macros return as soon as their condition holds, so this long limit costs time only
// when a test fails.
constexpr int kRenderTimeoutMs = 20000;
// Twice as wide as the 4:3 pattern, so every fit mode puts it somewhere else.
constexpr QSize kWindow(640, 240);

// Other takes blended pixels, so a half-drawn or scaled edge matches no expected colour.
enum class Colour { Black, Red, Lime, Blue, Other };

} // namespace

// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace closes before it and reopens after.
Q_DECLARE_METATYPE(Colour)

namespace {

// The limits leave room for video colour conversion and scaling. For example, (200, 60, 30) counts
// as Red, while a dimmer (120, 0, 0) is neither dark nor strong enough and gives Other.
Colour colourAt(const QImage &image, QPoint at)
{
    const QColor c = image.pixelColor(at);
    if (c.red() < 40 && c.green() < 40 && c.blue() < 40)
        return Colour::Black;
    if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
        return Colour::Red;
    if (c.green() > 180 && c.red() < 90 && c.blue() < 90)
        return Colour::Lime;
    if (c.blue() > 180 && c.red() < 90 && c.green() < 90)
        return Colour::Blue;
    return Colour::Other;
}

// Near-white pixels in the band where subtitles sit (the pattern has none of its own).
int whitePixelsInSubtitleBand(const QImage &image)
{
    int count = 0;
    // For a 240-pixel-high grab this covers rows 130 to 219.
    for (int y = image.height() - 110; y < image.height() - 20; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel adds 1 only when its three channels all pass 220. Saturated red, lime or
            // blue has low channels and adds 0.
            count += c.red() > 220 && c.green() > 220 && c.blue() > 220;
        }
    }
    return count;
}

} // namespace

// The slots run in declaration order and share one engine, window and surface. The first test
// shows the window and loads the pattern, the next two need that picture on screen, and the last
// one disposes the engine, so a test that needs video must be placed before it.
class TestVideoSurface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void loadsOnlyOnceTheRenderContextIsReady();
    void placesThePictureByFitMode_data();
    void placesThePictureByFitMode();
    void drawsSubtitlesWhenATrackIsSelected();
    void releasesTheEngineWhenItIsDisposed();

private:
    QImage grab() { return m_window->grabWindow(); }

    QTemporaryDir m_dir;
    QString m_pattern;
    std::unique_ptr<QQuickWindow> m_window;
    VideoSurface *m_surface = nullptr;
    std::unique_ptr<MpvEngine> m_engine;
};

void TestVideoSurface::initTestCase()
{
    // A failed check here leaves the engine and the window null, and cleanupTestCase still runs.
    QVERIFY(m_dir.isValid());
    m_pattern = test_support::generateGeometryPattern(QDir(m_dir.path()));

    MpvEngineConfig config;
    config.audioOutput = QStringLiteral("null");
    m_engine = std::make_unique<MpvEngine>(config);
    QVERIFY(m_engine->needsRenderContext());
    // Looping keeps a picture available however long the later tests poll.
    QVERIFY(m_engine->setMpvProperty(QStringLiteral("loop-file"), QStringLiteral("inf")));

    m_window = std::make_unique<QQuickWindow>();
    // The area the picture leaves free then reads as Black in colourAt.
    m_window->setColor(Qt::black);
    m_window->resize(kWindow);
    m_surface = new VideoSurface(m_window->contentItem());
    // The surface fills the window, so sample points computed from kWindow are also surface
    // coordinates.
    m_surface->setSize(kWindow);
    m_surface->setEngine(m_engine.get());
}

void TestVideoSurface::cleanupTestCase()
{
    // In a full run the last test has already disposed the engine. This call matters when that
    // test was left out or stopped early.
    if (m_engine)
        test_support::await(m_engine->dispose());
    m_window.reset();
}

void TestVideoSurface::loadsOnlyOnceTheRenderContextIsReady()
{
    // Both spies are attached before open(), so an early signal is counted too.
    QSignalSpy errors(m_engine.get(), &MpvEngine::errorOccurred);
    QSignalSpy ready(m_surface, &VideoSurface::renderReadyChanged);
    // Asked before the window exists: the engine must hold the file back.
    m_engine->open(m_pattern);
    QVERIFY(!m_surface->renderReady());

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(m_surface->renderReady(), kRenderTimeoutMs);
    QCOMPARE(ready.size(), 1);
    QVERIFY(m_engine->renderContextReady());
    // The width becomes known once the file is loaded, which proves the held-back open went
    // through.
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->videoWidth(), 320, kRenderTimeoutMs);
    // The message tests for emptiness again because first() must not be called on an empty list.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.first().first().toString()));
}

void TestVideoSurface::placesThePictureByFitMode_data()
{
    QTest::addColumn<VideoSurface::FitMode>("mode");
    QTest::addColumn<Colour>("leftEdge");     // beside where a letter-boxed picture would be
    QTest::addColumn<Colour>("topCentre");    // where the top band lands unless cropped away
    QTest::addColumn<Colour>("bottomCentre"); // the same for the bottom band

    // The 320x240 pattern fits at scale 1 and spans x 160 to 479, so the left sample at x 20 falls
    // on the window's black.
    QTest::newRow("contain") << VideoSurface::FitMode::Contain << Colour::Black << Colour::Lime << Colour::Blue;
    // Scale 2 gives 640x480 with 120 rows cut at top and bottom. Window row 10 then shows pattern
    // row 65, which lies below the lime band.
    QTest::newRow("cover") << VideoSurface::FitMode::Cover << Colour::Red << Colour::Red << Colour::Red;
    QTest::newRow("stretch") << VideoSurface::FitMode::Stretch << Colour::Red << Colour::Lime << Colour::Blue;
}

void TestVideoSurface::placesThePictureByFitMode()
{
    QFETCH(VideoSurface::FitMode, mode);
    QFETCH(Colour, leftEdge);
    QFETCH(Colour, topCentre);
    QFETCH(Colour, bottomCentre);

    // A caption could otherwise cover the bottom sample.
    m_engine->selectSubtitleTrack(std::nullopt);
    m_surface->setFitMode(mode);
    const QPoint left(20, kWindow.height() / 2);
    const QPoint top(kWindow.width() / 2, 10);
    const QPoint bottom(kWindow.width() / 2, kWindow.height() - 10);
    const QPoint centre(kWindow.width() / 2, kWindow.height() / 2);
    // The new mode shows up in a later frame, so this polls. Taking one grab per attempt makes the
    // four colours come from the same frame.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage shot = grab();
            return colourAt(shot, centre) == Colour::Red && colourAt(shot, left) == leftEdge &&
                   colourAt(shot, top) == topCentre && colourAt(shot, bottom) == bottomCentre;
        }(),
        kRenderTimeoutMs);
}

void TestVideoSurface::drawsSubtitlesWhenATrackIsSelected()
{
    m_surface->setFitMode(VideoSurface::FitMode::Stretch);
    m_engine->selectSubtitleTrack(std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(colourAt(grab(), {20, kWindow.height() / 2}) == Colour::Red, kRenderTimeoutMs);
    // With no white pixels as the starting point, those counted later must come from the
    // subtitles.
    QTRY_COMPARE_WITH_TIMEOUT(whitePixelsInSubtitleBand(grab()), 0, kRenderTimeoutMs);

    const auto subtitles = [this] {
        for (const MpvTrack &track : m_engine->tracks()) {
            if (track.type == MpvTrack::Type::Subtitle)
                return std::optional<int>(track.id);
        }
        return std::optional<int>();
    }();
    QVERIFY(subtitles.has_value());
    m_engine->selectSubtitleTrack(subtitles);
    QTRY_VERIFY_WITH_TIMEOUT(whitePixelsInSubtitleBand(grab()) > 50, kRenderTimeoutMs);
    if (const QString shot = qEnvironmentVariable("ZENVIO_SURFACE_SHOT"); !shot.isEmpty())
        grab().save(shot);
}

void TestVideoSurface::releasesTheEngineWhenItIsDisposed()
{
    // A weak pointer watches the core without keeping it alive.
    const std::weak_ptr<mpv_handle> core = m_engine->sharedHandle();
    test_support::await(m_engine->dispose());
    QCOMPARE(m_surface->engine(), nullptr);
    QVERIFY(!m_surface->renderReady());
    // The surface held the core only as long as its render context; it lets go at its next frame.
    QTRY_VERIFY_WITH_TIMEOUT(core.expired(), kRenderTimeoutMs);
    // The centre was red while the pattern played, so black shows that the last video frame is not
    // left standing.
    QTRY_COMPARE_WITH_TIMEOUT(colourAt(grab(), {kWindow.width() / 2, kWindow.height() / 2}), Colour::Black,
                              kRenderTimeoutMs);
}

int main(int argc, char *argv[])
{
    // The surface renders through OpenGL; this must be chosen before any window exists.
    process_setup::beforeApplication();
    QGuiApplication app(argc, argv);
    // mpv refuses to start under a locale with a decimal comma.
    process_setup::useMpvNumericLocale();
    // Declared after the application, so the test and what it still owns are destroyed first.
    TestVideoSurface test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_video_surface.moc"
