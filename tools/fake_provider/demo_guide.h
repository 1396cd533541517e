#pragma once

#include "demo_catalogue.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace demo {

// A plausible programme guide for the live channels: each day of each channel is cut into
// programmes of 30 to 120 minutes with titles that fit the channel's kind (news, sport, …).
// Derived from the channel and the date only, so every request shows the same schedule.
struct Programme
{
    qint64 start = 0; // seconds since the epoch
    qint64 stop = 0;
    QString title;
    QString description;
};

// The channel's programmes that overlap [from, to).
QList<Programme> programmesOf(const LiveChannel &channel, qint64 from, qint64 to);

// XMLTV for every channel with a guide id, over [from, to).
QByteArray xmltv(const Catalogue &catalogue, const QString &origin, qint64 from, qint64 to);

// player_api.php?action=get_short_epg: the programme on air and the next ones, `limit` in all,
// titles and descriptions in base64 as Xtream servers send them.
QByteArray shortEpg(const LiveChannel &channel, qint64 now, int limit);
// action=get_simple_data_table: the whole day around `now`, with now_playing and has_archive.
QByteArray simpleDataTable(const LiveChannel &channel, qint64 now);

} // namespace demo
