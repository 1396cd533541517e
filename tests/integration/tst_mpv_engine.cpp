// MpvEngine against real libmpv (no video or audio output) playing media served on 127.0.0.1.
#include "player/mpv_engine.h"
#include "player/process_setup.h"
#include "support/await.h"
#include "support/media_server.h"
#include "support/test_media.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <memory>

using namespace std::chrono_literals;
using test_support::MediaServer;

// Lets QtTest carry the optional start time as a column in opensAtStartPosition_data() and QFETCH
// read it back.
Q_DECLARE_METATYPE(std::optional<std::chrono::milliseconds>)

namespace {

// An upper limit, not a delay: the QTRY macros go on as soon as their condition holds, so only a
// failing wait takes the full 20 seconds.
constexpr int kPlaybackTimeoutMs = 20000;

// mpv's null outputs discard picture and sound but still play the file, so position, tracks and
// video size behave as usual on a machine without a screen or sound card.
MpvEngineConfig headlessConfig()
{
    MpvEngineConfig config;
    config.videoOutput = QStringLiteral("null");
    config.audioOutput = QStringLiteral("null");
    // 8 * 1024 * 1024 = 8388608, the figure createsEnginesWithTheirOptions() expects to read back;
    // change both together.
    config.demuxerMaxBytes = 8LL * 1024 * 1024;
    return config;
}

// Keeps the engine's order, so index 0 is the first track of that type. The tests rely on this
// when they tell the audio tracks apart by index.
QList<MpvTrack> tracksOfType(const QList<MpvTrack> &tracks, MpvTrack::Type type)
{
    QList<MpvTrack> result;
    for (const MpvTrack &track : tracks) {
        if (track.type == type)
            result.append(track);
    }
    return result;
}

} // namespace

// The media files are made once for the whole run, while each test and each data row gets a new
// server and a new engine. Request counts, recorded errors and player options therefore never
// carry over.
class TestMpvEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createsEnginesWithTheirOptions();
    void liveStreamShowsPictureAndAdvances();
    void opensAtStartPosition_data();
    void opensAtStartPosition();
    void listsTracksWithLanguages();
    void selectsTracksAndRate();
    void pausesResumesAndStops();
    void reportsCompletionWithoutError();
    void reportsFailedOpens_data();
    void reportsFailedOpens();
    void reportsServerDyingMidStream();
    void holdsLoadUntilRenderContextReady();
    void disposeReleasesTheCore();

private:
    // Tests that count requests rebuild the same "/live/" or "/files/" path, so a changed prefix
    // must be changed there too.
    QString liveUrl() const { return m_server->url(QStringLiteral("/live/") + m_media.liveFile).toString(); }
    QString movieUrl() const { return m_server->url(QStringLiteral("/files/") + m_media.movieFile).toString(); }

    // Holds the generated media that every server reads from, so it has to outlive them all.
    QTemporaryDir m_dir;
    test_support::TestMedia m_media;
    std::unique_ptr<MediaServer> m_server;
    std::unique_ptr<MpvEngine> m_engine;
};

void TestMpvEngine::initTestCase()
{
    // mpv refuses to start under a locale with a decimal comma.
    process_setup::useMpvNumericLocale();
    // A failed check in initTestCase() makes QtTest skip all the tests, so a missing directory is
    // reported once here rather than as a string of playback timeouts.
    QVERIFY(m_dir.isValid());
    m_media = test_support::generateTestMedia(QDir(m_dir.path()));
    // init() passes this rate to each server to pace the live stream, so a zero has to stop the
    // run here.
    QVERIFY(m_media.liveBytesPerSecond > 0);
}

void TestMpvEngine::init()
{
    // The server comes first because the tests ask it for their addresses, and a failed start
    // leaves init() before an engine is made.
    m_server = std::make_unique<MediaServer>(QDir(m_dir.path()));
    m_server->setLiveBytesPerSecond(m_media.liveBytesPerSecond);
    QVERIFY(m_server->start());
    m_engine = std::make_unique<MpvEngine>(headlessConfig());
}

