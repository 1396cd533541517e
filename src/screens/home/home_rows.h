#pragma once

#include "providers/channel_list_model.h"

#include <QList>

// Small views over the shared lists that the home and favourites screens show as rows.
namespace home_rows {

inline constexpr qsizetype kRecentLimit = 20;
inline constexpr qsizetype kLiveLimit = 30;

// The rows of `source` whose channel is (or is not) a live channel, at most `limit`.
QList<qsizetype> rowsOfKind(const ChannelListModel &source, bool live, qsizetype limit = -1);
// The first `limit` live channels of a catalogue.
QList<qsizetype> firstLive(const QList<Channel> &channels, qsizetype limit = kLiveLimit);
// Shows in `target` the channels of `source` that are (or are not) live.
void follow(ChannelListModel &target, const ChannelListModel &source, bool live, qsizetype limit = -1);

} // namespace home_rows
