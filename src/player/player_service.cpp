#include "player/player_service.h"

#include "models/channel_qml.h"
#include "player/screen_wake_lock.h"
#include "services/database_service.h"
#include "services/panel_service.h"
#include "services/store_keys.h"
#include "services/vpn_service.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/log.h"
#include "utils/owned_sleep.h"
#include "utils/user_error.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QScopeGuard>

#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr qint64 kMainDemuxerBytes = 32LL * 1024 * 1024;
constexpr qint64 kSlotDemuxerBytes = 8LL * 1024 * 1024;
// A failed on-demand stream at or below this position resumes at the saved one instead.
constexpr auto kKeepEnginePositionAbove = 5s;
// Playback that moved on by more than this during the wait has recovered by itself.
constexpr auto kAdvancedBy = 1s;

const QString kOff = QStringLiteral("off");

// Xtream movie and episode addresses; they get a cache-busting query when opened.
const QRegularExpression &xtreamVod()
{
    static const QRegularExpression re(QStringLiteral("/(movie|series)/[^/]+/[^/]+/[^/?#]+$"));
    return re;
}

qint64 wholeSeconds(std::chrono::milliseconds value)
{
    return std::chrono::duration_cast<std::chrono::seconds>(value).count();
}

QVariantList channelsToList(const std::optional<QList<Channel>> &channels)
{
    return channels ? channel_qml::toList(*channels) : QVariantList();
}

// A property setter that QML calls must not throw: an entry that is no channel is left out.
std::optional<QList<Channel>> channelsFromList(const QVariantList &list)
{
    if (list.isEmpty())
        return std::nullopt;
    QList<Channel> out;
    out.reserve(list.size());
    for (const QVariant &entry : list) {
        try {
            out.append(channel_qml::playableFromMap(entry.toMap()));
        } catch (const ArgumentError &e) {
            qCWarning(lcPlayer) << "skipping a list entry:" << e.what();
        }
    }
    return out;
}

} // namespace

MpvEngineConfig PlayerService::mainEngineConfig()
{
    MpvEngineConfig config;
    config.logLevel = QStringLiteral("warn");
    config.demuxerMaxBytes = kMainDemuxerBytes;
    return config;
}

MpvEngineConfig PlayerService::slotEngineConfig()
{
    MpvEngineConfig config;
    config.logLevel = QStringLiteral("error");
    config.demuxerMaxBytes = kSlotDemuxerBytes;
    return config;
}

PlayerService::PlayerService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    m_positionTimer.setInterval(m_options.timings.positionSaveInterval);
    connect(&m_positionTimer, &QTimer::timeout, this,
            [this] { runDetached(saveCurrentPosition(), lcPlayer(), "saving the position"); });
}

PlayerService::~PlayerService()
{
    qDeleteAll(m_multiPlayers);
}

PlayerService &PlayerService::instance()
{
    // Never destroyed: the main engine plays until the process ends.
    static auto *service = new PlayerService(Options{});
    return *service;
}

DatabaseService &PlayerService::store() const
{
    return m_options.store ? *m_options.store : DatabaseService::instance();
}

PanelService &PlayerService::panel() const
{
    return m_options.panel ? *m_options.panel : PanelService::instance();
}

VpnService &PlayerService::vpn() const
{
    return m_options.vpn ? *m_options.vpn : VpnService::instance();
}

// --- set-up -------------------------------------------------------------------------------------

