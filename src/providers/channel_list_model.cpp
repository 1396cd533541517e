/*
 * Presents chosen rows of a shared channel snapshot as a Qt list model. A view row is looked up in
 * the row list, and the number found there indexes the snapshot. Changes go through the
 * two-argument reset, except when update finds the same rows and swaps only the snapshot. Both the
 * views' data calls and QML's get end in one role lookup, so they report the same values.
 */
#include "providers/channel_list_model.h"

#include <numeric>

ChannelListModel::ChannelListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void ChannelListModel::reset(ChannelList base, QList<qsizetype> rows)
{
    // Taken before the swap, because countChanged is emitted only when the size really differs.
    const int before = count();
    beginResetModel();
    // Snapshot and rows are filled or emptied together: no rows releases the snapshot, and a null
    // snapshot discards the rows. A non-empty row list therefore implies a non-null base, which
    // at() relies on.
    m_base = rows.isEmpty() ? ChannelList() : std::move(base);
    m_rows = m_base ? std::move(rows) : QList<qsizetype>();
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void ChannelListModel::reset(QList<Channel> channels)
{
    // The rows become 0, 1, 2 and so on, so the list is shown whole and in order.
    QList<qsizetype> rows(channels.size());
    std::iota(rows.begin(), rows.end(), qsizetype(0));
    reset(std::make_shared<const QList<Channel>>(std::move(channels)), std::move(rows));
}

void ChannelListModel::update(ChannelList base, QList<qsizetype> rows)
{
    // Rows {2, 5} arriving again with a new snapshot skip the reset and report view rows 0 to 1 as
    // changed. An empty list must take the reset path, since it has no last index to report.
    if (rows.isEmpty() || rows != m_rows || !base) {
        reset(std::move(base), std::move(rows));
        return;
    }
    m_base = std::move(base);
    emit dataChanged(index(0), index(count() - 1));
}

void ChannelListModel::clear()
{
    reset(ChannelList(), {});
}

QList<Channel> ChannelListModel::toList() const
{
    QList<Channel> out;
    out.reserve(m_rows.size());
    // With no rows the loop never runs, so a null snapshot is not dereferenced.
    for (qsizetype row : m_rows)
        out.append((*m_base)[row]);
    return out;
}

QStringList ChannelListModel::ids() const
{
    QStringList out;
    out.reserve(m_rows.size());
    for (qsizetype row : m_rows)
        out.append((*m_base)[row].id);
    return out;
}

int ChannelListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ChannelListModel::data(const QModelIndex &index, int role) const
{
    // at() does no bounds check, so it has to happen here.
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    return roleValue(at(index.row()), role);
}

QVariant ChannelListModel::roleValue(const Channel &c, int role) const
{
    switch (role) {
    case IdRole:
        return c.id;
    case NameRole:
        return c.name;
    case Qt::DisplayRole:
    case DisplayNameRole:
        return c.displayName;
    case StreamUrlRole:
        return c.streamUrl;
    case LogoUrlRole:
        // A missing optional is given out as an empty string, not as an invalid value.
        return c.logoUrl.value_or(QString());
    case GroupTitleRole:
        return c.groupTitle.value_or(QString());
    case StreamTypeRole:
        return c.streamType;
    case IsFavoriteRole:
        return c.isFavorite;
    case EpgChannelIdRole:
        return c.epgChannelId.value_or(QString());
    case HasCatchupRole:
        return c.hasCatchup;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChannelListModel::roleNames() const
{
    return {
        {IdRole, "channelId"},
        {NameRole, "name"},
        {DisplayNameRole, "displayName"},
        {StreamUrlRole, "streamUrl"},
        {LogoUrlRole, "logoUrl"},
        {GroupTitleRole, "groupTitle"},
        {StreamTypeRole, "streamType"},
        {IsFavoriteRole, "isFavorite"},
        {EpgChannelIdRole, "epgChannelId"},
        {HasCatchupRole, "hasCatchup"},
    };
}

QVariantMap ChannelListModel::get(int row) const
{
    QVariantMap out;
    if (row < 0 || row >= count())
        return out;
    const Channel &c = at(row);
    const auto names = roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        out.insert(QString::fromLatin1(it.value()), roleValue(c, it.key()));
    return out;
}
