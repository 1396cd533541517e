/*
 * Converts a Playlist to JSON text and back. toJson writes the keys in a fixed order, and fromJson
 * reads them field by field and throws ArgumentError at the first value that does not fit, so a
 * caller gets a complete record or none. The playlist type and the dates are stored as text, each
 * with one function for writing and one for reading.
 */
#include "models/playlist.h"

#include "utils/json_writer.h"
#include "utils/user_error.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kSupported = QStringLiteral("m3u, xtream");

QString requiredText(const QJsonObject &json, const char *key)
{
    // A missing key reads as undefined, which is no string either, so missing, null and wrongly
    // typed values all fail here.
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isString())
        throw ArgumentError(QStringLiteral("Playlist: \"%1\" must be a string").arg(QLatin1String(key)));
    return v.toString();
}

std::optional<QString> optionalText(const QJsonObject &json, const char *key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    // Missing and null mean the same; an empty string stays a present value.
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        throw ArgumentError(QStringLiteral("Playlist: \"%1\" must be a string or null").arg(QLatin1String(key)));
    return v.toString();
}

// Shows a rejected value in an error message, whatever its JSON type; arrays and objects appear as
// compact JSON.
QString jsonText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers are printed as integers, because QString::number on a double keeps six
        // significant digits: 1234567 would come out as "1.23457e+06".
        return d == static_cast<double>(static_cast<qint64>(d)) ? QString::number(static_cast<qint64>(d))
                                                                : QString::number(d);
    }
    QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

} // namespace

QString playlistTypeToJson(PlaylistType type)
{
    return type == PlaylistType::xtream ? QStringLiteral("xtream") : QStringLiteral("m3u");
}

QString playlistTypeName(PlaylistType type)
{
    return QStringLiteral("PlaylistType.") + playlistTypeToJson(type);
}

PlaylistType playlistTypeFromJson(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        throw ArgumentError(QStringLiteral("A value must be provided. Supported values: ") + kSupported);
    if (value.isString()) {
        const QString text = value.toString();
        if (text == QLatin1String("m3u"))
            return PlaylistType::m3u;
        if (text == QLatin1String("xtream"))
            return PlaylistType::xtream;
    }
    // Reached by unknown names and by values that are no string. The text "abc" gives "`abc` is
    // not one of the supported values: m3u, xtream".
    throw ArgumentError(QStringLiteral("`") + jsonText(value) +
                        QStringLiteral("` is not one of the supported values: ") + kSupported);
}

QString isoDateTime(const QDateTime &dt)
{
    // Qt ends the text with "Z" for a UTC time and adds no offset to a local one, so the kind of
    // date-time passed in decides how it is read back.
    return dt.toString(Qt::ISODateWithMs);
}

QDateTime parseIsoDateTime(const QString &text)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    // Text that neither format can read throws here, so no invalid date-time gets into a record.
    if (!dt.isValid())
        throw ArgumentError(QStringLiteral("Invalid date format: ") + text);
    return dt;
}

QByteArray Playlist::toJson() const
{
    JsonWriter w(256);
    w.beginObject();
    w.key("id");
    w.value(QStringView(id));
    w.key("name");
    w.value(QStringView(name));
    w.key("type");
    w.value(QStringView(playlistTypeToJson(type)));
    w.key("m3uUrl");
    w.value(m3uUrl);
    w.key("m3uFilePath");
    w.value(m3uFilePath);
    w.key("xtreamHost");
    w.value(xtreamHost);
    w.key("xtreamUsername");
    w.value(xtreamUsername);
    w.key("xtreamPassword");
    w.value(xtreamPassword);
    w.key("xtreamEpgUrl");
    w.value(xtreamEpgUrl);
    w.key("createdAt");
    w.value(QStringView(isoDateTime(createdAt)));
    w.key("lastSynced");
    // The date has to become text first, so the null is written by hand; the optional texts above
    // go to the writer as they are.
    if (lastSynced)
        w.value(QStringView(isoDateTime(*lastSynced)));
    else
        w.null();
    w.key("isActive");
    w.value(isActive);
    w.endObject();
    return w.take();
}

Playlist Playlist::fromJson(const QJsonObject &json)
{
    Playlist p;
    p.id = requiredText(json, "id");
    p.name = requiredText(json, "name");
    p.type = playlistTypeFromJson(json.value(QLatin1String("type")));
    p.m3uUrl = optionalText(json, "m3uUrl");
    p.m3uFilePath = optionalText(json, "m3uFilePath");
    p.xtreamHost = optionalText(json, "xtreamHost");
    p.xtreamUsername = optionalText(json, "xtreamUsername");
    p.xtreamPassword = optionalText(json, "xtreamPassword");
    p.xtreamEpgUrl = optionalText(json, "xtreamEpgUrl");
    p.createdAt = parseIsoDateTime(requiredText(json, "createdAt"));
    // Missing or null leaves the playlist without a sync time, but a present text must be a date:
    // an empty one throws.
    if (auto synced = optionalText(json, "lastSynced"))
        p.lastSynced = parseIsoDateTime(*synced);
    // A record without this key counts as active. A number is refused, so 1 does not pass for
    // true.
    const QJsonValue active = json.value(QLatin1String("isActive"));
    if (active.isNull() || active.isUndefined())
        p.isActive = true;
    else if (active.isBool())
        p.isActive = active.toBool();
    else
        throw ArgumentError(QStringLiteral("Playlist: \"isActive\" must be a boolean or null"));
    return p;
}