void PlayerService::initialize()
{
    if (m_mainPlayer)
        return;
    m_mainPlayer = std::make_unique<MpvEngine>(m_options.mainConfig);
    MpvEngine &main = *m_mainPlayer;
    applyMpvOptions(main);

    connect(&vpn(), &VpnService::changed, this, &PlayerService::applyProxy);
    applyProxy();

    if (m_options.wakeLock)
        m_wakeLock = std::make_unique<ScreenWakeLock>();
    connect(&main, &MpvEngine::errorOccurred, this, &PlayerService::onError);
    connect(&main, &MpvEngine::videoWidthChanged, this, [this](int width) {
        if (width > 0)
            setRetryCount(0);
    });
    connect(&main, &MpvEngine::playingChanged, this, &PlayerService::onPlayingChanged);
    // Quitting during a film keeps its place: the write is queued now and the store finishes it
    // after the event loop has ended.
    if (QCoreApplication::instance()) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { runDetached(saveCurrentPosition(), lcPlayer(), "position on quit"); });
    }
    // mpv learns of a dying server at once but plays out its cache first, often for longer than
    // the recovery waits; the picture looks fine then, and the stream ends later as if it were
    // complete. A live stream never ends by itself, so its end is a failure too.
    connect(&main, &MpvEngine::completedChanged, this, [this](bool completed) {
        if (completed && m_currentUrl && !m_currentIsVod)
            onError(QStringLiteral("live stream ended"));
    });
    emit initializedChanged();
}

void PlayerService::onPlayingChanged(bool playing)
{
    if (m_wakeLock)
        m_wakeLock->setActive(playing);
}

QString PlayerService::languageValue(const QString &code)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("tr"), QStringLiteral("tur,tr")},     {QStringLiteral("en"), QStringLiteral("eng,en")},
        {QStringLiteral("de"), QStringLiteral("ger,deu,de")}, {QStringLiteral("fr"), QStringLiteral("fre,fra,fr")},
        {QStringLiteral("ar"), QStringLiteral("ara,ar")},
    };
    return table.value(code, QStringLiteral("tur,tr"));
}

void PlayerService::applyMpvOptions(MpvEngine &engine)
{
    engine.setMpvProperty(QStringLiteral("alang"), languageValue(audioLanguage()));
    const QString subtitle = subtitleLanguage();
    const bool off = subtitle == kOff;
    engine.setMpvProperty(QStringLiteral("slang"), off ? QString() : languageValue(subtitle));
    if (off)
        engine.setMpvProperty(QStringLiteral("sid"), QStringLiteral("no"));
    engine.setMpvProperty(QStringLiteral("network-timeout"), QStringLiteral("12"));
}

void PlayerService::applyCacheMode(MpvEngine &engine, bool live)
{
    engine.setMpvProperty(QStringLiteral("cache-pause-initial"), live ? QStringLiteral("yes") : QStringLiteral("no"));
    engine.setMpvProperty(QStringLiteral("cache-pause-wait"),
                          live ? QString::number(liveBufferSecs()) : QStringLiteral("1"));
    engine.setMpvProperty(QStringLiteral("network-timeout"), live ? QStringLiteral("12") : QStringLiteral("35"));
    // ffmpeg studies a new stream until every stream in it has shown its codec, for up to 7 s of
    // stream time by default. A live feed often lists a stream that sends nothing for a while
    // (teletext, subtitles, a silent second audio track), and the first picture would wait for
    // that limit with the data arriving in real time. A second finds the codecs of a live feed;
    // the decoders learn the rest from the stream. On-demand files keep ffmpeg's limit. (The byte
    // limit stays as it is: a set "demuxer-lavf-probesize" of any size delayed the first picture
    // of reused engines by ~130 ms on the demo channels.)
    engine.setMpvProperty(QStringLiteral("demuxer-lavf-analyzeduration"),
                          live ? QStringLiteral("1") : QStringLiteral("0"));
}

void PlayerService::applyProxy()
{
    const QString proxy = vpn().mpvProxy();
    if (m_mainPlayer)
        m_mainPlayer->setMpvProperty(QStringLiteral("http-proxy"), proxy);
    for (MpvEngine *engine : std::as_const(m_multiPlayers))
        engine->setMpvProperty(QStringLiteral("http-proxy"), proxy);
}

void PlayerService::open(MpvEngine &engine, const QString &url)
{
    engine.open(panel().resolveUrl(url));
}

QString PlayerService::vodUrl(const QString &url) const
{
    const QString resolved = panel().resolveUrl(url);
    if (!xtreamVod().match(resolved).hasMatch())
        return resolved;
    return resolved + QStringLiteral("?_=") + QString::number(Clock::nowMs());
}

// --- playing ------------------------------------------------------------------------------------

