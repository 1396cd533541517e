/*
 * Declares the list model that QML reads playlists from, where the row data is a copy replaced as
 * a whole and the active mark is kept as an id beside it.
 */
#pragma once

#include "models/playlist.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The user's playlists for QML, with the active one marked. Passwords never reach QML.
class PlaylistListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    enum Role {
        // Starts above Qt::UserRole so the roles cannot clash with Qt's own.
        IdRole = Qt::UserRole + 1,
        NameRole,
        TypeRole,
        M3uUrlRole,
        M3uFilePathRole,
        XtreamHostRole,
        XtreamUsernameRole,
        ActiveRole,
    };
    Q_ENUM(Role)

    explicit PlaylistListModel(QObject *parent = nullptr);

    void setPlaylists(QList<Playlist> playlists);
    void setActiveId(const QString &id);
    [[nodiscard]] QString activeId() const { return m_activeId; }

    [[nodiscard]] int count() const { return static_cast<int>(m_playlists.size()); }
    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Playlist> m_playlists;
    // Survives setPlaylists(), and may name a playlist that is not in the list; then no row is
    // active.
    QString m_activeId;
};
