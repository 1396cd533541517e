/*
 * Runs the full player screen: it opens channels, reacts to the engine, steers controls and keys,
 * and settles what happens to the stream on leaving. The setters only record the channel and its
 * lists; start() then connects to the engine and opens the item through play(), which zapping, the
 * list, the next episode and retry use as well. Engine and service signals feed the error, waiting
 * and next-episode states, while single-shot timers end the passing ones. leave() cuts those
 * connections first, then hands the stream to the mini player or stops it.
 */
#include "screens/player/player_screen_state.h"

#include "app/device_info.h"
#include "l10n/i18n.h"
#include "models/channel_qml.h"
#include "player/mpv_engine.h"
#include "player/player_service.h"
#include "providers/app_provider.h"
#include "providers/channels_notifier.h"
#include "services/category_rules.h"
#include "services/database_service.h"
#include "services/store_keys.h"
#include "utils/detached.h"
#include "utils/log.h"
#include "utils/user_error.h"

#include <QJSValue>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// cycleFit() wraps at this count, so it has to match the cases in fitLabelKey() and fitLabel() and
// the entries in fitIcon().
constexpr int kFitCount = 3;
// A saved position above this offers the resume chip.
constexpr qint64 kResumeChipAboveSecs = 10;
// The next-episode card: items of at least this length, in their last stretch.
constexpr auto kNextMinDuration = 60s;
constexpr auto kNextWithin = 30s;
constexpr qreal kSwipeVelocity = 400.0;

// Accepts a channel list model, a plain list or a JavaScript array. No value, null or a foreign
// object gives nullopt, which stays distinct from an empty list.
std::optional<QList<Channel>> channelsFrom(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (auto *model = qobject_cast<ChannelListModel *>(value.value<QObject *>())) {
        // A model over a whole list in its order (the mini player's hand-over) gives that list
        // itself, shared; any other picks its rows.
        const ChannelList &base = model->base();
        const QList<qsizetype> &rows = model->rowsOf();
        qsizetype next = 0;
        // Equal size alone would not do, as a reordered model has all the rows too: {0, 1, 2} over
        // three channels passes, {2, 0, 1} does not and is copied in its own order.
        if (base && rows.size() == base->size() &&
            std::all_of(rows.begin(), rows.end(), [&next](qsizetype row) { return row == next++; }))
            return *base;
        return model->toList();
    }
    if (value.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return std::nullopt; // null, or an object that is no list
    QVariant plain = value;
    // An array from QML can arrive wrapped in a QJSValue; it is unpacked here so that toList()
    // below sees its entries.
    if (plain.canConvert<QJSValue>())
        plain = plain.value<QJSValue>().toVariant();
    QList<Channel> out;
    const QVariantList list = plain.toList();
    out.reserve(list.size());
    for (const QVariant &entry : list) {
        try {
            // An entry that is no playable channel is dropped and the rest kept, so later indexes
            // can be lower than in the list passed in.
            out.append(channel_qml::playableFromMap(entry.toMap()));
        } catch (const ArgumentError &e) {
            qCWarning(lcPlayer) << "skipping a list entry:" << e.what();
        }
    }
    return out;
}

QVariantList channelsToList(const std::optional<QList<Channel>> &channels)
{
    return channels ? channel_qml::toList(*channels) : QVariantList();
}

// With duplicate ids the first match counts; -1 means that the id is not in the list.
qsizetype indexById(const QList<Channel> &list, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

QString formatPlaybackTime(std::chrono::milliseconds time)
{
    // Fractions of a second are cut off and negative times become zero. Hours appear only from one
    // hour on and are not padded: 3,725,000 ms gives 1:02:05, while 65,000 ms gives 01:05.
    const qint64 total = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(time).count());
    const qint64 hours = total / 3600;
    const qint64 minutes = (total / 60) % 60;
    const qint64 seconds = total % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hours > 0)
        return QString::number(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
    return two(minutes) + QLatin1Char(':') + two(seconds);
}

QString PlayerScreenState::formatTime(qint64 ms)
{
    return formatPlaybackTime(std::chrono::milliseconds(ms));
}

PlayerScreenState::PlayerScreenState(QObject *parent)
    : QObject(parent)
    , m_tv(DeviceInfo::instance().isTv())
{
    for (QTimer *timer : {&m_hideTimer, &m_errorTimer, &m_bannerTimer, &m_resumeTimer, &m_seekTimer})
        timer->setSingleShot(true);
    // The fit label and the resume text are translated when read, so announcing a change is enough
    // to refresh them.
    onLanguageChange(this, [this] {
        emit fitChanged();
        emit resumeChanged();
    });
    setTimings(m_timings);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        // While playback is paused or the list is open the timer runs out without effect and does
        // not restart itself; subscribe() re-arms it when playing resumes.
        const MpvEngine *engine = player();
        if (engine && engine->playing() && !m_listVisible)
            hideControls();
    });
    connect(&m_errorTimer, &QTimer::timeout, this, &PlayerScreenState::onErrorTimer);
    connect(&m_bannerTimer, &QTimer::timeout, this, [this] {
        m_banner.reset();
        emit bannerChanged();
    });
    connect(&m_resumeTimer, &QTimer::timeout, this, [this] { setResumeAt(std::nullopt); });
    connect(&m_seekTimer, &QTimer::timeout, this, [this] {
        m_seekDir = 0;
        emit seekDirChanged();
    });
    // A favourite toggled elsewhere, or channels that finish loading later, reach the screen
    // through this signal.
    connect(AppState::instance().channelsProvider(), &ChannelsNotifier::stateChanged, this,
            &PlayerScreenState::updateFavorite);
}

