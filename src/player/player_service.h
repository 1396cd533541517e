#pragma once

#include "models/channel.h"
#include "player/mpv_engine.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

class DatabaseService;
class PanelService;
class ScreenWakeLock;
class VpnService;

// Every wait and limit of the player service. Tests shorten them.
struct PlayerTimings
{
    // How long a failing stream is given to come back by itself before it is reopened.
    std::chrono::milliseconds liveErrorWait{5000};
    std::chrono::milliseconds vodErrorWait{1000};
    // The n-th reopen without a failover waits n steps.
    std::chrono::milliseconds retryStep{700};
    // At most one failover request to the panel client in this window, across all streams.
    std::chrono::milliseconds failoverThrottle{15000};
    // Movies and episodes save their position this often while they play.
    std::chrono::milliseconds positionSaveInterval{15000};
};

// The one owner of the player engines: the main engine on which channels, movies and episodes
// play, and the engines of the multi-view slots. Opens streams with the buffering that suits live
// or on-demand content, routes the engines' traffic through the routing service's proxy, saves
// the position of movies and episodes, and recovers on its own from stream failures, asking the
// panel client to move the active playlist to another server when a stream keeps failing.
//
// Everything runs on the UI thread; waits are asynchronous steps on it.
class PlayerService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(MpvEngine *mainPlayer READ mainPlayer NOTIFY initializedChanged FINAL)
    // What a VideoSurface binds to in order to show the main engine (its `engine`).
    Q_PROPERTY(MpvEngine *mainController READ mainPlayer NOTIFY initializedChanged FINAL)
    Q_PROPERTY(bool currentIsVod READ currentIsVod NOTIFY currentChanged FINAL)
    Q_PROPERTY(int retryCount READ retryCount NOTIFY retryCountChanged FINAL)
    Q_PROPERTY(bool recovering READ recovering NOTIFY recoveringChanged FINAL)
    Q_PROPERTY(QList<QObject *> multiPlayers READ multiPlayerObjects NOTIFY multiviewChanged FINAL)
    // The engines the slot surfaces bind to, same index as multiPlayers.
    Q_PROPERTY(QList<QObject *> multiControllers READ multiPlayerObjects NOTIFY multiviewChanged FINAL)
    Q_PROPERTY(QVariantList miniZapList READ miniZapListValue WRITE setMiniZapListValue NOTIFY handOverChanged FINAL)
    Q_PROPERTY(QVariantList miniQueue READ miniQueueValue WRITE setMiniQueueValue NOTIFY handOverChanged FINAL)
    Q_PROPERTY(bool miniIsVod READ miniIsVod WRITE setMiniIsVod NOTIFY handOverChanged FINAL)
    Q_PROPERTY(QString audioLanguage READ audioLanguage NOTIFY preferencesChanged FINAL)
    Q_PROPERTY(QString subtitleLanguage READ subtitleLanguage NOTIFY preferencesChanged FINAL)
    Q_PROPERTY(int liveBufferSecs READ liveBufferSecs NOTIFY preferencesChanged FINAL)
    Q_PROPERTY(bool miniOnExit READ miniOnExit NOTIFY preferencesChanged FINAL)

