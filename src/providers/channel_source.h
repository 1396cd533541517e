#pragma once

#include "models/channel.h"
#include "models/playlist.h"

#include <QCoroTask>

#include <functional>

// Downloads (or reads) a playlist's channel list from where it lives, without any cache.
using ChannelSource = std::function<QCoro::Task<QList<Channel>>(Playlist)>;

// The source by the playlist's kind: an Xtream account, an M3U link, an M3U file, else nothing.
ChannelSource defaultChannelSource();