PlayerScreenState::~PlayerScreenState()
{
    // Destruction only drops the connections. Stopping playback or passing it to the mini player
    // is the work of leave().
    for (const auto &c : std::as_const(m_subscriptions))
        disconnect(c);
}

void PlayerScreenState::setService(PlayerService *service)
{
    // Set this before start(), because subscribe() connects to whichever service is in place at
    // that moment.
    m_service = service;
}

void PlayerScreenState::setStore(DatabaseService *store)
{
    m_store = store;
}

void PlayerScreenState::setTimings(const PlayerScreenTimings &timings)
{
    m_timings = timings;
    m_hideTimer.setInterval(timings.hideControlsAfter);
    m_errorTimer.setInterval(timings.errorAfter);
    m_bannerTimer.setInterval(timings.bannerFor);
    m_resumeTimer.setInterval(timings.resumeChipFor);
    m_seekTimer.setInterval(timings.seekIndicatorFor);
}

PlayerService &PlayerScreenState::service() const
{
    return m_service ? *m_service : PlayerService::instance();
}

DatabaseService &PlayerScreenState::store() const
{
    return m_store ? *m_store : DatabaseService::instance();
}

MpvEngine *PlayerScreenState::player() const
{
    // Can be null, so callers check it before use.
    return service().mainPlayer();
}

// --- arguments and derived values ---------------------------------------------------------------

void PlayerScreenState::setChannel(const Channel &channel)
{
    // Only records the channel; nothing plays until start() or play() runs.
    m_current = channel;
    emit currentChanged();
    updateFavorite();
}

void PlayerScreenState::setIsVod(std::optional<bool> isVod)
{
    m_isVodArgument = isVod;
    emit currentChanged();
}

void PlayerScreenState::setZapList(std::optional<QList<Channel>> zapList)
{
    m_zapList = std::move(zapList);
    m_zapModel.reset(zap());
    emit zapChanged();
    // The position of the current channel in the list depends on the list, so the values derived
    // from the channel are announced too.
    emit currentChanged();
}

void PlayerScreenState::setQueue(std::optional<QList<Channel>> queue)
{
    m_queue = std::move(queue);
    emit currentChanged();
}

const QList<Channel> &PlayerScreenState::zap() const
{
    // The shared empty list lets callers take a reference even when no list was given. A reference
    // to the real list holds only until setZapList() replaces it.
    static const QList<Channel> empty;
    return m_zapList ? *m_zapList : empty;
}

const QList<Channel> &PlayerScreenState::queueList() const
{
    static const QList<Channel> empty;
    return m_queue ? *m_queue : empty;
}

bool PlayerScreenState::isVod() const
{
    // A stream type other than live decides by itself, even against an argument of false. The
    // argument matters only for items typed as live.
    if (m_current.streamType != StreamType::Live)
        return true;
    return m_isVodArgument.value_or(false);
}

QString PlayerScreenState::group() const
{
    return m_current.groupTitle ? cleanCategoryName(*m_current.groupTitle) : QString();
}

