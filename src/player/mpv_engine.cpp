/*
 * Drives one mpv core from a Qt object. Playback calls go out as asynchronous requests, and what
 * mpv reports comes back as events that update cached state and emit signals when it changes.
 * mpv's wakeup callback only posts drainEvents to the object's own thread, where the events are
 * handled. With the "libmpv" video output, open holds the file back until
 * setRenderContextReady(true). The core is shared with the render share and ends when the last
 * holder lets go, which dispose or the destructor sets off.
 */
#include "player/mpv_engine.h"

#include "player/mpv_render_share.h"
#include "utils/log.h"
#include "utils/redact.h"

#include <QCoroFuture>
#include <QMetaObject>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <mpv/client.h>

#include <array>
#include <cmath>
#include <stdexcept>

using namespace std::chrono_literals;

// One row of the observation table: the property, the format asked for and the method that takes
// its changes. That method must still check the format it gets, because mpv sends a change without
// data when a property is unavailable.
struct MpvEngine::ObservedProperty
{
    const char *name;
    mpv_format format;
    void (MpvEngine::*apply)(const mpv_event_property &);
};

namespace {

// Error-level messages that say nothing about the stream: decoders complain about frames they
// cannot decode yet (a live stream joined between key frames), and a machine without a sound
// device fails every audio output in turn while the picture plays on.
bool saysNothingAboutTheStream(const QString &prefix, const QString &text)
{
    static const QStringList decoders = {QStringLiteral("ffmpeg/video"), QStringLiteral("ffmpeg/audio"),
                                         QStringLiteral("vd"), QStringLiteral("ad")};
    // Audio output messages may carry the driver after "ao/", so the start of the prefix is enough
    // there; a decoder's prefix must match as a whole.
    return decoders.contains(prefix) || prefix == QLatin1String("ao") || prefix.startsWith(QLatin1String("ao/")) ||
           text.contains(QLatin1String("initialize audio device"));
}

std::chrono::milliseconds secondsToMs(double seconds)
{
    // Rounding NaN or infinity to an integer has no defined result, so these become 0, as negative
    // times do. 1.2346 seconds gives 1235 ms.
    if (!std::isfinite(seconds) || seconds < 0)
        return 0ms;
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

QString formatSeconds(std::chrono::milliseconds value)
{
    // QString::number ignores the locale, so mpv gets a decimal point in any language: 90500 ms
    // gives "90.500".
    return QString::number(static_cast<double>(value.count()) / 1000.0, 'f', 3);
}

QString trackChoice(std::optional<int> id)
{
    // "no" is mpv's value for switching a track type off.
    return id ? QString::number(*id) : QStringLiteral("no");
}

const mpv_node *mapValue(const mpv_node &map, const char *key)
{
    // A node map keeps its keys and values in two parallel arrays. The pointer returned leads into
    // the node itself; for event data that memory lasts only until the next mpv_wait_event, so
    // callers copy what they keep.
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i) {
        if (qstrcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    }
    return nullptr;
}

QString stringValue(const mpv_node &map, const char *key)
{
    const mpv_node *value = mapValue(map, key);
    return value && value->format == MPV_FORMAT_STRING ? QString::fromUtf8(value->u.string) : QString();
}

bool flagValue(const mpv_node &map, const char *key)
{
    const mpv_node *value = mapValue(map, key);
    return value && value->format == MPV_FORMAT_FLAG && value->u.flag;
}

MpvTrack::Type trackType(const QString &type)
{
    if (type == QLatin1String("video"))
        return MpvTrack::Type::Video;
    if (type == QLatin1String("audio"))
        return MpvTrack::Type::Audio;
    if (type == QLatin1String("sub"))
        return MpvTrack::Type::Subtitle;
    return MpvTrack::Type::Other;
}

std::optional<int> trackIdOf(const mpv_event_property &property)
{
    if (property.format != MPV_FORMAT_NODE)
        return std::nullopt;
    const auto *node = static_cast<const mpv_node *>(property.data);
    // "aid" and "sid" hold either a number or a word, which is why they are observed as nodes and
    // not as integers.
    if (node->format != MPV_FORMAT_INT64)
        return std::nullopt; // "no", "auto"
    return static_cast<int>(node->u.int64);
}

} // namespace

// ffmpeg checks nested protocols against this list as well: "https" also needs "tls" and "tcp",
// and encrypted HLS segments need "crypto". Removing one of those breaks streams whose address
// never names it.
const QStringList &MpvEngine::protocolWhitelist()
{
    static const QStringList list = {
        QStringLiteral("udp"),  QStringLiteral("rtp"),   QStringLiteral("tcp"),
        QStringLiteral("tls"),  QStringLiteral("data"),  QStringLiteral("file"),
        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("crypto"),
    };
    return list;
}

// The rows may be reordered freely, since the constructor and handleEvent index the same table.
// The declared size must match the rows: with too few of them, the remaining entries would hold
// null pointers.
std::span<const MpvEngine::ObservedProperty> MpvEngine::observedProperties()
{
    // Observed once at creation; reply_userdata is the index into this table.
    static const std::array<ObservedProperty, 9> table = {{
        {"pause", MPV_FORMAT_FLAG, &MpvEngine::applyPause},
        {"paused-for-cache", MPV_FORMAT_FLAG, &MpvEngine::applyPausedForCache},
        {"time-pos", MPV_FORMAT_DOUBLE, &MpvEngine::applyTimePos},
        {"duration", MPV_FORMAT_DOUBLE, &MpvEngine::applyDuration},
        {"width", MPV_FORMAT_INT64, &MpvEngine::applyWidth},
        {"speed", MPV_FORMAT_DOUBLE, &MpvEngine::applySpeed},
        {"track-list", MPV_FORMAT_NODE, &MpvEngine::applyTrackList},
        {"aid", MPV_FORMAT_NODE, &MpvEngine::applyAid},
        {"sid", MPV_FORMAT_NODE, &MpvEngine::applySid},
    }};
    return table;
}

MpvEngine::MpvEngine(const MpvEngineConfig &config, QObject *parent)
    : QObject(parent)
    , m_needsRenderContext(config.videoOutput == QLatin1String("libmpv"))
{
    mpv_handle *raw = mpv_create();
    if (!raw)
        throw std::runtime_error("mpv could not be created (LC_NUMERIC must be \"C\")");
    // The deleter is attached at once, so the core is destroyed even if the constructor throws
    // further down; the destructor does not run in that case, but the members' own destructors do.
    m_handle = std::shared_ptr<mpv_handle>(raw, [](mpv_handle *handle) { mpv_terminate_destroy(handle); });
    m_renderShare = std::make_shared<MpvRenderShare>();
    // A second reference to the core: it stays alive until this one and m_handle are both
    // released.
    m_renderShare->handle = m_handle;

    const QString demuxerBytes = QString::number(config.demuxerMaxBytes);
    const std::array<std::pair<const char *, QString>, 13> options = {{
        {"config", QStringLiteral("no")},
        {"terminal", QStringLiteral("no")},
        {"idle", QStringLiteral("yes")},
        {"input-default-bindings", QStringLiteral("no")},
        {"input-vo-keyboard", QStringLiteral("no")},
        {"audio-display", QStringLiteral("no")},
        {"ytdl", QStringLiteral("no")},
        {"hwdec", QStringLiteral("no")},
        {"vo", config.videoOutput},
        {"ao", config.audioOutput},
        {"demuxer-max-bytes", demuxerBytes},
        {"demuxer-max-back-bytes", demuxerBytes},
        // mpv passes this to ffmpeg; the brackets keep the commas inside one value.
        {"stream-lavf-o", QStringLiteral("protocol_whitelist=[%1]").arg(protocolWhitelist().join(QLatin1Char(',')))},
    }};
    // Options are set before mpv_initialize, because some, such as "config", take effect only
    // there. An empty value is skipped and leaves mpv's default in place; a rejected one is logged
    // and does not stop the start.
    for (const auto &[name, value] : options) {
        if (value.isEmpty())
            continue;
        if (const int rc = mpv_set_option_string(raw, name, value.toUtf8().constData()); rc < 0)
            qCWarning(lcPlayer) << "mpv option" << name << "rejected:" << mpv_error_string(rc);
    }
    mpv_request_log_messages(raw, config.logLevel.toUtf8().constData());

    const auto table = observedProperties();
    for (std::size_t i = 0; i < table.size(); ++i)
        mpv_observe_property(raw, i, table[i].name, table[i].format);

    if (const int rc = mpv_initialize(raw); rc < 0)
        throw std::runtime_error(std::string("mpv could not be initialised: ") + mpv_error_string(rc));
    // Comes last, when everything is set up: from here on mpv's threads may call onWakeup with
    // this object.
    mpv_set_wakeup_callback(raw, &MpvEngine::onWakeup, this);
}

MpvEngine::~MpvEngine()
{
    // After dispose() the handle has been moved out and nothing is left to do.
    if (!m_handle)
        return;
    // The callback holds a bare pointer to this object, so it is removed before anything else is
    // taken down.
    mpv_set_wakeup_callback(m_handle.get(), nullptr, nullptr);
    sendCommand({QStringLiteral("stop")});
    // The references are kept until "disposing" has been emitted, so directly connected receivers
    // still find a live core while they let go of it. Only then are they released; if they are the
    // last ones, mpv_terminate_destroy runs here and blocks until the core has wound down.
    std::shared_ptr<mpv_handle> shared = m_renderShare->dispose();
    emit disposing();
    shared.reset();
    m_handle.reset();
}

void MpvEngine::onWakeup(void *context)
{
    // Called on one of mpv's threads: only post, never touch mpv from here.
    auto *self = static_cast<MpvEngine *>(context);
    // exchange returns the old value, so a burst of wakeups queues one drain and not one for each
    // event.
    if (!self->m_drainPosted.exchange(true))
        QMetaObject::invokeMethod(self, &MpvEngine::drainEvents, Qt::QueuedConnection);
}

void MpvEngine::drainEvents()
{
    // Cleared before the loop, not after it: an event that arrives while the loop runs posts
    // another drain, which at worst finds nothing. Cleared afterwards, an event arriving between
    // the last poll and the clearing could stay unread.
    m_drainPosted = false;
    // The handle is tested on each round because a slot called from handleEvent may dispose the
    // engine. The timeout of 0 keeps the poll from blocking the thread.
    while (m_handle) {
        const mpv_event *event = mpv_wait_event(m_handle.get(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvEngine::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto table = observedProperties();
        // The index is the one given to mpv_observe_property, so it picks the row whose method
        // understands this property.
        if (event.reply_userdata < table.size())
            (this->*table[event.reply_userdata].apply)(*static_cast<const mpv_event_property *>(event.data));
        break;
    }
    case MPV_EVENT_LOG_MESSAGE:
        handleLogMessage(event);
        break;
    case MPV_EVENT_START_FILE:
        // After open() these values are already set and nothing is emitted again; they matter when
        // mpv starts a file in any other way.
        updateCompleted(false);
        updateActive(true);
        updateBuffering(true, m_pausedForCache);
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        // mpv sends this once playback runs after a load or a seek. That ends the opening phase,
        // while a pause for the cache is tracked separately and kept.
        updateBuffering(false, m_pausedForCache);
        break;
    case MPV_EVENT_END_FILE:
        handleEndFile(event);
        break;
    case MPV_EVENT_IDLE:
        // The core reports idle once after it starts, possibly after a file was asked for that
        // waits for the render context; that file is still to come.
        if (m_pendingOpen)
            break;
        updateActive(false);
        updateBuffering(false, false);
        break;
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY:
        // The return codes at the call sites only tell whether a request was queued; a failure
        // while mpv carries it out arrives here.
        if (event.error < 0)
            qCWarning(lcPlayer) << "mpv request failed:" << mpv_error_string(event.error);
        break;
    default:
        break;
    }
}

void MpvEngine::handleLogMessage(const mpv_event &event)
{
    const auto *message = static_cast<const mpv_event_log_message *>(event.data);
    const QString prefix = QString::fromUtf8(message->prefix);
    const QString text = scrubbed(QString::fromUtf8(message->text).trimmed());
    // mpv's level numbers grow with verbosity, so a larger number is less serious: warnings and
    // below are only logged.
    if (message->log_level > MPV_LOG_LEVEL_ERROR) {
        qCInfo(lcPlayer).noquote() << "mpv" << prefix << text;
        return;
    }
    qCWarning(lcPlayer).noquote() << "mpv" << prefix << text;
    if (saysNothingAboutTheStream(prefix, text))
        return;
    // A server that dies mid-stream shows up only here: mpv treats the drained cache as an
    // ordinary end of file.
    emit errorOccurred(text);
}

void MpvEngine::handleEndFile(const mpv_event &event)
{
    const auto *end = static_cast<const mpv_event_end_file *>(event.data);
    switch (end->reason) {
    case MPV_END_FILE_REASON_EOF:
        // Buffering and active fall before "completed" rises, so a receiver of completedChanged
        // already sees an engine at rest and may open the next file from there.
        updateBuffering(false, false);
        updateActive(false);
        updateCompleted(true);
        break;
    case MPV_END_FILE_REASON_ERROR:
        updateBuffering(false, false);
        updateActive(false);
        emit errorOccurred(QString::fromUtf8(mpv_error_string(end->error)));
        break;
    default:
        // STOP also ends the previous file when a new one replaces it; stop() itself clears
        // the active state.
        break;
    }
}

bool MpvEngine::setMpvProperty(const QString &name, const QString &value)
{
    if (!m_handle)
        return false;
    // Synchronous, unlike setPropertyAsync, because the caller is told whether mpv took the value.
    const int rc = mpv_set_property_string(m_handle.get(), name.toUtf8().constData(), value.toUtf8().constData());
    if (rc < 0)
        qCWarning(lcPlayer) << "mpv property" << name << "rejected:" << mpv_error_string(rc);
    return rc >= 0;
}

std::optional<QString> MpvEngine::mpvProperty(const QString &name) const
{
    if (!m_handle)
        return std::nullopt;
    char *value = mpv_get_property_string(m_handle.get(), name.toUtf8().constData());
    // mpv returns null for an unknown or currently unavailable property. Otherwise the text is
    // mpv's own allocation and has to go back through mpv_free once it is copied.
    if (!value)
        return std::nullopt;
    QString result = QString::fromUtf8(value);
    mpv_free(value);
    return result;
}

void MpvEngine::open(const QString &url, std::optional<std::chrono::milliseconds> start)
{
    if (!m_handle)
        return;
    // The state changes at once instead of waiting for mpv's events, so loading shows even while
    // the file waits for the render context. A second open during that wait replaces the first.
    m_currentUrl = url;
    updateCompleted(false);
    updateActive(true);
    updateBuffering(true, m_pausedForCache);
    // vo=libmpv fails the file with "No render context set" when it starts before the surface.
    if (m_needsRenderContext && !m_renderContextReady) {
        m_pendingOpen = PendingOpen{url, start};
        return;
    }
    loadNow(PendingOpen{url, start});
}

void MpvEngine::loadNow(const PendingOpen &request)
{
    m_pendingOpen.reset();
    // mpv keeps "pause" across files, so without this a file opened after a paused one would start
    // paused.
    setPropertyAsync("pause", QStringLiteral("no"));

    // Named arguments: the positional layout of "loadfile" differs between mpv versions.
    const QByteArray url = request.url.toUtf8();
    // A start of 90500 ms gives "start=90.500". The nodes below only point at the bytes, so both
    // texts are kept in named variables that live until the command has been sent.
    const QByteArray options =
        request.start ? QStringLiteral("start=%1").arg(formatSeconds(*request.start)).toUtf8() : QByteArray();
    std::array<mpv_node, 4> values{};
    std::array<char *, 4> keys = {const_cast<char *>("name"), const_cast<char *>("url"), const_cast<char *>("flags"),
                                  const_cast<char *>("options")};
    values[0].format = MPV_FORMAT_STRING;
    values[0].u.string = const_cast<char *>("loadfile");
    values[1].format = MPV_FORMAT_STRING;
    values[1].u.string = const_cast<char *>(url.constData());
    values[2].format = MPV_FORMAT_STRING;
    values[2].u.string = const_cast<char *>("replace");
    values[3].format = MPV_FORMAT_STRING;
    values[3].u.string = const_cast<char *>(options.constData());
    mpv_node_list list{};
    // Without a start time the fourth entry is left out, and no "options" argument is sent.
    list.num = request.start ? 4 : 3;
    list.values = values.data();
    list.keys = keys.data();
    mpv_node command{};
    command.format = MPV_FORMAT_NODE_MAP;
    command.u.list = &list;
    if (const int rc = mpv_command_node_async(m_handle.get(), 0, &command); rc < 0)
        emit errorOccurred(QString::fromUtf8(mpv_error_string(rc)));
}

void MpvEngine::play()
{
    setPropertyAsync("pause", QStringLiteral("no"));
}

void MpvEngine::pause()
{
    setPropertyAsync("pause", QStringLiteral("yes"));
}

void MpvEngine::stop()
{
    // A file still waiting is dropped, or a render context that becomes ready later would start it
    // after the stop.
    m_pendingOpen.reset();
    m_currentUrl.clear();
    // Cleared here because handleEndFile ignores the STOP reason. "completed" is left alone, as a
    // stop is not an end of playback.
    updateActive(false);
    updateBuffering(false, false);
    sendCommand({QStringLiteral("stop")});
}

void MpvEngine::seek(std::chrono::milliseconds position)
{
    // "absolute" counts from the start of the file; mpv's default would move relative to the
    // current position.
    sendCommand({QStringLiteral("seek"), formatSeconds(position), QStringLiteral("absolute")});
}

void MpvEngine::selectAudioTrack(std::optional<int> id)
{
    setPropertyAsync("aid", trackChoice(id));
}

void MpvEngine::selectSubtitleTrack(std::optional<int> id)
{
    setPropertyAsync("sid", trackChoice(id));
}

void MpvEngine::setRate(double rate)
{
    setPropertyAsync("speed", QString::number(rate, 'g', 6));
}

QCoro::Task<void> MpvEngine::dispose()
{
    // A second call finds no handle and finishes at once.
    if (!m_handle)
        co_return;
    // No further drain is posted after this; one already in the queue finds m_handle empty later
    // and does nothing.
    mpv_set_wakeup_callback(m_handle.get(), nullptr, nullptr);
    m_pendingOpen.reset();
    // Nothing plays on while a surface or the window still holds the render context.
    sendCommand({QStringLiteral("stop")});
    // As in the destructor, m_handle is still set while "disposing" is emitted, so receivers can
    // free their render context before the core's references go to the worker.
    std::shared_ptr<mpv_handle> shared = m_renderShare->dispose();
    emit disposing();
    // mpv_terminate_destroy waits for the core to wind down; keep that off the UI thread. A
    // render context still bound to the core keeps it alive until it is freed.
    // (Kept out of the co_await expression: g++ 12 destroys temporaries there twice.)
    QFuture<void> destroyed = QtConcurrent::run([handle = std::move(m_handle), shared = std::move(shared)]() mutable {
        shared.reset();
        handle.reset();
    });
    // m_handle is empty by now, so calls that need mpv return early during the wait. Nothing after
    // this line touches the object, and its destructor would find no handle either.
    co_await destroyed;
}

void MpvEngine::setRenderContextReady(bool ready)
{
    // When the context goes away the flag falls too, and the next open waits again; a file already
    // loaded is not touched.
    m_renderContextReady = ready;
    if (ready && m_pendingOpen)
        loadNow(*m_pendingOpen);
}

void MpvEngine::setPropertyAsync(const char *name, const QString &value)
{
    if (!m_handle)
        return;
    const QByteArray bytes = value.toUtf8();
    // For MPV_FORMAT_STRING mpv expects the address of the char pointer, not the pointer itself.
    // It copies the value, so the bytes may go when this method returns.
    const char *text = bytes.constData();
    if (const int rc = mpv_set_property_async(m_handle.get(), 0, name, MPV_FORMAT_STRING, &text); rc < 0)
        qCWarning(lcPlayer) << "mpv property" << name << "rejected:" << mpv_error_string(rc);
}

void MpvEngine::sendCommand(const QStringList &arguments)
{
    if (!m_handle)
        return;
    // This list owns the UTF-8 texts that argv merely points into, so it has to live until the
    // command is sent. The null pointer added at the end is how mpv finds the end of the
    // arguments.
    QList<QByteArray> bytes;
    bytes.reserve(arguments.size());
    for (const QString &argument : arguments)
        bytes.append(argument.toUtf8());
    std::vector<const char *> argv;
    argv.reserve(bytes.size() + 1);
    for (const QByteArray &argument : bytes)
        argv.push_back(argument.constData());
    argv.push_back(nullptr);
    if (const int rc = mpv_command_async(m_handle.get(), 0, argv.data()); rc < 0)
        qCWarning(lcPlayer) << "mpv command" << arguments.first() << "failed:" << mpv_error_string(rc);
}

QString MpvEngine::scrubbed(QString text) const
{
    // Stream URLs carry account credentials; keep only their origin in anything we pass on.
    if (!m_currentUrl.isEmpty()) {
        const QUrl url(m_currentUrl);
        const QString origin =
            url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
        // The exact address is replaced before the general redaction, which could alter it so that
        // it no longer matches. Scheme, host and port remain.
        text.replace(m_currentUrl, origin + QStringLiteral("/…"));
    }
    // Any other address mpv quotes (a redirect, an HLS segment) is redacted as well.
    return redact::inLog(std::move(text));
}

void MpvEngine::applyPause(const mpv_event_property &property)
{
    const bool paused = property.format == MPV_FORMAT_FLAG && *static_cast<const int *>(property.data);
    if (paused == m_paused)
        return;
    // playing() is read before and after the change, so playingChanged goes out only when its
    // result differs; updateActive does the same.
    const bool wasPlaying = playing();
    m_paused = paused;
    emit pausedChanged(m_paused);
    if (wasPlaying != playing())
        emit playingChanged(playing());
}

void MpvEngine::applyPausedForCache(const mpv_event_property &property)
{
    // Changes the cache half of the buffering state and hands the opening half back as it is.
    updateBuffering(m_opening, property.format == MPV_FORMAT_FLAG && *static_cast<const int *>(property.data));
}

void MpvEngine::applyTimePos(const mpv_event_property &property)
{
    // An unavailable value, as when no file is loaded, resets the position to 0. Comparing whole
    // milliseconds drops changes too small to show.
    const auto position =
        property.format == MPV_FORMAT_DOUBLE ? secondsToMs(*static_cast<const double *>(property.data)) : 0ms;
    if (position == m_position)
        return;
    m_position = position;
    emit positionChanged(m_position);
}

void MpvEngine::applyDuration(const mpv_event_property &property)
{
    const auto duration =
        property.format == MPV_FORMAT_DOUBLE ? secondsToMs(*static_cast<const double *>(property.data)) : 0ms;
    if (duration == m_duration)
        return;
    m_duration = duration;
    emit durationChanged(m_duration);
}

void MpvEngine::applyWidth(const mpv_event_property &property)
{
    // 0 stands for no video, so a width above 0 tells that the picture's size is known.
    const int width =
        property.format == MPV_FORMAT_INT64 ? static_cast<int>(*static_cast<const int64_t *>(property.data)) : 0;
    if (width == m_videoWidth)
        return;
    m_videoWidth = width;
    emit videoWidthChanged(m_videoWidth);
}

void MpvEngine::applySpeed(const mpv_event_property &property)
{
    // Unlike position and duration, the rate keeps its last value when the property is
    // unavailable.
    if (property.format != MPV_FORMAT_DOUBLE)
        return;
    const double rate = *static_cast<const double *>(property.data);
    if (qFuzzyCompare(rate, m_rate))
        return;
    m_rate = rate;
    emit rateChanged(m_rate);
}

void MpvEngine::applyTrackList(const mpv_event_property &property)
{
    // mpv sends the whole list on each change, so it is rebuilt and compared as a whole. Data in
    // another format gives an empty list, which clears the old tracks.
    QList<MpvTrack> tracks;
    if (property.format == MPV_FORMAT_NODE) {
        const auto *node = static_cast<const mpv_node *>(property.data);
        if (node->format == MPV_FORMAT_NODE_ARRAY) {
            for (int i = 0; i < node->u.list->num; ++i) {
                const mpv_node &entry = node->u.list->values[i];
                const mpv_node *id = mapValue(entry, "id");
                MpvTrack track;
                // mpv numbers tracks separately for each type, so audio 1 and subtitle 1 can both
                // exist; a track is identified by type and id together.
                track.id = id && id->format == MPV_FORMAT_INT64 ? static_cast<int>(id->u.int64) : 0;
                track.type = trackType(stringValue(entry, "type"));
                track.language = stringValue(entry, "lang");
                track.title = stringValue(entry, "title");
                track.codec = stringValue(entry, "codec");
                track.selected = flagValue(entry, "selected");
                track.external = flagValue(entry, "external");
                tracks.append(track);
            }
        }
    }
    if (tracks == m_tracks)
        return;
    m_tracks = tracks;
    emit tracksChanged(m_tracks);
}

void MpvEngine::applyAid(const mpv_event_property &property)
{
    // None covers both a track switched off and a word such as "auto". The signal also fires when
    // mpv picks the track itself.
    const auto id = trackIdOf(property);
    if (id == m_audioTrack)
        return;
    m_audioTrack = id;
    emit currentAudioTrackChanged(m_audioTrack);
}

void MpvEngine::applySid(const mpv_event_property &property)
{
    const auto id = trackIdOf(property);
    if (id == m_subtitleTrack)
        return;
    m_subtitleTrack = id;
    emit currentSubtitleTrackChanged(m_subtitleTrack);
}

void MpvEngine::updateActive(bool active)
{
    if (active == m_active)
        return;
    const bool wasPlaying = playing();
    m_active = active;
    if (wasPlaying != playing())
        emit playingChanged(playing());
}

void MpvEngine::updateCompleted(bool completed)
{
    if (completed == m_completed)
        return;
    m_completed = completed;
    emit completedChanged(m_completed);
}

void MpvEngine::updateBuffering(bool opening, bool pausedForCache)
{
    // Both halves are stored before the comparison, so a change from opening to waiting for the
    // cache gives at most one signal.
    const bool was = buffering();
    m_opening = opening;
    m_pausedForCache = pausedForCache;
    if (was != buffering())
        emit bufferingChanged(buffering());
}
