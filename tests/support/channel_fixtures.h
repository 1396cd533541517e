#pragma once

#include "models/channel.h"
#include "models/playlist.h"
#include "providers/channel_source.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace test_support {

// One "#EXTINF" entry: tvg-id, group-title and title.
struct M3uEntry
{
    QString id;
    QString group;
    QString name;
};

QByteArray m3uText(const QList<M3uEntry> &entries);

// An M3U playlist record read from a link.
Playlist m3uPlaylist(const QString &id, const QString &name, const QUrl &url);

// A catalogue item with the fields the derived lists look at.
Channel channel(const QString &id, int streamType, const std::optional<QString> &group = std::nullopt,
                const std::optional<qint64> &added = std::nullopt);

QStringList idsOf(const QList<Channel> &channels);
QStringList idsOf(const ChannelList &channels);

// A channel source that downloads the playlist's link over HTTP and parses it as M3U, as the
// real one does for links; any HTTP or network failure is thrown.
} // namespace test_support