void PlayerService::setCurrent(std::optional<QString> url, bool isVod, std::optional<Channel> vodChannel)
{
    const bool changed = url != m_currentUrl || isVod != m_currentIsVod;
    m_currentUrl = std::move(url);
    m_currentIsVod = isVod;
    m_vodChannel = std::move(vodChannel);
    if (changed)
        emit currentChanged();
}

void PlayerService::setRetryCount(int count)
{
    if (count == m_retryCount)
        return;
    m_retryCount = count;
    emit retryCountChanged();
}

void PlayerService::setRecovering(bool on)
{
    if (on == m_recovering)
        return;
    m_recovering = on;
    emit recoveringChanged();
}

QCoro::Task<void> PlayerService::playChannel(Channel channel)
{
    initialize();
    // Started before the state changes: it saves the item that played until now.
    QCoro::Task<void> saved = saveCurrentPosition();
    setCurrent(channel.streamUrl, false, std::nullopt);
    setRetryCount(0);
    m_positionTimer.stop();
    applyCacheMode(*m_mainPlayer, true);
    // open() unpauses the engine itself.
    open(*m_mainPlayer, channel.streamUrl);

    DatabaseService &db = store();
    co_await std::move(saved);
    QCoro::Task<void> recorded = db.saveLastWatched(channel.id);
    co_await std::move(recorded);
}

QCoro::Task<void> PlayerService::playVod(Channel channel)
{
    initialize();
    QCoro::Task<void> saved = saveCurrentPosition();
    const QString url = channel.streamUrl;
    setCurrent(url, true, channel);
    setRetryCount(0);
    m_positionTimer.stop();

    QPointer<PlayerService> self(this);
    QCoro::Task<std::optional<qint64>> lookup = store().getLastPosition(channel.id);
    const std::optional<qint64> savedAt = co_await std::move(lookup);
    // Another item may have started meanwhile; it owns the engine now.
    if (self && stillCurrent(url) && m_currentIsVod) {
        applyCacheMode(*m_mainPlayer, false);
        std::optional<std::chrono::milliseconds> start;
        if (savedAt && *savedAt >= kResumeFromSecs)
            start = std::chrono::seconds(*savedAt);
        m_mainPlayer->open(vodUrl(url), start);
        m_positionTimer.start();
    }
    co_await std::move(saved);
}

QCoro::Task<void> PlayerService::saveCurrentPosition()
{
    // Everything is read now, before the first suspension: the caller may change the state next.
    if (!m_vodChannel || !m_mainPlayer)
        co_return;
    const qint64 position = wholeSeconds(m_mainPlayer->position());
    const qint64 duration = wholeSeconds(m_mainPlayer->duration());
    if (position <= kSaveAboveSecs || duration <= 0)
        co_return;
    const Channel &c = *m_vodChannel;
    QJsonObject item{{QStringLiteral("name"), c.name}, {QStringLiteral("url"), c.streamUrl}};
    if (c.logoUrl)
        item.insert(QStringLiteral("logo"), *c.logoUrl);
    QCoro::Task<void> write = store().saveLastWatched(c.id, WatchUpdate{position, duration, item});
    co_await std::move(write);
}

QCoro::Task<void> PlayerService::stop()
{
    QCoro::Task<void> saved = saveCurrentPosition();
    m_positionTimer.stop();
    setCurrent(std::nullopt, false, std::nullopt);
    if (m_mainPlayer)
        m_mainPlayer->stop();
    co_await std::move(saved);
}

bool PlayerService::isCurrent(const Channel &channel) const
{
    return m_currentUrl && *m_currentUrl == channel.streamUrl;
}

void PlayerService::seek(std::chrono::milliseconds position)
{
    if (m_mainPlayer)
        m_mainPlayer->seek(position);
}

void PlayerService::togglePause()
{
    if (!m_mainPlayer)
        return;
    if (m_mainPlayer->playing())
        m_mainPlayer->pause();
    else
        m_mainPlayer->play();
}

// --- recovery -----------------------------------------------------------------------------------

