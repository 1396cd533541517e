/*
 * Serves a flat copy of the playlists to QML through named roles. The list and the active id are
 * set separately and in either order; whether a row is active is worked out when it is read.
 */
#include "providers/playlist_list_model.h"

PlaylistListModel::PlaylistListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void PlaylistListModel::setPlaylists(QList<Playlist> playlists)
{
    // The old count is taken before the list is replaced, so countChanged goes out when the number
    // really differs.
    const int before = count();
    beginResetModel();
    m_playlists = std::move(playlists);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void PlaylistListModel::setActiveId(const QString &id)
{
    if (id == m_activeId)
        return;
    m_activeId = id;
    // Two rows may change, the old active one and the new, so the whole range is announced for
    // this one role. An empty list has no last row to name.
    if (!m_playlists.isEmpty())
        emit dataChanged(index(0), index(count() - 1), {ActiveRole});
}

int PlaylistListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : count();
}

QVariant PlaylistListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Playlist &p = m_playlists[index.row()];
    switch (role) {
    case IdRole:
        return p.id;
    case Qt::DisplayRole:
    case NameRole:
        return p.name;
    case TypeRole:
        return playlistTypeToJson(p.type);
    case M3uUrlRole:
        // A missing value becomes an empty string, so QML gets text and not undefined.
        return p.m3uUrl.value_or(QString());
    case M3uFilePathRole:
        return p.m3uFilePath.value_or(QString());
    case XtreamHostRole:
        return p.xtreamHost.value_or(QString());
    case XtreamUsernameRole:
        return p.xtreamUsername.value_or(QString());
    case ActiveRole:
        // With no active id no row is marked, not even one whose own id is empty.
        return !m_activeId.isEmpty() && p.id == m_activeId;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistListModel::roleNames() const
{
    return {
        {IdRole, "playlistId"},
        {NameRole, "name"},
        {TypeRole, "type"},
        {M3uUrlRole, "m3uUrl"},
        {M3uFilePathRole, "m3uFilePath"},
        {XtreamHostRole, "xtreamHost"},
        {XtreamUsernameRole, "xtreamUsername"},
        {ActiveRole, "active"},
    };
}
