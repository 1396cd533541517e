/*
 * Selects catalogue row numbers by kind, live or not, and hands them to a model together with the
 * catalogue they index.
 */
#include "screens/home/home_rows.h"

namespace home_rows {

QList<qsizetype> rowsOfKind(const ChannelListModel &source, bool live, qsizetype limit)
{
    QList<qsizetype> rows;
    const QList<qsizetype> &all = source.rowsOf();
    for (qsizetype i = 0; i < all.size(); ++i) {
        // A negative limit means no limit; 0 gives no rows.
        if (limit >= 0 && rows.size() >= limit)
            break;
        // The result holds catalogue rows, not positions in `source`: with rowsOf() {4, 9, 12} and
        // only the middle one live, it is {9}.
        if ((source.at(i).streamType == StreamType::Live) == live)
            rows.append(all[i]);
    }
    return rows;
}

QList<qsizetype> firstLive(const QList<Channel> &channels, qsizetype limit)
{
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < channels.size() && rows.size() < limit; ++i) {
        if (channels[i].streamType == StreamType::Live)
            rows.append(i);
    }
    return rows;
}

void follow(ChannelListModel &target, const ChannelListModel &source, bool live, qsizetype limit)
{
    if (!source.base()) {
        target.clear();
        return;
    }
    target.update(source.base(), rowsOfKind(source, live, limit));
}

} // namespace home_rows