public:
    struct Options
    {
        DatabaseService *store = nullptr; // the process-wide instances when null
        PanelService *panel = nullptr;
        VpnService *vpn = nullptr;
        MpvEngineConfig mainConfig = mainEngineConfig();
        MpvEngineConfig slotConfig = slotEngineConfig();
        PlayerTimings timings;
        // The screen stays awake while the main engine plays.
        bool wakeLock = true;
    };

    static constexpr int kMaxLiveRetries = 2;
    static constexpr int kMaxVodRetries = 3;
    // A saved position below this starts the item from the beginning.
    static constexpr qint64 kResumeFromSecs = 11;
    // Positions up to this are not worth saving.
    static constexpr qint64 kSaveAboveSecs = 9;

    // "warn" log level, 32 MiB demuxer cache, rendered through a VideoSurface.
    static MpvEngineConfig mainEngineConfig();
    // "error" log level, 8 MiB demuxer cache.
    static MpvEngineConfig slotEngineConfig();

    explicit PlayerService(Options options, QObject *parent = nullptr);
    ~PlayerService() override;

    // The process-wide instance over the process-wide store, panel client and routing service.
    static PlayerService &instance();

    // Creates the main engine and applies its options and the proxy; a second call does nothing.
    void initialize();
    [[nodiscard]] bool isInitialized() const { return m_mainPlayer != nullptr; }

    QCoro::Task<void> playChannel(Channel channel);
    QCoro::Task<void> playVod(Channel channel);
    QCoro::Task<void> stop();
    QCoro::Task<void> saveCurrentPosition();
    QCoro::Task<void> setupMultiview(int count);
    void playInSlot(int index, const Channel &channel);

    [[nodiscard]] bool isCurrent(const Channel &channel) const;
    void seek(std::chrono::milliseconds position);
    void togglePause();
    // The resolved URL; Xtream movie and episode paths get a "?_=<now ms>" suffix.
    [[nodiscard]] QString vodUrl(const QString &url) const;

    // Preferences, read afresh from the store on every use.
    [[nodiscard]] QString audioLanguage() const;
    [[nodiscard]] QString subtitleLanguage() const;
    [[nodiscard]] int liveBufferSecs() const;
    [[nodiscard]] bool miniOnExit() const;
    // Stores whichever is given and re-applies the language options to the main engine.
    QCoro::Task<void> setPreferredLanguages(std::optional<QString> audio, std::optional<QString> subtitle);
    QCoro::Task<void> setLiveBufferSecs(int seconds);
    QCoro::Task<void> setMiniOnExit(bool on);

    // The engine value of "alang" / "slang" for a two-letter preference code.
    static QString languageValue(const QString &code);

    [[nodiscard]] MpvEngine *mainPlayer() const { return m_mainPlayer.get(); }
    [[nodiscard]] QList<MpvEngine *> multiPlayers() const;
    [[nodiscard]] const std::optional<QString> &currentUrl() const { return m_currentUrl; }
    [[nodiscard]] bool currentIsVod() const { return m_currentIsVod; }
    [[nodiscard]] const std::optional<Channel> &vodChannel() const { return m_vodChannel; }
    [[nodiscard]] int retryCount() const { return m_retryCount; }
    [[nodiscard]] bool recovering() const { return m_recovering; }
    [[nodiscard]] bool positionTimerActive() const { return m_positionTimer.isActive(); }
    [[nodiscard]] const PlayerTimings &timings() const { return m_options.timings; }

    // Hand-over from the player screen to the mini player.
    [[nodiscard]] const std::optional<QList<Channel>> &miniZapList() const { return m_miniZapList; }
    [[nodiscard]] const std::optional<QList<Channel>> &miniQueue() const { return m_miniQueue; }
    [[nodiscard]] bool miniIsVod() const { return m_miniIsVod; }
    void setHandOver(std::optional<QList<Channel>> zapList, std::optional<QList<Channel>> queue, bool isVod);

    // For QML: fire-and-forget forms of the operations above.
    Q_INVOKABLE void playChannelMap(const QVariantMap &channel);
    Q_INVOKABLE void playVodMap(const QVariantMap &channel);
    Q_INVOKABLE void stopPlayback();
    Q_INVOKABLE void seekTo(qint64 positionMs) { seek(std::chrono::milliseconds(positionMs)); }
    Q_INVOKABLE void pauseOrResume() { togglePause(); }
    Q_INVOKABLE bool isCurrentMap(const QVariantMap &channel) const;

signals:
    void initializedChanged();
    void currentChanged();
    void retryCountChanged();
    void recoveringChanged();
    void multiviewChanged();
    void handOverChanged();
    void preferencesChanged();
    // Recovery used up its attempts on the current stream and stopped trying.
    void gaveUp();

private:
    void applyMpvOptions(MpvEngine &engine);
    void applyCacheMode(MpvEngine &engine, bool live);
    void applyProxy();
    void open(MpvEngine &engine, const QString &url);
    void onError(const QString &text);
    QCoro::Task<void> recover(QString url);
    void onPlayingChanged(bool playing);

    void setCurrent(std::optional<QString> url, bool isVod, std::optional<Channel> vodChannel);
    void setRetryCount(int count);
    void setRecovering(bool on);
    [[nodiscard]] bool stillCurrent(const QString &url) const { return m_currentUrl == url; }

    [[nodiscard]] QList<QObject *> multiPlayerObjects() const;
    [[nodiscard]] QVariantList miniZapListValue() const;
    void setMiniZapListValue(const QVariantList &list);
    [[nodiscard]] QVariantList miniQueueValue() const;
    void setMiniQueueValue(const QVariantList &list);
    void setMiniIsVod(bool on);

    [[nodiscard]] DatabaseService &store() const;
    [[nodiscard]] PanelService &panel() const;
    [[nodiscard]] VpnService &vpn() const;

    Options m_options;
    std::unique_ptr<MpvEngine> m_mainPlayer;
    QList<MpvEngine *> m_multiPlayers; // owned
    quint64 m_multiviewGeneration = 0;
    std::unique_ptr<ScreenWakeLock> m_wakeLock;

    std::optional<QString> m_currentUrl;
    bool m_currentIsVod = false;
    std::optional<Channel> m_vodChannel;
    int m_retryCount = 0;
    bool m_recovering = false;
    qint64 m_lastFailoverAtMs = 0;
    QTimer m_positionTimer;

    std::optional<QList<Channel>> m_miniZapList;
    std::optional<QList<Channel>> m_miniQueue;
    bool m_miniIsVod = false;
};