void PlayerService::onError(const QString &text)
{
    // The text says little that would change the policy; it is in the log already.
    Q_UNUSED(text);
    if (!m_currentUrl || m_recovering)
        return;
    setRecovering(true);
    runDetached(recover(*m_currentUrl), lcPlayer(), "stream recovery");
}

QCoro::Task<void> PlayerService::recover(QString url)
{
    QPointer<PlayerService> self(this);
    // Every way out ends the recovery, a failing step included.
    const auto done = qScopeGuard([self] {
        if (self)
            self->setRecovering(false);
    });
    MpvEngine *main = m_mainPlayer.get();
    const bool vod = m_currentIsVod;
    const PlayerTimings timings = m_options.timings;
    const auto startedAt = main->position();

    // The waits belong to this service: they end when it goes, so no frame is left suspended.
    co_await OwnedSleep(this, vod ? timings.vodErrorWait : timings.liveErrorWait);
    if (!self || !stillCurrent(url))
        co_return;
    if (main->videoWidth() > 0 && !main->buffering())
        co_return; // the picture came back by itself
    if (main->position() > startedAt + kAdvancedBy)
        co_return; // playback moved on

    std::optional<QString> server;
    const qint64 now = Clock::nowMs();
    if (now - m_lastFailoverAtMs >= timings.failoverThrottle.count()) {
        m_lastFailoverAtMs = now;
        qCInfo(lcPlayer) << "stream keeps failing; asking for another server";
        QCoro::Task<std::optional<QString>> failover = panel().failoverActive();
        server = co_await std::move(failover);
        if (!self || !stillCurrent(url))
            co_return;
    }

    if (!server) {
        const int limit = vod ? kMaxVodRetries : kMaxLiveRetries;
        if (m_retryCount >= limit) {
            qCInfo(lcPlayer) << "stream given up after" << m_retryCount << "reopens";
            setRecovering(false);
            emit gaveUp();
            co_return;
        }
        setRetryCount(m_retryCount + 1);
        co_await OwnedSleep(this, timings.retryStep * m_retryCount);
        if (!self || !stillCurrent(url))
            co_return;
    }

    qCInfo(lcPlayer) << "reopening the stream, attempt" << m_retryCount;
    if (!vod) {
        open(*main, url);
        main->play();
        co_return;
    }
    std::optional<std::chrono::milliseconds> start = main->position();
    if (*start <= kKeepEnginePositionAbove) {
        start.reset();
        if (m_vodChannel) {
            QCoro::Task<std::optional<qint64>> lookup = store().getLastPosition(m_vodChannel->id);
            const std::optional<qint64> savedAt = co_await std::move(lookup);
            if (!self || !stillCurrent(url))
                co_return;
            if (savedAt && *savedAt >= kResumeFromSecs)
                start = std::chrono::seconds(*savedAt);
        }
    }
    main->open(vodUrl(url), start);
}

// --- multi-view ---------------------------------------------------------------------------------

QCoro::Task<void> PlayerService::setupMultiview(int count)
{
    QPointer<PlayerService> self(this);
    const quint64 generation = ++m_multiviewGeneration;
    // Taken out at once, so that a later call does not dispose them a second time.
    const QList<MpvEngine *> old = std::exchange(m_multiPlayers, {});
    if (!old.isEmpty())
        emit multiviewChanged();
    for (MpvEngine *engine : old) {
        QCoro::Task<void> disposed = engine->dispose();
        co_await std::move(disposed);
        engine->deleteLater();
    }
    // A later call replaced the slots while these were wound down; it makes its own.
    if (!self || generation != m_multiviewGeneration)
        co_return;
    const QString proxy = vpn().mpvProxy();
    for (int i = 0; i < count; ++i) {
        auto *engine = new MpvEngine(m_options.slotConfig);
        engine->setMpvProperty(QStringLiteral("http-proxy"), proxy);
        m_multiPlayers.append(engine);
    }
    emit multiviewChanged();
}

void PlayerService::playInSlot(int index, const Channel &channel)
{
    if (index < 0 || index >= m_multiPlayers.size())
        return;
    MpvEngine &engine = *m_multiPlayers.at(index);
    applyCacheMode(engine, true);
    open(engine, channel.streamUrl);
    engine.play();
}