int PlayerScreenState::zapIndex() const
{
    return static_cast<int>(indexById(zap(), m_current.id));
}

std::optional<Channel> PlayerScreenState::nextEpisode() const
{
    const QList<Channel> &q = queueList();
    const qsizetype i = indexById(q, m_current.id);
    // Covers both an item that is not in the queue and the last one. In a queue of three, index 1
    // leads to index 2, and index 2 has no successor.
    if (i < 0 || i + 1 >= q.size())
        return std::nullopt;
    return q[i + 1];
}

QString PlayerScreenState::nextTitle() const
{
    const auto next = nextEpisode();
    return next ? next->displayName : QString();
}

QString PlayerScreenState::fitLabelKey(int fit)
{
    switch (fit) {
    case 0:
        return QStringLiteral("Sığdır");
    case 1:
        return QStringLiteral("Doldur");
    default:
        return QStringLiteral("Uzat");
    }
}

QString PlayerScreenState::fitLabel() const
{
    // The three keys, spelled out for the translation table.
    switch (m_fit) {
    case 0:
        return tx(QStringLiteral("Sığdır"));
    case 1:
        return tx(QStringLiteral("Doldur"));
    default:
        return tx(QStringLiteral("Uzat"));
    }
}

QString PlayerScreenState::fitIcon() const
{
    static const QStringList icons = {QStringLiteral("fit_screen"), QStringLiteral("crop_free"),
                                      QStringLiteral("aspect_ratio")};
    // value() returns an empty string for an index outside the list, so an unexpected stored fit
    // yields no icon instead of an invalid access.
    return icons.value(m_fit);
}

QString PlayerScreenState::resumeText() const
{
    if (!m_resumeAt)
        return {};
    return txf(QStringLiteral("Kaldığın yerden: {t}"), {{"t", formatPlaybackTime(std::chrono::seconds(*m_resumeAt))}});
}

bool PlayerScreenState::looksAlive() const
{
    const MpvEngine *engine = player();
    // A known picture width without buffering counts as a running stream. The failure paths ask
    // this before they show an error.
    return engine && engine->videoWidth() >= 1 && !engine->buffering();
}

void PlayerScreenState::updateFavorite()
{
    bool favorite = false;
    // The flag is looked up in the loaded channels, not taken from m_current, whose copy does not
    // follow later toggles. Channels not loaded or an unknown id count as no favourite.
    if (const ChannelList &data = AppState::instance().channelsProvider()->data()) {
        const auto it =
            std::find_if(data->begin(), data->end(), [this](const Channel &c) { return c.id == m_current.id; });
        favorite = it != data->end() && it->isFavorite;
    }
    if (favorite == m_favorite)
        return;
    m_favorite = favorite;
    emit favoriteChanged();
}

// --- start and playing --------------------------------------------------------------------------

void PlayerScreenState::subscribe()
{
    // The connections are collected in m_subscriptions so that leave() can cut them together.
    // Without an engine none are made, not even those to the service.
    MpvEngine *engine = player();
    if (!engine)
        return;
    m_subscriptions.append(connect(engine, &MpvEngine::errorOccurred, this, &PlayerScreenState::onEngineError));
    m_subscriptions.append(connect(engine, &MpvEngine::videoWidthChanged, this, [this](int width) {
        // A width above zero means that a picture has arrived, which clears a shown or pending
        // error.
        if (width > 0)
            recovered();
    }));
    m_subscriptions.append(connect(engine, &MpvEngine::positionChanged, this, &PlayerScreenState::onPosition));
    m_subscriptions.append(connect(engine, &MpvEngine::completedChanged, this, [this](bool completed) {
        if (!completed)
            return;
        // A live stream never ends by itself: its end is a failure that the service recovers
        // from, and that shows once it gives up.
        if (!isVod()) {
            onEngineError(QStringLiteral("live stream ended"));
            return;
        }
        // The next episode starts even if its card was closed; closeNext() only hides the card.
        if (const auto next = nextEpisode())
            playDetached(*next);
    }));
    m_subscriptions.append(connect(engine, &MpvEngine::bufferingChanged, this, &PlayerScreenState::updateWaiting));
    m_subscriptions.append(connect(engine, &MpvEngine::playingChanged, this, &PlayerScreenState::updateWaiting));
    m_subscriptions.append(
        connect(&service(), &PlayerService::recoveringChanged, this, &PlayerScreenState::updateWaiting));
    // The signals report changes only, so the present state is read once here. A stream taken over
    // from the mini player may already be buffering.
    updateWaiting();
    // The service stopped trying: whatever the engine said last, the stream is lost.
    m_subscriptions.append(connect(&service(), &PlayerService::gaveUp, this, [this] {
        // This path does not wait for the error timer. The general text is used only when the
        // engine has not reported an error of its own.
        if (!looksAlive())
            setError(m_pendingError.isEmpty() ? QStringLiteral("stream lost") : m_pendingError);
    }));
    // Paused playback keeps the controls up; the timer is re-armed when it resumes.
    m_subscriptions.append(connect(engine, &MpvEngine::playingChanged, this, [this](bool playing) {
        // A timer still running is left alone, so resuming does not extend its time.
        if (playing && m_controlsVisible && !m_hideTimer.isActive())
            scheduleHide();
    }));
}

void PlayerScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    // Has to come before subscribe(), which returns without connecting if there is no main engine.
    service().initialize();
    m_fit = store().videoFit();
    emit fitChanged();
    subscribe();
    // After the first frame: the mini player steps aside and the item opens.
    QTimer::singleShot(0, this, [this] {
        // leave() can run before this queued call does; without the check, playback would start on
        // a screen already left.
        if (m_left)
            return;
        AppState::instance().setPipMode(false);
        runDetached(play(m_current, true), lcPlayer(), "opening the player");
    });
    scheduleHide();
}

void PlayerScreenState::playDetached(const Channel &channel)
{
    runDetached(play(channel), lcPlayer(), "playing");
}

// The channel is taken by value because callers pass references to m_current or to list entries,
// which may change or vanish while the coroutine waits.
QCoro::Task<void> PlayerScreenState::play(Channel channel, bool first)
{
    // An error still pending from the previous item must not appear over the new one.
    m_errorTimer.stop();
    // Back at zero, the first position above zero counts as progress in onPosition().
    m_lastPos = 0ms;
    m_current = channel;
    setError(std::nullopt);
    setResumeAt(std::nullopt);
    m_nextDismissed = false;
    setShowNext(false);
    emit currentChanged();
    updateFavorite();
    AppState::instance().setNowPlaying(channel);

    PlayerService &svc = service();
    // Opened from the mini player: the stream plays on untouched.
    if (first && svc.isCurrent(channel))
        co_return;

    // The screen may be destroyed during the waits below. After the first one, only locals are
    // used until this guard has been checked.
    QPointer<PlayerScreenState> self(this);
    if (isVod()) {
        QCoro::Task<std::optional<qint64>> lookup = store().getLastPosition(channel.id);
        const std::optional<qint64> saved = co_await std::move(lookup);
        QCoro::Task<void> opened = svc.playVod(channel);
        co_await std::move(opened);
        // A saved position of exactly 10 seconds offers no chip, 11 does. Comparing the ids drops
        // the result when another item was chosen during the wait.
        if (self && saved && *saved > kResumeChipAboveSecs && m_current.id == channel.id) {
            setResumeAt(saved);
            m_resumeTimer.start();
        }
        co_return;
    }
    QCoro::Task<void> opened = svc.playChannel(channel);
    co_await std::move(opened);
    // The first opening shows no banner; later switches do.
    if (!self || first)
        co_return;
    const qsizetype index = indexById(zap(), channel.id);
    // The number counts from one: index 2 gives "3", two spaces and the name. A channel outside
    // the zap list shows its name alone.
    flash(index >= 0 ? QString::number(index + 1) + QStringLiteral("  ") + channel.displayName : channel.displayName);
}

void PlayerScreenState::zapBy(int step)
{
    const QList<Channel> &list = zap();
    const auto n = static_cast<int>(list.size());
    if (n < 2)
        return;
    // A channel that is not in the list counts as the first one, so a step of 1 leads to the
    // second entry.
    const int from = std::max(zapIndex(), 0);
    // The remainder of a negative number is negative in C++, hence the added n. With five
    // channels, stepping back from index 0 gives (-1 + 5) % 5 = 4, the last one.
    const int to = ((from + step) % n + n) % n;
    playDetached(list[to]);
}

