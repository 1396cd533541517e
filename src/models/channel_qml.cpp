/*
 * Converts channels into the variant maps that QML works with, and back. toMap uses the keys of
 * the JSON record and marks absent values as null; pageRecord starts from its result and replaces
 * some of them. On the way back fromMap sends the values through shapeOf, which sorts variant
 * types into the few kinds JSON has, and the readers accept the kind or throw an ArgumentError.
 * playableFromMap first checks what playback needs, renames the id key of a list row if necessary
 * and leaves the rest to fromMap.
 */
#include "models/channel_qml.h"

#include "models/playlist.h"
#include "utils/user_error.h"

#include <QMap>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

// These names equal the keys in Channel::writeJson. toMap and fromMap share them, which keeps the
// two directions in step.
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kDisplayName = QStringLiteral("displayName");
const QString kStreamUrl = QStringLiteral("streamUrl");
const QString kLogoUrl = QStringLiteral("logoUrl");
const QString kGroupTitle = QStringLiteral("groupTitle");
const QString kEpgChannelId = QStringLiteral("epgChannelId");
const QString kCatchupSource = QStringLiteral("catchupSource");
const QString kHasCatchup = QStringLiteral("hasCatchup");
const QString kStreamType = QStringLiteral("streamType");
const QString kExtraHeaders = QStringLiteral("extraHeaders");
const QString kIsFavorite = QStringLiteral("isFavorite");
const QString kLastWatched = QStringLiteral("lastWatched");
const QString kLastPosition = QStringLiteral("lastPosition");
const QString kStreamId = QStringLiteral("streamId");
const QString kContainerExtension = QStringLiteral("containerExtension");
// A channel list model row names the id so (its "id" would clash with QML's own).
const QString kRowId = QStringLiteral("channelId");

// A variant holding nullptr shows up in QML as null, whereas an invalid QVariant would be
// undefined. shapeOf reads both as Null.
QVariant nullValue()
{
    return QVariant::fromValue(nullptr);
}

// An empty text stays a text; only an absent one becomes null.
QVariant textOrNull(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : nullValue();
}

// JavaScript numbers are doubles, so a value that went through a script may come back as Double;
// optionalInt takes both forms.
QVariant numberOrNull(const std::optional<qint64> &number)
{
    return number ? QVariant::fromValue<qlonglong>(*number) : nullValue();
}

// --- reading ------------------------------------------------------------------------------------

[[noreturn]] void fieldError(const QString &field, const char *expected)
{
    throw ArgumentError(QStringLiteral("Channel: \"%1\" must be %2").arg(field, QLatin1String(expected)));
}

// A value from QML by what it is in the record's JSON form, which the reading rules are written
// for: a text, a boolean, a number, an object, a list, or null.
struct Shape
{
    enum Kind { Null, Text, Bool, Number, Object, List } kind = Null;
    QString text;
};

// Decides by the type stored in the variant, not by what it could be converted to: the text "5" is
// Text, not Number. Only Text fills the text member; for the other kinds the readers go back to
// the variant.
Shape shapeOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType: // undefined
    case QMetaType::Nullptr:
        return {};
    case QMetaType::Bool:
        return {Shape::Bool, {}};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return {Shape::Number, {}};
    case QMetaType::Double:
    case QMetaType::Float:
        // NaN and the infinities have no JSON form: they read as null.
        return {std::isfinite(value.toDouble()) ? Shape::Number : Shape::Null, {}};
    case QMetaType::QString:
        return {Shape::Text, value.toString()};
    case QMetaType::QUrl:
        return {Shape::Text, value.toUrl().toString(QUrl::FullyEncoded)};
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return {Shape::Object, {}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return {Shape::List, {}};
    default: {
        // Anything else (a date from a JS Date among them) by its text; no text reads as null.
        QString text = value.toString();
        if (text.isEmpty())
            return {};
        return {Shape::Text, std::move(text)};
    }
    }
}

