#include "screens/live_tv/epg_grid_state.h"

#include "providers/app_provider.h"
#include "services/epg_service.h"
#include "utils/clock.h"
#include "app/content_opener.h"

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
    m_ticks = tickList();
    refreshNow();
}

AppState &EpgGridState::state() const
{
    return m_state ? *m_state : AppState::instance();
}

qreal EpgGridState::minutesFrom(qint64 tMs) const
{
    // Truncated towards zero, as whole minutes are.
    const qint64 whole = (tMs - m_start) / kMinuteMs;
    return static_cast<qreal>(whole);
}

QList<EpgGridState::Tick> EpgGridState::tickList() const
{
    // Back to the last half hour, keeping the seconds: the first tick may lie left of the canvas.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(m_start);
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
    if (qFuzzyCompare(x + 1, m_nowX + 1))
        return;
    m_nowX = x;
    emit nowChanged();
}

QVariantList EpgGridState::programmes(const QString &guideId) const
{
    QVariantList out;
    const EpgService *epg = state().epgServiceProvider();
    for (const EpgProgram &p : epg->getUpcomingPrograms(guideId)) {
        const qreal from = std::max<qreal>(0, xOf(p.start.toMSecsSinceEpoch()));
        const qreal to = std::min<qreal>(kCanvasWidth, xOf(p.end.toMSecsSinceEpoch()));
        if (to <= from)
            continue;
        out.append(QVariantMap{{QStringLiteral("x"), from},
                               {QStringLiteral("width"), to - from},
                               {QStringLiteral("title"), p.title},
                               {QStringLiteral("time"), p.start.toLocalTime().toString(QStringLiteral("HH:mm")) +
                                                            QStringLiteral(" – ") +
                                                            p.end.toLocalTime().toString(QStringLiteral("HH:mm"))}});
    }
    return out;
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
    state().setNowPlaying(list->at(row));
    ContentOpener::instance().play(list, row);
}