void PlayerScreenState::seekBy(int seconds)
{
    const MpvEngine *engine = player();
    if (!isVod() || !engine)
        return;
    auto target = engine->position() + std::chrono::seconds(seconds);
    if (target < 0ms)
        target = 0ms;
    const auto duration = engine->duration();
    // A jump past the end lands one second before it: at 95 s of 100 s, +10 gives 105 and becomes
    // 99. A duration of zero is treated as unknown and sets no upper limit.
    if (duration > 0ms && target > duration)
        target = duration - 1s;
    service().seek(target);
    m_seekDir = seconds > 0 ? 1 : (seconds < 0 ? -1 : 0);
    emit seekDirChanged();
    // Each further seek restarts the timer, so the direction is reset only after the last of a
    // series.
    m_seekTimer.start();
}

void PlayerScreenState::togglePause()
{
    service().togglePause();
}

void PlayerScreenState::flash(const QString &text)
{
    m_banner = text;
    emit bannerChanged();
    // Starting again gives a new text its full time even if an older banner was still showing.
    m_bannerTimer.start();
}

// --- controls -----------------------------------------------------------------------------------

void PlayerScreenState::setControlsVisible(bool visible)
{
    if (visible == m_controlsVisible)
        return;
    m_controlsVisible = visible;
    emit controlsVisibleChanged();
}

void PlayerScreenState::setListVisible(bool visible)
{
    if (visible == m_listVisible)
        return;
    m_listVisible = visible;
    emit listVisibleChanged();
}

void PlayerScreenState::scheduleHide()
{
    // Starting a running timer begins its wait anew, so the delay counts from the latest call.
    m_hideTimer.start();
}

void PlayerScreenState::hideControls()
{
    m_hideTimer.stop();
    setControlsVisible(false);
    emit focusRootRequested();
}

void PlayerScreenState::showControls()
{
    // Focus moves to the play button only when the controls were hidden. If they are already up it
    // stays where the user put it, and only the hide delay is renewed.
    if (!m_controlsVisible) {
        setControlsVisible(true);
        emit focusPlayRequested();
    }
    scheduleHide();
}

// True means that the key was used here; false leaves it to the focused control or list. Media,
// channel, page and F keys work in any state, whereas arrows and the select keys act here only
// while controls and list are both hidden.
bool PlayerScreenState::handleKey(int key, bool repeat)
{
    switch (key) {
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_Space:
        togglePause();
        showControls();
        return true;
    case Qt::Key_AudioForward:
        seekBy(30);
        return true;
    case Qt::Key_AudioRewind:
        seekBy(-30);
        return true;
    case Qt::Key_ChannelUp:
    case Qt::Key_PageUp:
        // Up means towards the start of the list, as with a list shown on screen, so channel up
        // lowers the index.
        zapBy(-1);
        return true;
    case Qt::Key_ChannelDown:
    case Qt::Key_PageDown:
        zapBy(1);
        return true;
    case Qt::Key_F:
        emit fullscreenToggleRequested();
        return true;
    default:
        break;
    }
    // Focus movement and activation happen inside the controls and the list.
    if (m_controlsVisible || m_listVisible) {
        // A held key does not renew the delay; a fresh press does. With the list open, the timer
        // runs out without effect.
        if (!repeat)
            scheduleHide();
        return false;
    }
    const bool vod = isVod();
    switch (key) {
    case Qt::Key_Up:
        vod ? showControls() : zapBy(-1);
        return true;
    case Qt::Key_Down:
        vod ? showControls() : zapBy(1);
        return true;
    case Qt::Key_Left:
        // Without a zap list, a live channel still uses up the key but nothing opens.
        if (vod)
            seekBy(-10);
        else if (!zap().isEmpty())
            openList();
        return true;
    case Qt::Key_Right:
        vod ? seekBy(10) : showControls();
        return true;
    case Qt::Key_Select:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        showControls();
        return true;
    default:
        return false;
    }
}

void PlayerScreenState::tap()
{
    if (m_controlsVisible)
        hideControls();
    else
        showControls();
}

void PlayerScreenState::doubleTap(qreal x, qreal width)
{
    if (!isVod())
        return;
    // The exact middle counts as the right half: at a width of 800, x = 400 skips forward and x =
    // 399 goes back.
    seekBy(x >= width / 2 ? 10 : -10);
}

void PlayerScreenState::swipeEnded(qreal velocityY)
{
    // The limit itself is not enough: a speed of 400 does nothing, 401 in either direction changes
    // the channel.
    if (isVod() || std::abs(velocityY) <= kSwipeVelocity)
        return;
    // Downward goes to the previous channel, upward to the next.
    zapBy(velocityY > 0 ? -1 : 1);
}

