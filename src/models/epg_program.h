#pragma once

#include <QDateTime>
#include <QString>

// One programme of one channel in the guide.
struct EpgProgram
{
    QString title;
    QDateTime start;
    QDateTime end;
    QString description;

    friend bool operator==(const EpgProgram &, const EpgProgram &) = default;
};
