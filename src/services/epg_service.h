#pragma once

#include "models/channel.h"
#include "models/epg_program.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The programme guide's store: programmes by a channel's guide id. Nothing fills it yet, so
// every lookup answers with no programme; a future loader hands its lists to setPrograms.
class EpgService : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype kUpcomingLimit = 20;

    explicit EpgService(QObject *parent = nullptr);

    // The channel's guide id: its EPG id, or its own id when it has none.
    static QString guideIdOf(const Channel &channel);

    // The first programme of the id's list that is on air now.
    [[nodiscard]] std::optional<EpgProgram> getCurrentProgram(const QString &guideId) const;
    // Up to 20 programmes, in list order, that are running now or still to come.
    [[nodiscard]] QList<EpgProgram> getUpcomingPrograms(const QString &guideId) const;

    void setPrograms(const QString &guideId, QList<EpgProgram> programs);

private:
    QHash<QString, QList<EpgProgram>> m_programs;
};