void TestMpvEngine::cleanup()
{
    // The engine is null if init() stopped at the server. After disposeReleasesTheCore() it is
    // already disposed, so dispose() has to put up with a second call.
    if (m_engine)
        test_support::await(m_engine->dispose());
    // The engine goes before the server, so it is never left playing from a connection that closes
    // under it.
    m_engine.reset();
    m_server.reset();
}

// Reads the options back from mpv itself rather than from the config, which shows what the core
// really accepted.
void TestMpvEngine::createsEnginesWithTheirOptions()
{
    // mpv parses these itself; a malformed list would come back different or not at all.
    const auto lavf = m_engine->mpvProperty(QStringLiteral("stream-lavf-o"));
    QVERIFY(lavf.has_value());
    // The protocols are joined with commas, which mpv also uses between key=value pairs, so the
    // comparison shows that the whole list stayed under one key.
    QCOMPARE(*lavf, QStringLiteral("protocol_whitelist=%1").arg(MpvEngine::protocolWhitelist().join(QLatin1Char(','))));
    QCOMPARE(m_engine->mpvProperty(QStringLiteral("ytdl")), QStringLiteral("no"));
    QCOMPARE(m_engine->mpvProperty(QStringLiteral("hwdec")), QStringLiteral("no"));
    QCOMPARE(m_engine->mpvProperty(QStringLiteral("demuxer-max-bytes")), QStringLiteral("8388608"));

    QVERIFY(m_engine->setMpvProperty(QStringLiteral("alang"), QStringLiteral("ger,deu,de")));
    QCOMPARE(m_engine->mpvProperty(QStringLiteral("alang")), QStringLiteral("ger,deu,de"));
    // An unknown name has to be reported as false instead of being swallowed.
    QVERIFY(!m_engine->setMpvProperty(QStringLiteral("no-such-property"), QStringLiteral("1")));
}

void TestMpvEngine::liveStreamShowsPictureAndAdvances()
{
    QSignalSpy errors(m_engine.get(), &MpvEngine::errorOccurred);
    QSignalSpy playing(m_engine.get(), &MpvEngine::playingChanged);
    m_engine->open(liveUrl());
    // Checked straight after open(), with no event loop turn between, so buffering has to be set
    // by the call itself and not by a later mpv event.
    QVERIFY(m_engine->buffering());

    QTRY_VERIFY_WITH_TIMEOUT(m_engine->videoWidth() > 0, kPlaybackTimeoutMs);
    QCOMPARE(m_engine->videoWidth(), 320);
    QVERIFY(m_engine->playing());
    QVERIFY(!playing.isEmpty());
    // Only the last signal counts, since the state may change more than once while the stream
    // starts.
    QCOMPARE(playing.last().first().toBool(), true);
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->buffering(), kPlaybackTimeoutMs);

    // Progress is measured from whatever position the stream has now, so nothing depends on a live
    // stream's clock starting at zero.
    const auto start = m_engine->position();
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->position() > start + 1s, kPlaybackTimeoutMs);
    // One request in all: reaching a picture and playing on for a second must not involve a
    // reconnect.
    QCOMPARE(m_server->requestCount(QStringLiteral("/live/") + m_media.liveFile), 1);
    // first() needs a non-empty list, so the message falls back to an empty string when no error
    // arrived.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.first().first().toString()));
}

void TestMpvEngine::opensAtStartPosition_data()
{
    QTest::addColumn<std::optional<std::chrono::milliseconds>>("start");
    QTest::addColumn<qint64>("lowestMs");
    QTest::addColumn<qint64>("highestMs");

    QTest::newRow("from the beginning") << std::optional<std::chrono::milliseconds>() << qint64(0) << qint64(1500);
    // Allows 500 ms before the requested point and 2000 ms after it: 11000 ms gives 10500 to
    // 13000. The next row has the same margins, 20500 ms giving 20000 to 22500.
    QTest::newRow("resumed at 11 s") << std::optional<std::chrono::milliseconds>(11s) << qint64(10500) << qint64(13000);
    QTest::newRow("fraction of a second")
        << std::optional<std::chrono::milliseconds>(20500ms) << qint64(20000) << qint64(22500);
}

