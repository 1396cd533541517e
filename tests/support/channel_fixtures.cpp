/*
 * Builds playlists, channels and M3U text with predictable values, and reduces channel lists to
 * their ids so that tests can compare content and order at once.
 */
#include "support/channel_fixtures.h"

namespace test_support {

QByteArray m3uText(const QList<M3uEntry> &entries)
{
    QByteArray out = "#EXTM3U\n";
    for (const M3uEntry &e : entries) {
        out += "#EXTINF:-1 tvg-id=\"" + e.id.toUtf8() + "\" group-title=\"" + e.group.toUtf8() + "\"," +
               e.name.toUtf8() + "\n";
        out += "http://streams.test/" + e.id.toUtf8() + ".ts\n";
    }
    return out;
}

Playlist m3uPlaylist(const QString &id, const QString &name, const QUrl &url)
{
    Playlist p;
    p.id = id;
    p.name = name;
    p.type = PlaylistType::m3u;
    p.m3uUrl = url.toString();
    // A fixed time keeps records equal from run to run.
    p.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    return p;
}

Channel channel(const QString &id, int streamType, const std::optional<QString> &group,
                const std::optional<qint64> &added)
{
    Channel c(id, QStringLiteral("Name ") + id, QStringLiteral("http://streams.test/") + id, std::nullopt);
    c.streamType = streamType;
    c.groupTitle = group;
    // The time goes in as text under "added"; without one the headers stay unset.
    if (added)
        c.extraHeaders = ExtraHeaders{{QStringLiteral("added"), QString::number(*added)}};
    return c;
}

QStringList idsOf(const QList<Channel> &channels)
{
    QStringList out;
    for (const Channel &c : channels)
        out << c.id;
    return out;
}

QStringList idsOf(const ChannelList &channels)
{
    // An unset list gives the same result as an empty one.
    return channels ? idsOf(*channels) : QStringList();
}

} // namespace test_support
