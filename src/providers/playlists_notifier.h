#pragma once

#include "models/playlist.h"
#include "providers/playlist_list_model.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

class DatabaseService;

// The user's playlists in the order the screens show them. Starts with the stored list.
class PlaylistsNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PlaylistListModel *model READ model CONSTANT FINAL)
    Q_PROPERTY(int count READ count NOTIFY playlistsChanged FINAL)

public:
    explicit PlaylistsNotifier(DatabaseService &db, QObject *parent = nullptr);

    [[nodiscard]] const QList<Playlist> &playlists() const { return m_playlists; }
    [[nodiscard]] int count() const { return static_cast<int>(m_playlists.size()); }
    [[nodiscard]] std::optional<Playlist> find(const QString &id) const;
    [[nodiscard]] PlaylistListModel *model() { return &m_model; }

    // Stores the playlist; here it moves to the end (the store keeps an existing one in place).
    QCoro::Task<void> add(Playlist playlist);
    QCoro::Task<void> remove(QString id);
    // Stores the playlist and puts it where the one with its id was (at the end when none was).
    QCoro::Task<void> replace(Playlist playlist);

signals:
    void playlistsChanged();

private:
    void publish(QList<Playlist> playlists);

    DatabaseService &m_db;
    QList<Playlist> m_playlists;
    PlaylistListModel m_model;
};
