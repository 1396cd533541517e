/*
 * Places guide programmes on a pixel scale whose origin is fixed at construction, and starts
 * playback from a chosen cell. Times in epoch milliseconds become positions through minutesFrom()
 * and xOf(); ticks, the current-time line and the cells share that conversion, so they line up. A
 * chosen cell is looked up again by its start time. It plays from the archive if it has ended and
 * an address can be built, and otherwise its channel is opened.
 */
#include "screens/live_tv/epg_grid_state.h"

#include "app/content_opener.h"
#include "providers/app_provider.h"
#include "services/catchup_url.h"
#include "services/epg_service.h"
#include "utils/clock.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 kMinuteMs = 60LL * 1000;
constexpr qint64 kHalfHourMs = 30 * kMinuteMs;
} // namespace

EpgGridState::EpgGridState(QObject *parent)
    : QObject(parent)
    , m_start(Clock::nowMs() - kLeadMs)
{
    // Both calls measure from m_start, so it has to be set before them. The ticks are computed
    // once because the start does not change afterwards.
    m_ticks = tickList();
    refreshNow();
}

AppState &EpgGridState::state() const
{
    // m_state is a QPointer: if the state handed in is destroyed, this falls back to the
    // process-wide one.
    return m_state ? *m_state : AppState::instance();
}

qreal EpgGridState::minutesFrom(qint64 tMs) const
{
    // Truncated towards zero, as whole minutes are.
    const qint64 whole = (tMs - m_start) / kMinuteMs;
    // Seconds are dropped before scaling, so positions move in steps of 6 pixels: 90 s after the
    // start is minute 1 and x = 6, 90 s before it is minute -1 and x = -6.
    return static_cast<qreal>(whole);
}

QList<EpgGridState::Tick> EpgGridState::tickList() const
{
    // Back to the last half hour, keeping the seconds: the first tick may lie left of the canvas.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(m_start);
    // With a start at 14:10:20 the first tick is at 14:00:20, labelled 14:00 at x = -60, and the
    // next is labelled 14:30 at x = 120.
    const qint64 first = m_start - (start.time().minute() % 30) * kMinuteMs;
    const qint64 end = m_start + qint64(kHours) * 60 * kMinuteMs;
    QList<Tick> out;
    for (qint64 t = first; t < end; t += kHalfHourMs)
        out.append({xOf(t), QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("HH:mm"))});
    return out;
}

QVariantList EpgGridState::ticks() const
{
    QVariantList out;
    out.reserve(m_ticks.size());
    for (const Tick &t : m_ticks)
        out.append(QVariantMap{{QStringLiteral("x"), t.x}, {QStringLiteral("label"), t.label}});
    return out;
}

qreal EpgGridState::scrollToNowTarget() const
{
    return std::max<qreal>(0, xOf(Clock::nowMs()) - kNowInset);
}

void EpgGridState::refreshNow()
{
    const qreal x = xOf(Clock::nowMs());
    // qFuzzyCompare is relative and unsuitable for a value of 0, which m_nowX has at first, so
    // both sides are shifted by 1.
    if (qFuzzyCompare(x + 1, m_nowX + 1))
        return;
    m_nowX = x;
    emit nowChanged();
}

QVariantList EpgGridState::programmes(const QString &guideId) const
{
    QVariantList out;
    EpgService *epg = state().epgServiceProvider();
    const QList<EpgProgram> all = epg->programsOf(guideId);
    if (all.isEmpty()) {
        // The call does not wait for the guide: it returns no cells now, and the view has to ask
        // again later.
        epg->want({guideId});
        return out;
    }
    const qint64 now = Clock::nowMs();
    const qint64 canvasEnd = m_start + qint64(kHours) * 60 * kMinuteMs;
    // Counts the programmes that have not ended, one on air included. It is raised before the
    // canvas check, so a programme beyond the canvas also uses up the limit.
    qsizetype upcoming = 0;
    for (const EpgProgram &p : all) {
        const qint64 s = p.start.toMSecsSinceEpoch();
        const qint64 e = p.end.toMSecsSinceEpoch();
        // What has ended stays on the canvas (the last hour, for catch-up); of the rest, the
        // guide's upcoming list.
        if (e > now && ++upcoming > EpgService::kUpcomingLimit)
            break;
        // A programme that ends exactly at the start, or begins exactly at the canvas end, has no
        // part on the canvas.
        if (e <= m_start || s >= canvasEnd)
            continue;
        // A cell that crosses an edge is cut there: a programme from 20 minutes before the start
        // to 40 minutes after it gets x = 0 and width 240.
        const qreal from = std::max<qreal>(0, xOf(s));
        const qreal to = std::min<qreal>(kCanvasWidth, xOf(e));
        // Dropping the seconds can leave no width, as for a programme that lies within a single
        // minute.
        if (to <= from)
            continue;
        out.append(QVariantMap{{QStringLiteral("x"), from},
                               {QStringLiteral("width"), to - from},
                               {QStringLiteral("title"), p.title},
                               {QStringLiteral("start"), s},
                               {QStringLiteral("past"), e <= now},
                               {QStringLiteral("onAir"), s <= now && now < e},
                               {QStringLiteral("time"), p.start.toLocalTime().toString(QStringLiteral("HH:mm")) +
                                                            QStringLiteral(" – ") +
                                                            p.end.toLocalTime().toString(QStringLiteral("HH:mm"))}});
    }
    return out;
}

