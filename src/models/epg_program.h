#pragma once

#include <QDateTime>
#include <QString>

// One programme of one channel in the guide. Times are absolute instants (UTC inside); the
// guide document's own offsets are applied when it is read.
struct EpgProgram
{
    QString title;
    QDateTime start;
    QDateTime end;
    QString description;
    QString category;

    friend bool operator==(const EpgProgram &, const EpgProgram &) = default;
};
