#pragma once

#include "models/channel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The movies or the series of one catalogue snapshot, ready for the browser: groups with their
// counts, every item's folded name, and the item rows already in each of the four orders. Built
// once per snapshot (on a worker for large catalogues); a filter or an order change then only
// walks index vectors.
struct VodIndex
{
    enum Sort { Added = 0, Az = 1, Year = 2, Rating = 3 };
    static constexpr int kSortCount = 4;

    struct Category
    {
        QString groupTitle;
        qsizetype count = 0;

        friend bool operator==(const Category &, const Category &) = default;
    };

    // The sort keys of one item.
    struct Keys
    {
        qint64 added = 0;
        double rating = 0;
        int year = 0;

        friend bool operator==(const Keys &, const Keys &) = default;
    };

    // The group of items that came without a group title.
    static QString otherGroup() { return QStringLiteral("Diğer"); }
    static QString groupOf(const Channel &channel);
    static Keys keysOf(const Channel &channel);
    // The lower-case name the A → Z order compares.
    static QString azKey(const Channel &channel) { return channel.displayName.toLower(); }

    static VodIndex build(ChannelList catalogue, int streamType);

    ChannelList base;
    int streamType = StreamType::Movie;
    // Groups in order of first occurrence, with their item counts (whatever the filters).
    QList<Category> categories;
    // Per row of `base`: the position of its group in `categories`, -1 for other stream types.
    QList<int> groupOfRow;
    // Per row of `base`: the folded display name (empty for other stream types).
    QStringList foldedNames;
    // The item rows in each order; equal keys keep catalogue order.
    std::array<QList<qsizetype>, kSortCount> orders;

    [[nodiscard]] qsizetype itemCount() const { return orders[Added].size(); }
    // The position of a group title in `categories`, -1 when there is no such group.
    [[nodiscard]] int groupIndex(const QString &groupTitle) const;
    // The rows in `sort` order of group `group` (all groups when -1) whose folded name holds
    // every word.
    [[nodiscard]] QList<qsizetype> select(Sort sort, int group, const QStringList &words) const;
};
