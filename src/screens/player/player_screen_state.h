#pragma once

#include "models/channel.h"
#include "player/mpv_engine.h"
#include "providers/channel_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class DatabaseService;
class PlayerService;

// How long the player screen's transient pieces stay. Tests shorten them.
struct PlayerScreenTimings
{
    std::chrono::milliseconds hideControlsAfter{5000};
    std::chrono::milliseconds errorAfter{6000};
    std::chrono::milliseconds bannerFor{2500};
    std::chrono::milliseconds resumeChipFor{7000};
    std::chrono::milliseconds seekIndicatorFor{600};
};

// "05:09" under an hour, "1:02:05" from one hour on.
QString formatPlaybackTime(std::chrono::milliseconds time);

// The full-window player for one channel, movie or episode: what plays, zapping, seeking, the
// controls' visibility, the key map, banners, the resume chip, the next-episode card, the error
// overlay, and what happens to the stream when the screen is left.
//
// QML sets channel, isVod, zapList and queue, then calls start(); leave() when it goes away.
class PlayerScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap channel READ channelValue WRITE setChannelValue NOTIFY currentChanged FINAL)
    Q_PROPERTY(QVariant isVodArgument READ isVodArgument WRITE setIsVodArgument NOTIFY currentChanged FINAL)
    Q_PROPERTY(QVariant zapList READ zapListValue WRITE setZapListValue NOTIFY zapChanged FINAL)
    Q_PROPERTY(QVariant queue READ queueValue WRITE setQueueValue NOTIFY currentChanged FINAL)
    Q_PROPERTY(MpvEngine *player READ player CONSTANT FINAL)
    Q_PROPERTY(bool isVod READ isVod NOTIFY currentChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY currentChanged FINAL)
    Q_PROPERTY(QString group READ group NOTIFY currentChanged FINAL)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY currentChanged FINAL)
    Q_PROPERTY(bool favorite READ favorite NOTIFY favoriteChanged FINAL)
    Q_PROPERTY(ChannelListModel *zapModel READ zapModel CONSTANT FINAL)
    Q_PROPERTY(int zapIndex READ zapIndex NOTIFY currentChanged FINAL)
    Q_PROPERTY(int zapCount READ zapCount NOTIFY zapChanged FINAL)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY currentChanged FINAL)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY currentChanged FINAL)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged FINAL)
    Q_PROPERTY(bool listVisible READ listVisible NOTIFY listVisibleChanged FINAL)
    Q_PROPERTY(int fit READ fit NOTIFY fitChanged FINAL)
    Q_PROPERTY(QString fitLabel READ fitLabel NOTIFY fitChanged FINAL)
    Q_PROPERTY(QString fitIcon READ fitIcon NOTIFY fitChanged FINAL)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY errorChanged FINAL)
    // The picture is on its way: the engine fills its cache, or the service recovers a stream
    // that stopped. The waiting indicator shows while this holds and no error does.
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged FINAL)
    Q_PROPERTY(QString banner READ banner NOTIFY bannerChanged FINAL)
    Q_PROPERTY(int seekDir READ seekDir NOTIFY seekDirChanged FINAL)
    Q_PROPERTY(bool resumeVisible READ resumeVisible NOTIFY resumeChanged FINAL)
    Q_PROPERTY(QString resumeText READ resumeText NOTIFY resumeChanged FINAL)
    Q_PROPERTY(bool showNext READ showNext NOTIFY showNextChanged FINAL)
    Q_PROPERTY(bool isTv READ isTv CONSTANT FINAL)

