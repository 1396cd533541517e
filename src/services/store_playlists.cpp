// DatabaseService: the saved playlists (sealed credentials) and the active one.
#include "services/database_service.h"

#include "services/store_keys.h"
#include "utils/json_writer.h"
#include "utils/log.h"
#include "utils/user_error.h"

#include <QJsonArray>
#include <QJsonDocument>

// --- playlists ----------------------------------------------------------------------------------

QList<Playlist> DatabaseService::playlistsSync() const
{
    QList<Playlist> out;
    const auto raw = getString(StoreKeys::playlists);
    if (!raw)
        return out;
    const QJsonArray arr = QJsonDocument::fromJson(raw->toUtf8()).array();
    for (const QJsonValue v : arr) {
        try {
            Playlist p = Playlist::fromJson(v.toObject());
            if (p.xtreamPassword)
                p.xtreamPassword = openedText(*p.xtreamPassword);
            if (p.m3uUrl)
                p.m3uUrl = openedText(*p.m3uUrl);
            out.append(std::move(p));
        } catch (const ArgumentError &e) {
            qCWarning(lcStore) << "skipping an unreadable stored playlist:" << e.message();
        }
    }
    return out;
}

QCoro::Task<QList<Playlist>> DatabaseService::getPlaylists() const
{
    co_return playlistsSync();
}

QCoro::Task<void> DatabaseService::savePlaylist(Playlist playlist)
{
    // Only the saved entry is written anew; every other stored entry goes back as it is, so an
    // entry this build cannot read, or a password that cannot be opened right now, survives.
    // The password, and the M3U link that carries the account in its address, are sealed.
    if (playlist.xtreamPassword)
        playlist.xtreamPassword = sealedText(*playlist.xtreamPassword);
    if (playlist.m3uUrl && !playlist.m3uUrl->isEmpty())
        playlist.m3uUrl = sealedText(*playlist.m3uUrl);
    const QByteArray saved = playlist.toJson();
    bool replaced = false;
    JsonWriter w;
    w.beginArray();
    if (const auto raw = getString(StoreKeys::playlists)) {
        for (const QJsonValue v : QJsonDocument::fromJson(raw->toUtf8()).array()) {
            if (!replaced && v.toObject().value(QLatin1String("id")) == QJsonValue(playlist.id)) {
                w.raw(saved);
                replaced = true;
                continue;
            }
            w.raw(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        }
    }
    if (!replaced)
        w.raw(saved);
    w.endArray();
    co_await setString(StoreKeys::playlists, QString::fromUtf8(w.data()));
}

QCoro::Task<void> DatabaseService::deletePlaylist(QString id)
{
    const auto raw = getString(StoreKeys::playlists);
    if (!raw)
        co_return;
    // Works on the stored objects (passwords stay sealed), so entries this build cannot read are kept.
    JsonWriter w;
    w.beginArray();
    for (const QJsonValue v : QJsonDocument::fromJson(raw->toUtf8()).array()) {
        if (v.toObject().value(QLatin1String("id")) == QJsonValue(id))
            continue;
        try {
            w.raw(Playlist::fromJson(v.toObject()).toJson());
        } catch (const ArgumentError &) {
            w.raw(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        }
    }
    w.endArray();
    co_await setString(StoreKeys::playlists, QString::fromUtf8(w.data()));
}

std::optional<QString> DatabaseService::activePlaylistId() const
{
    return getString(StoreKeys::activePlaylistId);
}

QCoro::Task<void> DatabaseService::setActivePlaylistId(QString id)
{
    co_await setString(StoreKeys::activePlaylistId, id);
}
