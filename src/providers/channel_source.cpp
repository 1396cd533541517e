/*
 * Picks how a playlist's channels are obtained and hands that choice out as a callable.
 */
#include "providers/channel_source.h"

#include "services/m3u_parser.h"
#include "services/xtream_service.h"

namespace {

// The playlist is taken by value, so the coroutine keeps its own copy while suspended. The first
// usable origin wins: a non-empty link is preferred to a file path, and with neither the list is
// empty.
QCoro::Task<QList<Channel>> fetchChannels(Playlist playlist)
{
    if (playlist.type == PlaylistType::xtream) {
        XtreamService xtream(playlist);
        auto all = xtream.getAll();
        co_return co_await std::move(all);
    }
    if (playlist.m3uUrl && !playlist.m3uUrl->isEmpty()) {
        auto download = M3uParser::parseFromUrl(*playlist.m3uUrl);
        co_return co_await std::move(download);
    }
    if (playlist.m3uFilePath && !playlist.m3uFilePath->isEmpty()) {
        auto parse = M3uParser::parseFromFile(*playlist.m3uFilePath);
        co_return co_await std::move(parse);
    }
    co_return QList<Channel>();
}

} // namespace

ChannelSource defaultChannelSource()
{
    return fetchChannels;
}
