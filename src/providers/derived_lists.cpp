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

QList<qsizetype> historyRows(const QList<Channel> &channels, const QList<WatchEntry> &history)
{
    if (history.isEmpty() || channels.isEmpty())
        return {};
    // The first channel with an id stands for it, as a lookup by id would find it.
    QHash<QString, qsizetype> byId;
    byId.reserve(channels.size());
    for (qsizetype i = channels.size() - 1; i >= 0; --i)
        byId.insert(channels[i].id, i);
    QList<qsizetype> rows;
    for (const WatchEntry &e : history) {
        const auto it = byId.constFind(e.id);
        if (it != byId.constEnd())
            rows.append(*it);
    }
    return rows;
}

QList<Channel> continueWatching(const QList<Channel> &channels, DatabaseService &db)
{
    QHash<QString, qsizetype> movies;
    for (qsizetype i = channels.size() - 1; i >= 0; --i) {
        if (channels[i].streamType == StreamType::Movie)
            movies.insert(channels[i].id, i);
    }
    QList<Channel> out;
    for (const WatchEntry &e : db.watchEntryList()) {
        const std::optional<double> p = db.progressOf(e.id);
        if (!p || *p < kContinueFrom || *p >= kContinueUntil)
            continue;
        if (const auto it = movies.constFind(e.id); it != movies.constEnd()) {
            out.append(channels[*it]);
        } else if (e.item && e.item->value(u"url").isString()) {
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
        if (out.size() == kContinueWatchingLimit)
            break;
    }
    return out;
}

} // namespace derived
