/*
 * Derives the smaller lists from a channel catalogue: favourites, live channels, latest additions,
 * watch history and unfinished films. Most results are row numbers into the list passed in, valid
 * only together with that same list. Continue watching returns channels instead, because it can
 * include films the catalogue does not hold. The two history-based lists share one lookup that
 * finds the catalogue rows of the watched ids.
 */
#include "providers/derived_lists.h"

#include "services/database_service.h"

#include <QHash>

#include <algorithm>

namespace derived {

QList<qsizetype> favoriteRows(const QList<Channel> &channels)
{
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < channels.size(); ++i) {
        if (channels[i].isFavorite)
            rows.append(i);
    }
    return rows;
}

// Without a category all live channels match. With one, the optionals are compared, so a channel
// without a group never matches, not even an empty category name.
QList<qsizetype> liveRows(const QList<Channel> &channels, const std::optional<QString> &category)
{
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const Channel &c = channels[i];
        if (c.streamType != StreamType::Live)
            continue;
        if (category && c.groupTitle != category)
            continue;
        rows.append(i);
    }
    return rows;
}

// Sorts only as far as the limit, which must not be negative. Added values of 50, none, 70 and "x"
// in rows 0 to 3 with a limit of 3 give rows 2, 0, 1.
QList<qsizetype> latestRows(const QList<Channel> &channels, int streamType, qsizetype limit)
{
    struct Candidate
    {
        qint64 added;
        qsizetype row;
    };
    QList<Candidate> candidates;
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const Channel &c = channels[i];
        if (c.streamType != streamType)
            continue;
        bool ok = false;
        const qint64 added = c.extraHeaders ? c.extraHeaders->value(u"added").toLongLong(&ok) : 0;
        // A missing or non-numeric value counts as 0 and so ranks behind positive ones; equal
        // values keep catalogue order.
        candidates.append({ok ? added : 0, i});
    }
    const qsizetype n = std::min(limit, candidates.size());
    std::partial_sort(
        candidates.begin(), candidates.begin() + n, candidates.end(),
        [](const Candidate &a, const Candidate &b) { return a.added != b.added ? a.added > b.added : a.row < b.row; });
    QList<qsizetype> rows;
    rows.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        rows.append(candidates[i].row);
    return rows;
}

namespace {

// The first row of each wanted id in `channels` (as a lookup by id would find it), for the ids
// of `wanted` only: one pass over the catalogue against a table of at most the history's size,
// instead of a table of the whole catalogue.
template <typename Accept>
QHash<QString, qsizetype> firstRowsOf(const QList<Channel> &channels, const QList<WatchEntry> &wanted, Accept accept)
{
    QHash<QString, qsizetype> rows;
    rows.reserve(wanted.size());
    // -1 stands for "not found yet" and stays for ids the catalogue lacks, so callers must test
    // for it.
    for (const WatchEntry &e : wanted)
        rows.insert(e.id, -1);
    // Counts distinct ids, since repeated ones share an entry. History a, b, a gives 2, and the
    // scan stops as soon as both are found.
    qsizetype left = rows.size();
    for (qsizetype i = 0; i < channels.size() && left > 0; ++i) {
        const Channel &c = channels[i];
        if (!accept(c))
            continue;
        const auto it = rows.find(c.id);
        if (it != rows.end() && *it < 0) {
            *it = i;
            --left;
        }
    }
    return rows;
}

} // namespace

// Keeps the order of the history. Ids missing from the catalogue are left out, and an id recorded
// twice yields its row twice.
QList<qsizetype> historyRows(const QList<Channel> &channels, const QList<WatchEntry> &history)
{
    if (history.isEmpty() || channels.isEmpty())
        return {};
    const QHash<QString, qsizetype> byId = firstRowsOf(channels, history, [](const Channel &) { return true; });
    QList<qsizetype> rows;
    for (const WatchEntry &e : history) {
        if (const qsizetype row = byId.value(e.id, -1); row >= 0)
            rows.append(row);
    }
    return rows;
}

namespace {

// The watched share of an entry, as the store reports it for the entry's id (its newest record).
std::optional<double> progressOf(const WatchEntry &e)
{
    // Without a position or a positive duration there is no share to give. Position 30 of 120
    // gives 0.25; a position past the end is clamped to 1.
    if (!e.pos || !e.dur || *e.dur <= 0)
        return std::nullopt;
    return std::clamp(static_cast<double>(*e.pos) / static_cast<double>(*e.dur), 0.0, 1.0);
}

} // namespace

// Reads nothing but its arguments; the overload below fetches the history from the store first.
QList<Channel> continueWatching(const QList<Channel> &channels, const QList<WatchEntry> &history)
{
    const QHash<QString, qsizetype> movies =
        firstRowsOf(channels, history, [](const Channel &c) { return c.streamType == StreamType::Movie; });
    // The store answers a progress question with the first record of an id.
    QHash<QString, const WatchEntry *> firstOf;
    // The pointers refer to elements of `history`, which must stay unchanged while they are in
    // use.
    firstOf.reserve(history.size());
    for (const WatchEntry &e : history) {
        if (!firstOf.contains(e.id))
            firstOf.insert(e.id, &e);
    }
    QList<Channel> out;
    for (const WatchEntry &e : history) {
        const std::optional<double> p = progressOf(*firstOf.value(e.id));
        // The lower bound is included and the upper one is not.
        if (!p || *p < kContinueFrom || *p >= kContinueUntil)
            continue;
        if (const qsizetype row = movies.value(e.id, -1); row >= 0) {
            out.append(channels[row]);
        } else if (e.item && e.item->value(u"url").isString()) {
            // The id is no film in this catalogue, so one is rebuilt from what the history entry
            // stored. That needs a text url; name and logo may be absent.
            const QJsonObject &item = *e.item;
            const QString name = item.value(u"name").toString();
            const QJsonValue logo = item.value(u"logo");
            Channel made(e.id, name, item.value(u"url").toString(),
                         logo.isString() ? std::optional<QString>(logo.toString()) : std::nullopt);
            made.streamType = StreamType::Movie;
            out.append(std::move(made));
        } else {
            continue;
        }
        // Checked after an append, so skipped entries do not count towards the limit.
        if (out.size() == kContinueWatchingLimit)
            break;
    }
    return out;
}

QList<Channel> continueWatching(const QList<Channel> &channels, DatabaseService &db)
{
    return continueWatching(channels, db.watchEntryList());
}

} // namespace derived