void TestMpvEngine::opensAtStartPosition()
{
    QFETCH(std::optional<std::chrono::milliseconds>, start);
    QFETCH(qint64, lowestMs);
    QFETCH(qint64, highestMs);

    // Paused before opening, so the position stays near the start point however long the waits
    // below take. Playing on would carry later reports out of the range.
    m_engine->pause();
    // The spy is set up before open() so that it also catches the first report; a resume that
    // briefly showed zero would be caught by the loop below.
    QSignalSpy positions(m_engine.get(), &MpvEngine::positionChanged);
    m_engine->open(movieUrl(), start);
    // Even when paused, mpv decodes a first frame, so the width still becomes known.
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->videoWidth() > 0 && !m_engine->buffering(), kPlaybackTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), kPlaybackTimeoutMs);
    // Every position reported for this file, the first one included, lies at the start point.
    for (const auto &emitted : std::as_const(positions)) {
        const auto position = emitted.first().value<std::chrono::milliseconds>();
        QVERIFY2(position.count() >= lowestMs && position.count() <= highestMs,
                 qPrintable(QString::number(position.count())));
    }
    // The container's length, give or take the audio encoder's padding.
    const auto offBy = m_engine->duration() - std::chrono::milliseconds(m_media.duration);
    QVERIFY2(offBy > -500ms && offBy < 500ms, qPrintable(QString::number(m_engine->duration().count())));
}

void TestMpvEngine::listsTracksWithLanguages()
{
    QSignalSpy tracksChanged(m_engine.get(), &MpvEngine::tracksChanged);
    m_engine->open(movieUrl());
    // Tracks become known only some time after open(), so the test waits for both audio tracks
    // before it indexes the list.
    QTRY_VERIFY_WITH_TIMEOUT(tracksOfType(m_engine->tracks(), MpvTrack::Type::Audio).size() == 2, kPlaybackTimeoutMs);

    const auto audio = tracksOfType(m_engine->tracks(), MpvTrack::Type::Audio);
    QCOMPARE(audio[0].language, QStringLiteral("tur"));
    QCOMPARE(audio[1].language, QStringLiteral("eng"));
    QVERIFY(audio[0].id != audio[1].id);
    const auto subtitles = tracksOfType(m_engine->tracks(), MpvTrack::Type::Subtitle);
    QCOMPARE(subtitles.size(), 1);
    QCOMPARE(subtitles[0].language, QStringLiteral("tur"));
    QCOMPARE(tracksOfType(m_engine->tracks(), MpvTrack::Type::Video).size(), 1);
    QVERIFY(!tracksChanged.isEmpty());
    // The list sent with the last signal has to match the getter, so a listener may use either
    // one.
    QCOMPARE(tracksChanged.last().first().value<QList<MpvTrack>>(), m_engine->tracks());
}

