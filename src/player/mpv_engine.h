#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>

struct mpv_handle;
struct mpv_event;
struct mpv_event_property;
struct MpvRenderShare;

// One stream of the file that plays, as mpv lists it in "track-list".
struct MpvTrack
{
    enum class Type { Video, Audio, Subtitle, Other };

    int id = 0;
    Type type = Type::Other;
    QString language;
    QString title;
    QString codec;
    bool selected = false;
    bool external = false;

    bool operator==(const MpvTrack &) const = default;
};

// How an engine is created. Everything here is fixed for the engine's lifetime.
struct MpvEngineConfig
{
    // Level of mpv's log messages we receive ("warn", "error"); error-level ones feed errorOccurred.
    QString logLevel = QStringLiteral("warn");
    // Forward and backward demuxer cache ("demuxer-max-bytes" and "demuxer-max-back-bytes").
    qint64 demuxerMaxBytes = 32LL * 1024 * 1024;
    // "libmpv" renders through a VideoSurface; tests and headless tools use "null".
    QString videoOutput = QStringLiteral("libmpv");
    // Empty keeps mpv's own choice; tests use "null".
    QString audioOutput;
};

// One libmpv player core. Lives on the UI thread; mpv's events arrive as the typed signals below.
// Operations that can touch the network are sent asynchronously and never block the caller.
class MpvEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged FINAL)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged FINAL)
    Q_PROPERTY(bool completed READ completed NOTIFY completedChanged FINAL)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged FINAL)
    Q_PROPERTY(int videoWidth READ videoWidth NOTIFY videoWidthChanged FINAL)
    Q_PROPERTY(double rate READ rate NOTIFY rateChanged FINAL)

public:
    // The protocols ffmpeg may use for anything an engine opens.
    static const QStringList &protocolWhitelist();

    // Throws std::runtime_error when mpv cannot be created (for one, under a locale whose
    // decimal separator is not ".": LC_NUMERIC must be "C").
    explicit MpvEngine(const MpvEngineConfig &config = {}, QObject *parent = nullptr);
    ~MpvEngine() override;

    MpvEngine(const MpvEngine &) = delete;
    MpvEngine &operator=(const MpvEngine &) = delete;

    // Sets an mpv property (or option) by name to a text value; false when mpv refuses it.
    bool setMpvProperty(const QString &name, const QString &value);
    // The text value of an mpv property; none when it is unavailable.
    [[nodiscard]] std::optional<QString> mpvProperty(const QString &name) const;

    // Opens a URL and starts playing it, at `start` when given. With a video surface the load
    // waits until the surface's render context exists.
    void open(const QString &url, std::optional<std::chrono::milliseconds> start = std::nullopt);
    void play();
    void pause();
    void stop();
    void seek(std::chrono::milliseconds position);
    // None switches the track off.
    void selectAudioTrack(std::optional<int> id);
    void selectSubtitleTrack(std::optional<int> id);
    void setRate(double rate);

    // Stops the engine for good. The core is destroyed off the UI thread once its render
    // context (kept from surface to surface) has been freed.
    QCoro::Task<void> dispose();
    [[nodiscard]] bool isDisposed() const { return !m_handle; }

    [[nodiscard]] bool playing() const { return m_active && !m_paused; }
    [[nodiscard]] bool paused() const { return m_paused; }
    [[nodiscard]] bool completed() const { return m_completed; }
    [[nodiscard]] bool buffering() const { return m_opening || m_pausedForCache; }
    [[nodiscard]] std::chrono::milliseconds position() const { return m_position; }
    [[nodiscard]] std::chrono::milliseconds duration() const { return m_duration; }
    // 0 while no picture has been decoded.
    [[nodiscard]] int videoWidth() const { return m_videoWidth; }
    [[nodiscard]] double rate() const { return m_rate; }
    [[nodiscard]] const QList<MpvTrack> &tracks() const { return m_tracks; }
    [[nodiscard]] std::optional<int> currentAudioTrack() const { return m_audioTrack; }
    [[nodiscard]] std::optional<int> currentSubtitleTrack() const { return m_subtitleTrack; }

    // The core, shared so that a render context can outlive dispose() and is always freed
    // before the core goes away.
    [[nodiscard]] std::shared_ptr<mpv_handle> sharedHandle() const { return m_handle; }
    // For VideoSurface: the engine's one render context, handed from surface to surface.
    [[nodiscard]] const std::shared_ptr<MpvRenderShare> &renderShare() const { return m_renderShare; }
    [[nodiscard]] bool needsRenderContext() const { return m_needsRenderContext; }
    // Called by the surface on the UI thread once the render context exists.
    void setRenderContextReady(bool ready);
    [[nodiscard]] bool renderContextReady() const { return m_renderContextReady; }

signals:
    void errorOccurred(const QString &message);
    void playingChanged(bool playing);
    void pausedChanged(bool paused);
    void completedChanged(bool completed);
    void positionChanged(std::chrono::milliseconds position);
    void durationChanged(std::chrono::milliseconds duration);
    void bufferingChanged(bool buffering);
    void videoWidthChanged(int width);
    void rateChanged(double rate);
    void tracksChanged(const QList<MpvTrack> &tracks);
    void currentAudioTrackChanged(std::optional<int> id);
    void currentSubtitleTrackChanged(std::optional<int> id);
    // Surfaces release the core when they see this.
    void disposing();

private:
    struct ObservedProperty;
    struct PendingOpen
    {
        QString url;
        std::optional<std::chrono::milliseconds> start;
    };

    static std::span<const ObservedProperty> observedProperties();
    static void onWakeup(void *context);

    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handleLogMessage(const mpv_event &event);
    void handleEndFile(const mpv_event &event);
    void loadNow(const PendingOpen &request);
    void setPropertyAsync(const char *name, const QString &value);
    void sendCommand(const QStringList &arguments);
    [[nodiscard]] QString scrubbed(QString text) const;

    void applyPause(const mpv_event_property &property);
    void applyPausedForCache(const mpv_event_property &property);
    void applyTimePos(const mpv_event_property &property);
    void applyDuration(const mpv_event_property &property);
    void applyWidth(const mpv_event_property &property);
    void applySpeed(const mpv_event_property &property);
    void applyTrackList(const mpv_event_property &property);
    void applyAid(const mpv_event_property &property);
    void applySid(const mpv_event_property &property);

    void updateActive(bool active);
    void updateCompleted(bool completed);
    void updateBuffering(bool opening, bool pausedForCache);

    std::shared_ptr<mpv_handle> m_handle;
    std::shared_ptr<MpvRenderShare> m_renderShare;
    std::atomic_bool m_drainPosted = false;
    bool m_needsRenderContext = false;
    bool m_renderContextReady = false;
    std::optional<PendingOpen> m_pendingOpen;
    QString m_currentUrl;

    bool m_active = false;
    bool m_paused = false;
    bool m_completed = false;
    bool m_opening = false;
    bool m_pausedForCache = false;
    std::chrono::milliseconds m_position{0};
    std::chrono::milliseconds m_duration{0};
    int m_videoWidth = 0;
    double m_rate = 1.0;
    QList<MpvTrack> m_tracks;
    std::optional<int> m_audioTrack;
    std::optional<int> m_subtitleTrack;
};
