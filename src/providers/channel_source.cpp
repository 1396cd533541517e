#include "providers/channel_source.h"

#include "services/m3u_parser.h"
#include "utils/user_error.h"

namespace {

QCoro::Task<QList<Channel>> fetchChannels(Playlist playlist)
{
    if (playlist.type == PlaylistType::xtream)
        throw UserError(QStringLiteral("Xtream accounts cannot be downloaded in this build"));
    if (playlist.m3uUrl && !playlist.m3uUrl->isEmpty())
        throw UserError(QStringLiteral("M3U links cannot be downloaded in this build"));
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