void TestMpvEngine::selectsTracksAndRate()
{
    // Preferred languages decide the initial choice.
    QVERIFY(m_engine->setMpvProperty(QStringLiteral("alang"), QStringLiteral("eng,en")));
    // Both language lists are set before open() because mpv makes its automatic choice while it
    // loads the file.
    QVERIFY(m_engine->setMpvProperty(QStringLiteral("slang"), QStringLiteral("tur,tr")));
    m_engine->open(movieUrl());
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->currentAudioTrack().has_value(), kPlaybackTimeoutMs);
    const auto audio = tracksOfType(m_engine->tracks(), MpvTrack::Type::Audio);
    QCOMPARE(audio.size(), 2);
    // English is the second audio track, so this match comes from the preference and not from
    // simply taking the first.
    QCOMPARE(m_engine->currentAudioTrack(), audio[1].id);
    const auto subtitles = tracksOfType(m_engine->tracks(), MpvTrack::Type::Subtitle);
    QCOMPARE(subtitles.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->currentSubtitleTrack(), subtitles[0].id, kPlaybackTimeoutMs);

    // Created after the automatic choice has settled, so what it records belongs to the manual
    // selection.
    QSignalSpy audioChanged(m_engine.get(), &MpvEngine::currentAudioTrackChanged);
    m_engine->selectAudioTrack(audio[0].id);
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->currentAudioTrack(), audio[0].id, kPlaybackTimeoutMs);
    QCOMPARE(audioChanged.last().first().value<std::optional<int>>(), audio[0].id);
    // The selected flag sits in the track list, which may be refreshed later than the current
    // track id. The list is therefore fetched again on each try.
    QTRY_VERIFY_WITH_TIMEOUT(tracksOfType(m_engine->tracks(), MpvTrack::Type::Audio)[0].selected, kPlaybackTimeoutMs);

    // An empty optional turns subtitles off. The test waits for that to take effect before
    // choosing the track again, so the second wait cannot pass on the old value.
    m_engine->selectSubtitleTrack(std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->currentSubtitleTrack(), std::nullopt, kPlaybackTimeoutMs);
    m_engine->selectSubtitleTrack(subtitles[0].id);
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->currentSubtitleTrack(), subtitles[0].id, kPlaybackTimeoutMs);

    QSignalSpy rates(m_engine.get(), &MpvEngine::rateChanged);
    m_engine->setRate(1.5);
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->rate(), 1.5, kPlaybackTimeoutMs);
    QCOMPARE(rates.last().first().toDouble(), 1.5);
    m_engine->setRate(1.0);
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->rate(), 1.0, kPlaybackTimeoutMs);
}

// Pausing and resuming are waited for, while stop() has to show in playing() at once.
void TestMpvEngine::pausesResumesAndStops()
{
    m_engine->open(movieUrl());
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->videoWidth() > 0, kPlaybackTimeoutMs);
    QVERIFY(m_engine->playing());

    QSignalSpy playing(m_engine.get(), &MpvEngine::playingChanged);
    m_engine->pause();
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->paused(), kPlaybackTimeoutMs);
    QVERIFY(!m_engine->playing());
    QCOMPARE(playing.last().first().toBool(), false);

    m_engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->playing(), kPlaybackTimeoutMs);
    // Taken after playback has resumed, so any later position proves that the clock is moving
    // again.
    const auto resumedAt = m_engine->position();
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->position() > resumedAt, kPlaybackTimeoutMs);

    m_engine->stop();
    QVERIFY(!m_engine->playing());
    // The width drops to zero only once mpv has unloaded the file, which happens after stop() has
    // returned.
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->videoWidth(), 0, kPlaybackTimeoutMs);
    // Stopping by hand must not look like reaching the end of the file.
    QCOMPARE(m_engine->completed(), false);
}

void TestMpvEngine::reportsCompletionWithoutError()
{
    QSignalSpy errors(m_engine.get(), &MpvEngine::errorOccurred);
    QSignalSpy completed(m_engine.get(), &MpvEngine::completedChanged);
    m_engine->setRate(4.0);
    // Starting at 26 s and at four times the speed leaves only the tail of the movie to play,
    // which keeps the test short while still reaching a natural end.
    m_engine->open(movieUrl(), 26s);
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->completed(), kPlaybackTimeoutMs);
    QCOMPARE(completed.last().first().toBool(), true);
    QVERIFY(!m_engine->playing());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.first().first().toString()));

    // Opening again clears it.
    m_engine->open(movieUrl());
    QVERIFY(!m_engine->completed());
}

void TestMpvEngine::reportsFailedOpens_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("serverDown");

    QTest::newRow("404 on a file") << QStringLiteral("/files/missing.mp4") << false;
    QTest::newRow("404 on a live path") << QStringLiteral("/live/missing.ts") << false;
    // The path does not matter here, since the connection fails before anything can be asked for.
    QTest::newRow("nobody listening") << QStringLiteral("/live/live.ts") << true;
}

