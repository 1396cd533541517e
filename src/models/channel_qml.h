#pragma once

#include "models/channel.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>

// A channel as QML sees it, and back: the one place where a record becomes a map (and a list
// of them a list of maps) for the pages and the player, and where a map from QML becomes a
// record again. The keys are the record's JSON keys; the conversion is direct, field by field.
namespace channel_qml {

// All sixteen keys: texts, booleans, "streamType", "lastPosition" and "streamId" as 64-bit
// integers, "extraHeaders" a map of texts, "lastWatched" ISO 8601 text; an absent optional
// value (and absent "extraHeaders") is null.
[[nodiscard]] QVariantMap toMap(const Channel &channel);

// The record a page opened from a card gets (a detail page, the player from a card): toMap,
// with the keys a card shows as a card shows them ("logoUrl", "groupTitle" and "epgChannelId"
// are "" when absent, "streamType" a plain integer).
[[nodiscard]] QVariantMap pageRecord(const Channel &channel);

// Reads a map by the rules of the record's JSON form: "id", "name" and "streamUrl" are required
// texts; any other key may be missing or null, and keys that are no field are ignored. A value
// of the wrong type throws ArgumentError. Numbers with a fraction are truncated; a missing or
// null "displayName" is computed from the name.
[[nodiscard]] Channel fromMap(const QVariantMap &map);

// A channel to play, from a record (toMap, pageRecord) or from a channel list model row, which
// names the id "channelId". Throws ArgumentError unless the id and the stream address are set.
[[nodiscard]] Channel playableFromMap(const QVariantMap &map);

// Each channel as toMap.
[[nodiscard]] QVariantList toList(const QList<Channel> &channels);

} // namespace channel_qml