// map.value gives an invalid variant for a missing key, so missing, undefined and null all become
// nullopt. An empty string is still a value, and a number is rejected rather than turned into
// text.
std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    Shape shape = shapeOf(map.value(key));
    if (shape.kind == Shape::Null)
        return std::nullopt;
    if (shape.kind != Shape::Text)
        fieldError(key, "a string");
    return std::move(shape.text);
}

// Missing and null fail with the same message as a wrong type. An empty text passes;
// playableFromMap is stricter for id and streamUrl.
QString requiredText(const QVariantMap &map, const QString &key)
{
    auto text = optionalText(map, key);
    if (!text)
        fieldError(key, "a string");
    return std::move(*text);
}

// Missing and null mean false. A number or text is refused, although QVariant could convert it.
bool optionalBool(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    switch (shapeOf(value).kind) {
    case Shape::Null:
        return false;
    case Shape::Bool:
        return value.toBool();
    default:
        fieldError(key, "a boolean");
    }
}

// Numbers with a fraction are truncated towards zero.
std::optional<qint64> optionalInt(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    // Settles the kind before the exact type. NaN and the infinities count as Null, so they return
    // nullopt here and do not reach the range check.
    switch (shapeOf(value).kind) {
    case Shape::Null:
        return std::nullopt;
    case Shape::Number:
        break;
    default:
        fieldError(key, "a number");
    }
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The cast is undefined outside the range of qint64: 1e19 is refused, while 12.9 gives 12
        // and -12.9 gives -12.
        if (!(d > -9.2e18 && d < 9.2e18))
            fieldError(key, "a finite number");
        return static_cast<qint64>(d);
    }
    case QMetaType::ULongLong:
        // Above the largest qint64 the cast would yield a negative number.
        if (value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            fieldError(key, "a finite number");
        return static_cast<qint64>(value.toULongLong());
    default:
        return value.toLongLong();
    }
}

// Absent headers give nullopt and an empty object gives an empty set; toMap keeps that difference.
std::optional<ExtraHeaders> optionalHeaders(const QVariantMap &map)
{
    const QVariant value = map.value(kExtraHeaders);
    switch (shapeOf(value).kind) {
    case Shape::Null:
        return std::nullopt;
    case Shape::Object:
        break;
    default:
        fieldError(kExtraHeaders, "an object");
    }
    // In key order, as a JSON object holds them (a hash has no order of its own).
    QVariantMap headers;
    // QVariantMap sorts by key, so copying the hash into one gives a fixed order. That matters
    // because ExtraHeaders compares its entries in sequence.
    if (value.metaType().id() == QMetaType::QVariantHash) {
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            headers.insert(it.key(), it.value());
    } else {
        headers = value.toMap();
    }
    ExtraHeaders out;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        Shape shape = shapeOf(it.value());
        // A null inside the object is refused, unlike a null in place of the whole object.
        if (shape.kind != Shape::Text)
            fieldError(kExtraHeaders, "an object of strings");
        out.insert(it.key(), shape.text);
    }
    return out;
}

} // namespace

