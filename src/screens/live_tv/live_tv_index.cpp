/*
 * Walks a catalogue once to turn it into lists of row numbers, then answers views and searches
 * from those lists. Row numbers are positions in base, so they are valid only with the snapshot
 * they were built from. A search folds the query with the same function as the names and narrows a
 * given list of rows.
 */
#include "screens/live_tv/live_tv_index.h"

#include "services/text_folding.h"

QString LiveTvIndex::groupOf(const Channel &channel)
{
    if (!channel.groupTitle || channel.groupTitle->isEmpty())
        return otherGroup();
    return *channel.groupTitle;
}

LiveTvIndex LiveTvIndex::build(ChannelList catalogue)
{
    LiveTvIndex index;
    index.base = std::move(catalogue);
    if (!index.base)
        return index;
    const QList<Channel> &channels = *index.base;
    // Sized for the whole catalogue, not just its live channels, so that a row of base is also the
    // index here.
    index.foldedNames.resize(channels.size());
    QHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const Channel &c = channels[i];
        if (c.streamType != StreamType::Live)
            continue;
        index.live.append(i);
        index.foldedNames[i] = normalizeForSearch(c.displayName);
        if (c.isFavorite)
            index.favorites.append(i);
        const QString group = groupOf(c);
        // Live channels in groups A, B, A give the categories A with 2 and B with 1; positions
        // finds A again without searching the list.
        const auto found = positions.constFind(group);
        if (found == positions.constEnd()) {
            positions.insert(group, index.categories.size());
            index.categories.append({group, 1});
        } else {
            ++index.categories[*found].count;
        }
        index.rowsByGroup[group].append(i);
    }
    return index;
}

QList<qsizetype> LiveTvIndex::rowsOf(const QString &category) const
{
    if (category == allId())
        return live;
    // An unknown group gives an empty list.
    return rowsByGroup.value(category);
}

QStringList searchWords(const QString &query)
{
    const QString folded = normalizeForSearch(query);
    if (folded.isEmpty())
        return {};
    return folded.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QList<qsizetype> filterRows(const QStringList &foldedNames, const QList<qsizetype> &rows, const QStringList &words)
{
    if (words.isEmpty())
        return rows;
    QList<qsizetype> out;
    for (qsizetype row : rows) {
        if (containsEveryWord(foldedNames[row], words))
            out.append(row);
    }
    return out;
}