public:
    explicit PlayerScreenState(QObject *parent = nullptr);
    ~PlayerScreenState() override;

    // Tests give their own service, store and timings before start(); the app's are the default.
    void setService(PlayerService *service);
    void setStore(DatabaseService *store);
    void setTimings(const PlayerScreenTimings &timings);
    void setTv(bool tv) { m_tv = tv; }

    void setChannel(const Channel &channel);
    void setIsVod(std::optional<bool> isVod);
    void setZapList(std::optional<QList<Channel>> zapList);
    void setQueue(std::optional<QList<Channel>> queue);

    [[nodiscard]] const Channel &current() const { return m_current; }
    [[nodiscard]] MpvEngine *player() const;
    [[nodiscard]] bool isVod() const;
    [[nodiscard]] QString title() const { return m_current.displayName; }
    [[nodiscard]] QString group() const;
    [[nodiscard]] QString logoUrl() const { return m_current.logoUrl.value_or(QString()); }
    [[nodiscard]] bool favorite() const { return m_favorite; }
    [[nodiscard]] ChannelListModel *zapModel() { return &m_zapModel; }
    [[nodiscard]] int zapIndex() const;
    [[nodiscard]] int zapCount() const { return static_cast<int>(zap().size()); }
    [[nodiscard]] std::optional<Channel> nextEpisode() const;
    [[nodiscard]] bool hasNext() const { return nextEpisode().has_value(); }
    [[nodiscard]] QString nextTitle() const;
    [[nodiscard]] bool controlsVisible() const { return m_controlsVisible; }
    [[nodiscard]] bool listVisible() const { return m_listVisible; }
    [[nodiscard]] int fit() const { return m_fit; }
    [[nodiscard]] QString fitLabel() const;
    [[nodiscard]] QString fitIcon() const;
    [[nodiscard]] bool errorShown() const { return m_error.has_value(); }
    [[nodiscard]] bool waiting() const { return m_waiting; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] QString banner() const { return m_banner.value_or(QString()); }
    [[nodiscard]] int seekDir() const { return m_seekDir; }
    [[nodiscard]] bool resumeVisible() const { return m_resumeAt.has_value(); }
    [[nodiscard]] std::optional<qint64> resumeAtSecs() const { return m_resumeAt; }
    [[nodiscard]] QString resumeText() const;
    [[nodiscard]] bool showNext() const { return m_showNext && hasNext(); }
    [[nodiscard]] bool isTv() const { return m_tv; }
    [[nodiscard]] bool errorTimerActive() const { return m_errorTimer.isActive(); }
    [[nodiscard]] bool hideTimerActive() const { return m_hideTimer.isActive(); }

    // The next-episode card is due: an item of at least a minute in its last 30 seconds.
    static bool nextCardDue(std::chrono::milliseconds position, std::chrono::milliseconds duration);

    // The fit table's labels (Turkish keys, translated when shown) and icons.
    static QString fitLabelKey(int fit);

    Q_INVOKABLE void start();
    // Plays an item; completes when the service has opened it.
    QCoro::Task<void> play(Channel channel, bool first = false);
    Q_INVOKABLE void zapBy(int step);
    Q_INVOKABLE void seekBy(int seconds);
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void showControls();
    Q_INVOKABLE void hideControls();
    Q_INVOKABLE void scheduleHide();
    // A key-down (or repeat) event; true when the screen took it.
    Q_INVOKABLE bool handleKey(int key, bool repeat = false);
    Q_INVOKABLE void tap();
    Q_INVOKABLE void doubleTap(qreal x, qreal width);
    Q_INVOKABLE void swipeEnded(qreal velocityY);
    // Back: true when the screen should close.
    Q_INVOKABLE bool back();
    Q_INVOKABLE void cycleFit();
    Q_INVOKABLE void openList();
    Q_INVOKABLE void closeList();
    Q_INVOKABLE void chooseFromList(int row);
    Q_INVOKABLE void requestMini();
    Q_INVOKABLE void restartFromBeginning();
    Q_INVOKABLE void playNext();
    Q_INVOKABLE void closeNext();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void tracksOpened();
    Q_INVOKABLE void tracksClosed() { scheduleHide(); }
    // The screen goes away: the stream moves to the mini player or stops.
    Q_INVOKABLE void leave();
    Q_INVOKABLE static QString formatTime(qint64 ms);

signals:
    void currentChanged();
    void zapChanged();
    void favoriteChanged();
    void controlsVisibleChanged();
    void listVisibleChanged();
    void fitChanged();
    void errorChanged();
    void waitingChanged();
    void bannerChanged();
    void seekDirChanged();
    void resumeChanged();
    void showNextChanged();
    // Requests to the view.
    void closeRequested();
    void fullscreenToggleRequested();
    void leaveFullscreenRequested();
    void focusRootRequested();
    void focusPlayRequested();
    void listOpened();

private:
    [[nodiscard]] PlayerService &service() const;
    [[nodiscard]] DatabaseService &store() const;
    [[nodiscard]] const QList<Channel> &zap() const;
    [[nodiscard]] const QList<Channel> &queueList() const;
    [[nodiscard]] bool looksAlive() const;

    void subscribe();
    void flash(const QString &text);
    void setControlsVisible(bool visible);
    void setListVisible(bool visible);
    void setError(std::optional<QString> error);
    void setResumeAt(std::optional<qint64> secs);
    void setShowNext(bool show);
    void onEngineError(const QString &text);
    void onErrorTimer();
    void onPosition(std::chrono::milliseconds position);
    void recovered();
    void updateWaiting();
    void updateFavorite();
    void playDetached(const Channel &channel);

    QPointer<PlayerService> m_service;
    DatabaseService *m_store = nullptr;
    PlayerScreenTimings m_timings;
    bool m_tv = false;
    bool m_started = false;
    bool m_left = false;

    Channel m_current;
    std::optional<bool> m_isVodArgument;
    std::optional<QList<Channel>> m_zapList;
    std::optional<QList<Channel>> m_queue;
    ChannelListModel m_zapModel;

    bool m_controlsVisible = true;
    bool m_listVisible = false;
    int m_fit = 2;
    std::optional<QString> m_error;
    QString m_pendingError;
    bool m_waiting = false;
    std::optional<QString> m_banner;
    int m_seekDir = 0;
    std::optional<qint64> m_resumeAt;
    bool m_showNext = false;
    // The user closed the next-episode card; it stays closed until another item starts.
    bool m_nextDismissed = false;
    std::chrono::milliseconds m_lastPos{0};
    bool m_toMini = false;
    bool m_favorite = false;

    QTimer m_hideTimer;
    QTimer m_errorTimer;
    QTimer m_bannerTimer;
    QTimer m_resumeTimer;
    QTimer m_seekTimer;
    QList<QMetaObject::Connection> m_subscriptions;

    // QML-facing forms of the arguments.
    [[nodiscard]] QVariantMap channelValue() const;
    void setChannelValue(const QVariantMap &map);
    [[nodiscard]] QVariant isVodArgument() const;
    void setIsVodArgument(const QVariant &value);
    [[nodiscard]] QVariant zapListValue() const;
    void setZapListValue(const QVariant &value);
    [[nodiscard]] QVariant queueValue() const;
    void setQueueValue(const QVariant &value);
};
