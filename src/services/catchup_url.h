#pragma once

#include "models/channel.h"
#include "services/xtream_lists.h"

#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <optional>

// Addresses that play a past programme of a channel from its start (catch-up, "archive").
namespace catchup {

// How an M3U channel's archive is reached.
enum class Mode {
    Default,   // the catch-up source is a whole address template
    Append,    // the template is appended to the stream address
    Shift,     // "?utc=…&lutc=…" appended to the stream address
    Flussonic, // …/timeshift_abs-<utc>.ts or …/<name>-<utc>-<duration>.m3u8
    Xc,        // an Xtream-style /timeshift/ address built from a /live/ stream address
};

std::optional<Mode> modeFromName(QStringView name);

// The mode of an M3U channel: its catch-up source decides (a template starting with "?" or "&"
// is appended, any other is a whole address); without one, an Xtream-style stream address
// means xc, a Flussonic-style one flussonic, anything else shift.
Mode inferMode(const Channel &channel);

// Replaces the placeholders of a catch-up template for a programme from startMs to stopMs
// watched at nowMs. Numbers are Unix seconds:
//   {utc} {start} ${start}            programme start
//   {utcend} {end} ${end}             programme end
//   {lutc} {now} ${now} ${timestamp}  now
//   {duration} ${duration}            length in seconds; {duration:60} in minutes (any divisor)
//   {offset} ${offset}                seconds from the start to now; {offset:60} likewise
//   {Y} {m} {d} {H} {M} {S}           parts of the start in `zone`
//   {utc:Y-m-d H:M:S} {start:…} {end:…} {utcend:…}  a start or end time written with those parts
// Unknown placeholders stay as they are.
QString expand(const QString &tmpl, qint64 startMs, qint64 stopMs, qint64 nowMs, const QTimeZone &zone);

// The catch-up address of an M3U channel, or none when the result is not an http(s) address.
std::optional<QUrl> m3uUrl(const Channel &channel, Mode mode, qint64 startMs, qint64 stopMs, qint64 nowMs,
                           const QTimeZone &zone);

// Xtream: /timeshift/<user>/<pass>/<minutes>/<YYYY-MM-DD:HH-MM>/<stream id>.ts, the start in the
// server's time zone.
QUrl xtreamTimeshift(const xtream::Account &account, qint64 streamId, qint64 startMs, qint64 stopMs,
                     const QTimeZone &serverZone);
// The older form of the same: /streaming/timeshift.php?username=…&password=…&stream=…&start=…&duration=…
QUrl xtreamTimeshiftPhp(const xtream::Account &account, qint64 streamId, qint64 startMs, qint64 stopMs,
                        const QTimeZone &serverZone);

// The mode a channel states ("catchup" among its extra values: shift, flussonic, xc), else the
// inferred one; "default" and "append" follow the catch-up source's shape.
Mode modeOf(const Channel &channel);
// How many days back the channel's archive reaches as its source states it; 0 when it does not.
int archiveDaysOf(const Channel &channel);

// Whether a programme can be watched from the archive now: the channel has catch-up, the
// programme has started, and it began no longer ago than the archive reaches (days, 0 = the
// source does not say, taken as 7).
bool available(const Channel &channel, qint64 startMs, qint64 nowMs, int archiveDays);

} // namespace catchup
