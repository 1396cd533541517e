#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

enum class PlaylistType { m3u, xtream };

// "m3u" / "xtream"
QString playlistTypeToJson(PlaylistType type);
// Throws ArgumentError with the documented messages for null and unknown values.
PlaylistType playlistTypeFromJson(const QJsonValue &value);
// "PlaylistType.m3u" / "PlaylistType.xtream"
QString playlistTypeName(PlaylistType type);

// One source the user added: an M3U link or file, or an Xtream account.
struct Playlist
{
    QString id;
    QString name;
    PlaylistType type = PlaylistType::m3u;
    std::optional<QString> m3uUrl;
    std::optional<QString> m3uFilePath;
    std::optional<QString> xtreamHost;
    std::optional<QString> xtreamUsername;
    std::optional<QString> xtreamPassword;
    std::optional<QString> xtreamEpgUrl;
    QDateTime createdAt;
    std::optional<QDateTime> lastSynced;
    bool isActive = true;

    // All twelve keys in declaration order, absent values as null.
    [[nodiscard]] QByteArray toJson() const;
    // Throws ArgumentError when a required field is missing or has the wrong type.
    static Playlist fromJson(const QJsonObject &json);

    friend bool operator==(const Playlist &a, const Playlist &b) = default;
};

// ISO-8601 text of a date-time as the records store it, and its reverse (throws ArgumentError).
QString isoDateTime(const QDateTime &dt);
QDateTime parseIsoDateTime(const QString &text);
