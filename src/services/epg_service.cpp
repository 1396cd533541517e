#include "services/epg_service.h"

#include "utils/clock.h"

EpgService::EpgService(QObject *parent)
    : QObject(parent)
{}

QString EpgService::guideIdOf(const Channel &channel)
{
    return channel.epgChannelId.value_or(channel.id);
}

std::optional<EpgProgram> EpgService::getCurrentProgram(const QString &guideId) const
{
    const qint64 now = Clock::nowMs();
    for (const EpgProgram &p : m_programs.value(guideId)) {
        if (p.start.toMSecsSinceEpoch() <= now && now < p.end.toMSecsSinceEpoch())
            return p;
    }
    return std::nullopt;
}

QList<EpgProgram> EpgService::getUpcomingPrograms(const QString &guideId) const
{
    const qint64 now = Clock::nowMs();
    QList<EpgProgram> out;
    for (const EpgProgram &p : m_programs.value(guideId)) {
        if (p.end.toMSecsSinceEpoch() > now)
            out.append(p);
        if (out.size() == kUpcomingLimit)
            break;
    }
    return out;
}

void EpgService::setPrograms(const QString &guideId, QList<EpgProgram> programs)
{
    m_programs.insert(guideId, std::move(programs));
}