QList<MpvEngine *> PlayerService::multiPlayers() const
{
    return m_multiPlayers;
}

QList<QObject *> PlayerService::multiPlayerObjects() const
{
    QList<QObject *> out;
    out.reserve(m_multiPlayers.size());
    for (MpvEngine *engine : m_multiPlayers)
        out.append(engine);
    return out;
}

// --- preferences --------------------------------------------------------------------------------

QString PlayerService::audioLanguage() const
{
    return store().audioLang();
}

QString PlayerService::subtitleLanguage() const
{
    return store().subLang();
}

int PlayerService::liveBufferSecs() const
{
    return store().liveBuffer();
}

bool PlayerService::miniOnExit() const
{
    return store().miniOnExit();
}

QCoro::Task<void> PlayerService::setPreferredLanguages(std::optional<QString> audio, std::optional<QString> subtitle)
{
    // The store answers with the new values at once; the writes finish behind.
    std::optional<QCoro::Task<void>> audioWrite;
    std::optional<QCoro::Task<void>> subtitleWrite;
    if (audio)
        audioWrite.emplace(store().setSetting(Settings::audioLang, *audio));
    if (subtitle)
        subtitleWrite.emplace(store().setSetting(Settings::subLang, *subtitle));
    if (m_mainPlayer)
        applyMpvOptions(*m_mainPlayer);
    emit preferencesChanged();
    if (audioWrite)
        co_await std::move(*audioWrite);
    if (subtitleWrite)
        co_await std::move(*subtitleWrite);
}

QCoro::Task<void> PlayerService::setLiveBufferSecs(int seconds)
{
    QCoro::Task<void> write = store().setSetting(Settings::liveBuffer, seconds);
    emit preferencesChanged();
    co_await std::move(write);
}

QCoro::Task<void> PlayerService::setMiniOnExit(bool on)
{
    QCoro::Task<void> write = store().setSetting(Settings::miniOnExit, on);
    emit preferencesChanged();
    co_await std::move(write);
}

// --- hand-over and QML --------------------------------------------------------------------------

void PlayerService::setHandOver(std::optional<QList<Channel>> zapList, std::optional<QList<Channel>> queue, bool isVod)
{
    m_miniZapList = std::move(zapList);
    m_miniQueue = std::move(queue);
    m_miniIsVod = isVod;
    emit handOverChanged();
}

QVariantList PlayerService::miniZapListValue() const
{
    return channelsToList(m_miniZapList);
}

void PlayerService::setMiniZapListValue(const QVariantList &list)
{
    m_miniZapList = channelsFromList(list);
    emit handOverChanged();
}

QVariantList PlayerService::miniQueueValue() const
{
    return channelsToList(m_miniQueue);
}

void PlayerService::setMiniQueueValue(const QVariantList &list)
{
    m_miniQueue = channelsFromList(list);
    emit handOverChanged();
}

void PlayerService::setMiniIsVod(bool on)
{
    if (on == m_miniIsVod)
        return;
    m_miniIsVod = on;
    emit handOverChanged();
}

void PlayerService::playChannelMap(const QVariantMap &channel)
{
    try {
        runDetached(playChannel(channel_qml::playableFromMap(channel)), lcPlayer(), "playing a channel");
    } catch (const ArgumentError &e) {
        qCWarning(lcPlayer) << "not a channel:" << e.what();
    }
}

void PlayerService::playVodMap(const QVariantMap &channel)
{
    try {
        runDetached(playVod(channel_qml::playableFromMap(channel)), lcPlayer(), "playing a movie");
    } catch (const ArgumentError &e) {
        qCWarning(lcPlayer) << "not a channel:" << e.what();
    }
}

void PlayerService::stopPlayback()
{
    runDetached(stop(), lcPlayer(), "stopping playback");
}

bool PlayerService::isCurrentMap(const QVariantMap &channel) const
{
    return m_currentUrl && *m_currentUrl == channel.value(QStringLiteral("streamUrl")).toString();
}