void TestMpvEngine::reportsFailedOpens()
{
    QFETCH(QString, path);
    QFETCH(bool, serverDown);

    // The address is taken while the server is still running, because the next step may shut it
    // down.
    const QString url = m_server->url(path).toString();
    if (serverDown)
        m_server->die();
    QSignalSpy errors(m_engine.get(), &MpvEngine::errorOccurred);
    QSignalSpy completed(m_engine.get(), &MpvEngine::completedChanged);
    m_engine->open(url);
    // The error and the end of buffering are waited for separately, so the test does not depend on
    // which comes first. An open that failed must not leave the player buffering.
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), kPlaybackTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->buffering(), kPlaybackTimeoutMs);
    QCOMPARE(m_engine->videoWidth(), 0);
    QVERIFY(!m_engine->playing());
    // A failed open also ends the file for mpv, but it must not be reported as having been played
    // to the end.
    QVERIFY(!m_engine->completed());
    // Stream paths carry account credentials: only the origin may reach what users are shown.
    for (const auto &error : std::as_const(errors))
        QVERIFY2(!error.first().toString().contains(path), qPrintable(error.first().toString()));
}

void TestMpvEngine::reportsServerDyingMidStream()
{
    QSignalSpy errors(m_engine.get(), &MpvEngine::errorOccurred);
    m_engine->open(liveUrl());
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->videoWidth() > 0 && !m_engine->buffering(), kPlaybackTimeoutMs);
    // Nothing may have gone wrong up to this point, so the error awaited below can be put down to
    // the server's death.
    QVERIFY(errors.isEmpty());

    m_server->die();
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), kPlaybackTimeoutMs);
}

void TestMpvEngine::holdsLoadUntilRenderContextReady()
{
    MpvEngineConfig config = headlessConfig();
    // With this output mpv draws through a render context supplied by the application, so the
    // engine has to wait for one before it loads anything.
    config.videoOutput = QStringLiteral("libmpv");
    MpvEngine engine(config);
    QVERIFY(engine.needsRenderContext());
    QVERIFY(!m_engine->needsRenderContext());

    // Both engines open this same path, and the server's count for it shows which of them has sent
    // a request.
    const QString path = QStringLiteral("/files/") + m_media.movieFile;
    engine.open(m_server->url(path).toString());
    QVERIFY(engine.buffering());
    // A request would be on the wire long before the headless engine shows a picture.
    m_engine->open(movieUrl());
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->videoWidth() > 0, kPlaybackTimeoutMs);
    // The one request is the headless engine's own, so the waiting engine has sent none although
    // open() was called on it first.
    QCOMPARE(m_server->requestCount(path), 1);

    // Releases the held load without a second open(). Any count above 1 will do, as one file may
    // take several requests.
    engine.setRenderContextReady(true);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(path) > 1, kPlaybackTimeoutMs);
    // cleanup() knows only m_engine, so this local engine has to be disposed of here, while the
    // server is still up.
    test_support::await(engine.dispose());
}

void TestMpvEngine::disposeReleasesTheCore()
{
    QSignalSpy disposing(m_engine.get(), &MpvEngine::disposing);
    m_engine->open(liveUrl());
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->videoWidth() > 0, kPlaybackTimeoutMs);
    // A weak reference, because a shared one held by the test would itself keep the core alive and
    // expired() could never become true.
    const std::weak_ptr<mpv_handle> core = m_engine->sharedHandle();

    test_support::await(m_engine->dispose());
    // Announced exactly once, which gives holders of the handle their chance to let go of it.
    QCOMPARE(disposing.size(), 1);
    QVERIFY(m_engine->isDisposed());
    // Once dispose() has been awaited, no owner of the mpv handle may be left, neither in the
    // engine nor elsewhere.
    QVERIFY(core.expired());
    // Calls after disposal are ignored rather than touching a destroyed core.
    m_engine->open(liveUrl());
    m_engine->setRate(2.0);
    // "speed" is a real mpv property, so the missing value comes from the disposal and not from an
    // unknown name.
    QVERIFY(!m_engine->mpvProperty(QStringLiteral("speed")).has_value());
}

// No GUI application is needed, as the engines draw nothing; the event loop still delivers the
// signals and drives the waits.
QTEST_GUILESS_MAIN(TestMpvEngine)
#include "tst_mpv_engine.moc"