// Returns true when the screen should close. An open list is closed first; visible controls take
// up one more step on a TV only, elsewhere the screen closes with them still showing.
bool PlayerScreenState::back()
{
    if (m_listVisible) {
        closeList();
        return false;
    }
    if (m_controlsVisible && m_tv) {
        hideControls();
        return false;
    }
    return true;
}

void PlayerScreenState::cycleFit()
{
    m_fit = (m_fit + 1) % kFitCount;
    emit fitChanged();
    // Stored in the background, so the new fit does not wait for the database.
    runDetached(store().setSetting(Settings::videoFit, m_fit), lcPlayer(), "storing the picture fit");
    flash(txf(QStringLiteral("Görüntü: {fit}"), {{"fit", fitLabel()}}));
}

void PlayerScreenState::openList()
{
    m_hideTimer.stop();
    // hideControls() is not used here, because it would ask for focus on the root just as the list
    // opens.
    setControlsVisible(false);
    setListVisible(true);
    emit listOpened();
}

void PlayerScreenState::closeList()
{
    setListVisible(false);
    emit focusRootRequested();
}

void PlayerScreenState::chooseFromList(int row)
{
    const QList<Channel> &list = zap();
    if (row < 0 || row >= list.size())
        return;
    // Copied, because the signals sent by closeList() can run code that replaces the list.
    // Choosing the channel already playing only closes the list.
    const Channel chosen = list[row];
    closeList();
    if (chosen.id != m_current.id)
        playDetached(chosen);
}

void PlayerScreenState::requestMini()
{
    // Set before the signal, since a handler may call leave() right away and that is where the
    // flag is read.
    m_toMini = true;
    emit closeRequested();
}

void PlayerScreenState::restartFromBeginning()
{
    service().seek(0ms);
    m_resumeTimer.stop();
    setResumeAt(std::nullopt);
}

void PlayerScreenState::playNext()
{
    if (const auto next = nextEpisode())
        playDetached(*next);
}

void PlayerScreenState::closeNext()
{
    // Remembered until the next play(); otherwise the next position update would bring the card
    // straight back.
    m_nextDismissed = true;
    setShowNext(false);
}

void PlayerScreenState::retry()
{
    playDetached(m_current);
}

void PlayerScreenState::toggleFavorite()
{
    // Only a request: m_favorite changes once the channels provider reports its new state and
    // updateFavorite() runs.
    AppState::instance().channelsProvider()->requestToggleFavorite(m_current.id);
}

void PlayerScreenState::tracksOpened()
{
    // Keeps the controls up until something calls scheduleHide() again, such as a key press.
    m_hideTimer.stop();
}

void PlayerScreenState::setResumeAt(std::optional<qint64> secs)
{
    if (secs == m_resumeAt)
        return;
    m_resumeAt = secs;
    emit resumeChanged();
}

void PlayerScreenState::setShowNext(bool show)
{
    if (show == m_showNext)
        return;
    m_showNext = show;
    emit showNextChanged();
}

// --- failures -----------------------------------------------------------------------------------

void PlayerScreenState::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void PlayerScreenState::onEngineError(const QString &text)
{
    // Not shown yet. Each error restarts the delay, and a picture or a moving position in the
    // meantime cancels it through recovered().
    m_pendingError = text;
    m_errorTimer.start();
}

void PlayerScreenState::onErrorTimer()
{
    // Shown only once the service has given up: no live picture, no recovery running, and its
    // attempts used up.
    const PlayerService &svc = service();
    // The limit follows the item the service is playing, since the retry count belongs to that
    // item.
    const int limit = svc.currentIsVod() ? PlayerService::kMaxVodRetries : PlayerService::kMaxLiveRetries;
    // The timer is not started again here. If the service fails later on, its gaveUp signal shows
    // the error instead.
    if (looksAlive() || svc.recovering() || svc.retryCount() < limit)
        return;
    setError(m_pendingError);
}

void PlayerScreenState::updateWaiting()
{
    const MpvEngine *engine = player();
    // A stream that ended or failed leaves its last picture standing while the service
    // recovers; a stream that plays on through a glitch is no wait.
    const bool waiting = engine && (engine->buffering() || (service().recovering() && !engine->playing()));
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    emit waitingChanged();
}