bool EpgGridState::canWatchFromStart(ChannelListModel *list, int row, qint64 startMs) const
{
    if (!list || row < 0 || row >= list->count())
        return false;
    const Channel &channel = list->at(row);
    const qint64 now = Clock::nowMs();
    // The start time identifies a cell; it is the value that programmes() handed out as "start".
    // The first match decides, and without a match the answer is false.
    for (const EpgProgram &p : state().epgServiceProvider()->programsOf(EpgService::guideIdOf(channel))) {
        if (p.start.toMSecsSinceEpoch() == startMs)
            return p.end.toMSecsSinceEpoch() <= now &&
                   catchup::available(channel, startMs, now, catchup::archiveDaysOf(channel));
    }
    return false;
}

void EpgGridState::activateProgramme(ChannelListModel *list, int row, qint64 startMs)
{
    if (!list || row < 0 || row >= list->count())
        return;
    const Channel channel = list->at(row);
    EpgService *epg = state().epgServiceProvider();
    const qint64 now = Clock::nowMs();
    std::optional<EpgProgram> programme;
    for (const EpgProgram &p : epg->programsOf(EpgService::guideIdOf(channel))) {
        if (p.start.toMSecsSinceEpoch() == startMs)
            programme = p;
    }
    // These are the conditions of canWatchFromStart(), tested at the moment of the choice. A
    // programme still running, or no longer held by the guide, opens the channel instead.
    if (!programme || programme->end.toMSecsSinceEpoch() > now ||
        !catchup::available(channel, startMs, now, catchup::archiveDaysOf(channel))) {
        activate(list, row);
        return;
    }
    const auto url = catchupUrl(channel, *programme, *epg, now);
    // An available archive may still yield no address; the channel is then opened as for a running
    // programme.
    if (!url) {
        activate(list, row);
        return;
    }
    // The archive plays as a recording: seekable, from the programme's start.
    Channel archived = channel;
    // The start in seconds sets the id apart from the channel's own: channel c1 with start
    // 1700000000000 gives c1@1700000000.
    archived.id = channel.id + QStringLiteral("@") + QString::number(startMs / 1000);
    archived.name = programme->title.isEmpty() ? channel.displayName : programme->title;
    archived.displayName = archived.name;
    archived.streamUrl = url->toString(QUrl::FullyEncoded);
    archived.streamType = StreamType::Movie;
    archived.hasCatchup = false;
    // The copy drops the channel's stored position, so none carries over to the recording.
    archived.lastPosition.reset();
    archived.containerExtension = QStringLiteral("ts");
    ContentOpener::instance().playVod(archived);
}

std::optional<QUrl> EpgGridState::catchupUrl(const Channel &channel, const EpgProgram &programme, const EpgService &epg,
                                             qint64 nowMs)
{
    const qint64 s = programme.start.toMSecsSinceEpoch();
    // The cap matters for a programme still running; activateProgramme() only passes ended ones.
    const qint64 e = std::min(programme.end.toMSecsSinceEpoch(), nowMs);
    const auto &playlist = epg.playlist();
    // The account form needs an xtream playlist with a host, and a channel with a stream id. If
    // one of these is lacking, the address comes from the channel's own catch-up mode. The first
    // form is given the server's time zone, the second the system's.
    if (playlist && playlist->type == PlaylistType::xtream && playlist->xtreamHost && channel.streamId) {
        const xtream::Account account{*playlist->xtreamHost, playlist->xtreamUsername.value_or(QString()),
                                      playlist->xtreamPassword.value_or(QString())};
        return catchup::xtreamTimeshift(account, *channel.streamId, s, e, epg.serverZone());
    }
    return catchup::m3uUrl(channel, catchup::modeOf(channel), s, e, nowMs, QTimeZone::systemTimeZone());
}

QString EpgGridState::guideIdOf(ChannelListModel *list, int row)
{
    if (!list || row < 0 || row >= list->count())
        return {};
    return EpgService::guideIdOf(list->at(row));
}

void EpgGridState::activate(ChannelListModel *list, int row)
{
    if (!list || row < 0 || row >= list->count())
        return;
    // The state receives the channel before play() runs.
    state().setNowPlaying(list->at(row));
    ContentOpener::instance().play(list, row);
}
