#pragma once

#include "models/playlist.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppState;
class DatabaseService;

// What the playlist section does with a playlist: use it, refresh its channels, rename it,
// delete it. Owned by the page that shows the section; the short messages and the move to the
// setup flow come out as signals, and only while the page still exists.
class PlaylistActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    // Releases a deleted playlist's pool binding at the panel. Start-up installs it once the
    // panel client exists; empty means there is nothing to release.
    using UnbindPlaylist = std::function<QCoro::Task<void>(QString)>;
    static UnbindPlaylist &unbindPlaylistHook();
    // The provider code a playlist is bound to (the panel client's answer); empty means none.
    using PoolCodeOf = std::function<std::optional<QString>(const QString &)>;
    static PoolCodeOf &poolCodeHook();

    // The grey line under a playlist's name: "M3U · " + link (or file), "Kod " + code + " · " +
    // user for a provider code, else the server's host + " · " + user.
    static QString subtitle(const Playlist &playlist, const std::optional<QString> &poolCode);

    explicit PlaylistActions(QObject *parent = nullptr);
    // Tests hand in their own state and store; the app uses the process-wide ones.
    void setServices(AppState *state, DatabaseService *store);

    QCoro::Task<void> use(Playlist playlist);
    QCoro::Task<void> refresh(Playlist playlist);
    // False (nothing saved) when the trimmed name is empty.
    QCoro::Task<bool> rename(Playlist playlist, QString name);
    QCoro::Task<void> deletePlaylist(Playlist playlist);

    // The same for QML, by playlist id, without waiting.
    Q_INVOKABLE void useById(const QString &id);
    Q_INVOKABLE void refreshById(const QString &id);
    // Whether the name was taken (the dialog closes) or refused as empty (the dialog stays).
    Q_INVOKABLE bool renameById(const QString &id, const QString &name);
    Q_INVOKABLE void deleteById(const QString &id);
    Q_INVOKABLE QString subtitleFor(const QString &id) const;

signals:
    // A short, translated message for the user.
    void message(const QString &text);
    // The last playlist is gone: the whole navigation stack is to become the setup flow.
    void setupRequested();

private:
    AppState &state() const;
    DatabaseService &store() const;
    [[nodiscard]] std::optional<Playlist> playlistById(const QString &id) const;

    AppState *m_state = nullptr;
    DatabaseService *m_store = nullptr;
};