void PlayerScreenState::recovered()
{
    m_errorTimer.stop();
    setError(std::nullopt);
}

void PlayerScreenState::onPosition(std::chrono::milliseconds position)
{
    // A repeated position proves nothing; only a changed one above zero shows that the stream is
    // moving.
    if (position > 0ms && position != m_lastPos) {
        m_lastPos = position;
        if (m_error || m_errorTimer.isActive())
            recovered();
    }
    const MpvEngine *engine = player();
    // Once shown, the card stays until closeNext() or the next play(), even if the user seeks back
    // out of the last stretch.
    if (!engine || !isVod() || m_showNext || m_nextDismissed || !hasNext())
        return;
    if (nextCardDue(position, engine->duration()))
        setShowNext(true);
}

bool PlayerScreenState::nextCardDue(std::chrono::milliseconds position, std::chrono::milliseconds duration)
{
    // A 60-second item is due from 30 seconds on, a 45-second one never. An unknown duration of
    // zero fails the first test.
    return duration >= kNextMinDuration && duration - position <= kNextWithin;
}

// --- leaving ------------------------------------------------------------------------------------

void PlayerScreenState::leave()
{
    if (m_left)
        return;
    // Also stops the opening that start() queued, if it has not run yet.
    m_left = true;
    // Cut before playback stops, so that the engine's last signals cannot raise an error or start
    // the next episode here.
    for (const auto &c : std::as_const(m_subscriptions))
        disconnect(c);
    m_subscriptions.clear();
    for (QTimer *timer : {&m_hideTimer, &m_errorTimer, &m_bannerTimer, &m_resumeTimer, &m_seekTimer})
        timer->stop();

    PlayerService &svc = service();
    AppState &app = AppState::instance();
    // The mini player takes over if the user asked for it or the service wants it on exit, but
    // only without a shown error and while the service still plays this very channel.
    if ((m_toMini || svc.miniOnExit()) && !m_error && svc.isCurrent(m_current)) {
        // The lists are handed over before the mini player is switched on, so they are in place
        // when it appears.
        svc.setHandOver(m_zapList, m_queue, isVod());
        app.setPipMode(true);
    } else {
        // Nothing of this screen is touched once it is gone.
        runDetached(
            [](PlayerService *service, AppState *state) -> QCoro::Task<void> {
                // The lambda captures nothing because it is a temporary that ends with this
                // statement; its parameters live on in the coroutine while it waits.
                QCoro::Task<void> stopped = service->stop();
                co_await std::move(stopped);
                // Bumped only after the stop has finished, so the history lists reload from what
                // was saved by then.
                state->bumpHistoryVersion();
                state->setNowPlaying(std::nullopt);
            }(&svc, &app),
            lcPlayer(), "stopping playback");
    }
    emit leaveFullscreenRequested();
}

// --- QML forms ----------------------------------------------------------------------------------

QVariantMap PlayerScreenState::channelValue() const
{
    return channel_qml::toMap(m_current);
}

void PlayerScreenState::setChannelValue(const QVariantMap &map)
{
    try {
        setChannel(channel_qml::playableFromMap(map));
    } catch (const ArgumentError &e) {
        // A map that is no playable channel is logged, and the current channel stays as it was.
        qCWarning(lcPlayer) << "not a channel:" << e.what();
    }
}

QVariant PlayerScreenState::isVodArgument() const
{
    return m_isVodArgument ? QVariant(*m_isVodArgument) : QVariant();
}

void PlayerScreenState::setIsVodArgument(const QVariant &value)
{
    // Undefined and null clear the argument, while false is a value of its own and reads back as
    // such.
    setIsVod(value.isValid() && !value.isNull() ? std::optional<bool>(value.toBool()) : std::nullopt);
}

QVariant PlayerScreenState::zapListValue() const
{
    // A missing list reads back as an empty one, so QML cannot tell the two apart here.
    return channelsToList(m_zapList);
}

void PlayerScreenState::setZapListValue(const QVariant &value)
{
    setZapList(channelsFrom(value));
}

QVariant PlayerScreenState::queueValue() const
{
    return channelsToList(m_queue);
}

void PlayerScreenState::setQueueValue(const QVariant &value)
{
    // Goes through the same conversion as the zap list, so null clears the queue and nextEpisode()
    // then finds nothing.
    setQueue(channelsFrom(value));
}
