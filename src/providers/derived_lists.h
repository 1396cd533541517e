#pragma once

#include "models/channel.h"

#include <QList>
#include <QString>

#include <optional>

class DatabaseService;
struct WatchEntry;

// The lists the shared state derives from the catalogue, as row indices into its snapshot
// (or, where items are made up, as small lists of their own).
namespace derived {

inline constexpr qsizetype kLatestLimit = 30;
inline constexpr qsizetype kContinueWatchingLimit = 20;
inline constexpr double kContinueFrom = 0.02;
inline constexpr double kContinueUntil = 0.92;

// The favourite channels, in catalogue order.
QList<qsizetype> favoriteRows(const QList<Channel> &channels);
// The live channels; with a category, only those whose group title equals it.
QList<qsizetype> liveRows(const QList<Channel> &channels, const std::optional<QString> &category);
// The channels of one stream type with the greatest "added" value, newest first; ties keep
// catalogue order.
QList<qsizetype> latestRows(const QList<Channel> &channels, int streamType, qsizetype limit = kLatestLimit);
// For each history entry (newest first) the channel with its id; entries without one are left out.
QList<qsizetype> historyRows(const QList<Channel> &channels, const QList<WatchEntry> &history);
// Partly watched movies and episodes, in history order: the catalogue's movie when there is
// one, else a channel made from the entry's stored item. Pure: safe on a worker with copies.
QList<Channel> continueWatching(const QList<Channel> &channels, const QList<WatchEntry> &history);
// The same from the store's history.
QList<Channel> continueWatching(const QList<Channel> &channels, DatabaseService &db);

} // namespace derived
