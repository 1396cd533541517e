/*
 * Turns one catalogue snapshot into lookup tables for a single stream type, so that filtering and
 * sorting need no further string folding or comparison sorting. build() walks the catalogue once,
 * collecting sort keys, folded names and groups, then sorts the matching rows four ways. select()
 * walks one of those orders and drops rows by group and words. Rows are positions in the base list
 * throughout, so results are meaningful only together with that same snapshot.
 */
#include "screens/vod/vod_index.h"

#include "services/taste_service.h"
#include "services/text_folding.h"

#include <algorithm>
#include <cmath>

QString VodIndex::groupOf(const Channel &channel)
{
    if (!channel.groupTitle || channel.groupTitle->isEmpty())
        return otherGroup();
    return *channel.groupTitle;
}

VodIndex::Keys VodIndex::keysOf(const Channel &channel)
{
    Keys keys;
    // The leading space gives the same text as the path below builds when the release date is
    // empty.
    if (!channel.extraHeaders)
        return {keys.added, keys.rating, catalogueYear(QString(QLatin1Char(' ') + channel.name))};
    const ExtraHeaders &meta = *channel.extraHeaders;
    bool ok = false;
    const qint64 added = meta.value(u"added").trimmed().toLongLong(&ok);
    keys.added = ok ? added : 0;
    const double rating = meta.value(u"rating").trimmed().toDouble(&ok);
    keys.rating = ok && std::isfinite(rating) ? rating : 0;
    keys.year = catalogueYear(QString(meta.value(u"releaseDate") + QLatin1Char(' ') + channel.name));
    return keys;
}

VodIndex VodIndex::build(ChannelList catalogue, int streamType)
{
    VodIndex index;
    index.base = std::move(catalogue);
    index.streamType = streamType;
    if (!index.base)
        return index;
    const QList<Channel> &channels = *index.base;
    // Both tables span the whole catalogue, so a catalogue row indexes them directly without
    // translation.
    index.foldedNames.resize(channels.size());
    index.groupOfRow.fill(-1, channels.size());

    QList<qsizetype> rows;
    QList<Keys> keys;
    QStringList az;
    QHash<QString, int> positions;
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const Channel &c = channels[i];
        if (c.streamType != streamType)
            continue;
        rows.append(i);
        keys.append(keysOf(c));
        az.append(azKey(c));
        index.foldedNames[i] = normalizeForSearch(c.displayName);
        const QString group = groupOf(c);
        auto found = positions.constFind(group);
        if (found == positions.constEnd()) {
            // The size before the append is the new group's position. Groups A, B, A give
            // positions 0, 1, 0 and the counts A 2, B 1.
            found = positions.insert(group, static_cast<int>(index.categories.size()));
            index.categories.append({group, 0});
        }
        ++index.categories[*found].count;
        index.groupOfRow[i] = *found;
    }

    // Positions into `rows`, so the keys are read from dense arrays; stable sorts keep the
    // catalogue order among equal keys (an M3U list has no "added", every value is 0).
    QList<qsizetype> positionsInRows(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        positionsInRows[i] = i;
    const auto ordered = [&](auto less) {
        QList<qsizetype> order = positionsInRows;
        std::stable_sort(order.begin(), order.end(), less);
        // Turns sorted positions back into catalogue rows: rows 2, 5, 7 with added 10, 30, 20 sort
        // to positions 1, 2, 0 and become 5, 7, 2.
        for (qsizetype &p : order)
            p = rows[p];
        return order;
    };
    index.orders[Added] = ordered([&keys](qsizetype a, qsizetype b) { return keys[a].added > keys[b].added; });
    // QString's operator compares code units, not by locale, so a letter such as "ç" sorts after
    // "z".
    index.orders[Az] = ordered([&az](qsizetype a, qsizetype b) { return az[a] < az[b]; });
    index.orders[Year] = ordered([&keys](qsizetype a, qsizetype b) { return keys[a].year > keys[b].year; });
    index.orders[Rating] = ordered([&keys](qsizetype a, qsizetype b) { return keys[a].rating > keys[b].rating; });
    return index;
}

int VodIndex::groupIndex(const QString &groupTitle) const
{
    for (qsizetype i = 0; i < categories.size(); ++i) {
        if (categories[i].groupTitle == groupTitle)
            return static_cast<int>(i);
    }
    return -1;
}

QList<qsizetype> VodIndex::select(Sort sort, int group, const QStringList &words) const
{
    const QList<qsizetype> &order = orders[sort];
    if (group < 0 && words.isEmpty())
        return order;
    QList<qsizetype> out;
    for (const qsizetype row : order) {
        // The integer test comes first, so names outside the group are not searched.
        if (group >= 0 && groupOfRow[row] != group)
            continue;
        if (containsEveryWord(foldedNames[row], words))
            out.append(row);
    }
    return out;
}
