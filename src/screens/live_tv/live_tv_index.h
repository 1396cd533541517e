#pragma once

#include "models/channel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The live channels of one catalogue snapshot, grouped for the live TV screen. Built once per
// snapshot on a worker (it folds every name); the screen then answers views and searches from
// index vectors without copying channels.
struct LiveTvIndex
{
    struct Category
    {
        QString groupTitle;
        qsizetype count = 0;

        friend bool operator==(const Category &, const Category &) = default;
    };

    // The catalogue id of "every live channel": a NUL character followed by "all".
    static QString allId() { return QStringLiteral(u"\u0000all"); }
    // The group of channels that came without a group title.
    static QString otherGroup() { return QStringLiteral("Diğer"); }
    static QString groupOf(const Channel &channel);

    static LiveTvIndex build(ChannelList catalogue);

    ChannelList base;
    // Rows of `base` with live channels, in catalogue order.
    QList<qsizetype> live;
    // Groups in order of first occurrence, with their channel counts.
    QList<Category> categories;
    // Rows of `base` per group, in catalogue order.
    QHash<QString, QList<qsizetype>> rowsByGroup;
    // Live favourites, in catalogue order.
    QList<qsizetype> favorites;
    // The folded display name of every row of `base` (empty for other stream types).
    QStringList foldedNames;

    // The rows of a view id: every live channel, or the channels of one group.
    [[nodiscard]] QList<qsizetype> rowsOf(const QString &category) const;
};

// The folded words of a search text; empty when nothing searchable is left.
QStringList searchWords(const QString &query);

// The rows whose folded display name holds every word (anywhere, in any order).
QList<qsizetype> filterRows(const QStringList &foldedNames, const QList<qsizetype> &rows, const QStringList &words);