namespace channel_qml {

// The extra values leave in key order, because a QVariantMap sorts them, and not in the order the
// channel holds them.
QVariantMap toMap(const Channel &channel)
{
    QVariantMap headers;
    if (channel.extraHeaders) {
        for (const auto &[key, value] : channel.extraHeaders->entries())
            headers.insert(key, value);
    }
    return {
        {kId, channel.id},
        {kName, channel.name},
        {kDisplayName, channel.displayName},
        {kStreamUrl, channel.streamUrl},
        {kLogoUrl, textOrNull(channel.logoUrl)},
        {kGroupTitle, textOrNull(channel.groupTitle)},
        {kEpgChannelId, textOrNull(channel.epgChannelId)},
        {kCatchupSource, textOrNull(channel.catchupSource)},
        {kHasCatchup, channel.hasCatchup},
        {kStreamType, QVariant::fromValue<qlonglong>(channel.streamType)},
        {kExtraHeaders, channel.extraHeaders ? QVariant(headers) : nullValue()},
        {kIsFavorite, channel.isFavorite},
        {kLastWatched, channel.lastWatched ? QVariant(isoDateTime(*channel.lastWatched)) : nullValue()},
        {kLastPosition, numberOrNull(channel.lastPosition)},
        {kStreamId, numberOrNull(channel.streamId)},
        {kContainerExtension, textOrNull(channel.containerExtension)},
    };
}

// insert replaces what toMap stored. An absent logo, group or guide id becomes an empty text, so a
// page can use it as a string without a null check, and streamType goes out as a plain int. Read
// back by fromMap, such an empty text counts as present.
QVariantMap pageRecord(const Channel &channel)
{
    QVariantMap record = toMap(channel);
    record.insert(kLogoUrl, channel.logoUrl.value_or(QString()));
    record.insert(kGroupTitle, channel.groupTitle.value_or(QString()));
    record.insert(kEpgChannelId, channel.epgChannelId.value_or(QString()));
    record.insert(kStreamType, channel.streamType);
    return record;
}

// Fills a local channel, so an error leaves nothing half read. The required texts come first and
// are reported first; name must be read before displayName, which may be computed from it. Unknown
// keys are ignored.
Channel fromMap(const QVariantMap &map)
{
    Channel c;
    c.id = requiredText(map, kId);
    c.name = requiredText(map, kName);
    c.streamUrl = requiredText(map, kStreamUrl);
    auto displayName = optionalText(map, kDisplayName);
    c.displayName = displayName ? std::move(*displayName) : Channel::cleanName(c.name);
    c.logoUrl = optionalText(map, kLogoUrl);
    c.groupTitle = optionalText(map, kGroupTitle);
    c.epgChannelId = optionalText(map, kEpgChannelId);
    c.catchupSource = optionalText(map, kCatchupSource);
    c.hasCatchup = optionalBool(map, kHasCatchup);
    c.streamType = static_cast<int>(optionalInt(map, kStreamType).value_or(StreamType::Live));
    c.extraHeaders = optionalHeaders(map);
    c.isFavorite = optionalBool(map, kIsFavorite);
    // Missing or null leaves the time unset; anything else must be a text.
    if (const auto watched = optionalText(map, kLastWatched))
        c.lastWatched = parseIsoDateTime(*watched);
    c.lastPosition = optionalInt(map, kLastPosition);
    c.streamId = optionalInt(map, kStreamId);
    c.containerExtension = optionalText(map, kContainerExtension);
    return c;
}

Channel playableFromMap(const QVariantMap &map)
{
    // The row key counts only when there is no "id" at all: an empty "id" is refused even if
    // "channelId" has a value.
    const bool rowId = !map.contains(kId) && map.contains(kRowId);
    // A missing or null value converts to an empty string, so one test covers missing, null and
    // empty. It is only a first check: a number as id passes here and is then refused by fromMap,
    // as is a map without a name.
    if (map.value(rowId ? kRowId : kId).toString().isEmpty() || map.value(kStreamUrl).toString().isEmpty())
        throw ArgumentError(QStringLiteral("Channel: id and streamUrl are required"));
    if (!rowId)
        return fromMap(map);
    // The caller's map is const, so the key is renamed in a copy. take removes the row key and
    // hands over its value, so the record holds the id once.
    QVariantMap record = map;
    record.insert(kId, record.take(kRowId));
    return fromMap(record);
}

// The maps are copies in list order, so changing one in QML does not change the channel.
QVariantList toList(const QList<Channel> &channels)
{
    QVariantList out;
    out.reserve(channels.size());
    for (const Channel &c : channels)
        out.append(toMap(c));
    return out;
}

} // namespace channel_qml
