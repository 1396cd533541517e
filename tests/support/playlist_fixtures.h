#pragma once

#include "models/playlist.h"

namespace test_support {

// An Xtream account playlist with fixed credentials ("u" / "p").
inline Playlist xtreamAccount(const QString &id, const QString &name, const QString &host)
{
    Playlist p;
    p.id = id;
    p.name = name;
    p.type = PlaylistType::xtream;
    p.xtreamHost = host;
    p.xtreamUsername = QStringLiteral("u");
    p.xtreamPassword = QStringLiteral("p");
    p.createdAt = QDateTime::fromMSecsSinceEpoch(1, Qt::UTC);
    return p;
}

// An M3U link playlist named after its id.
inline Playlist m3uLink(const QString &id, const QString &url)
{
    Playlist p;
    p.id = id;
    p.name = id;
    p.m3uUrl = url;
    p.createdAt = QDateTime::fromMSecsSinceEpoch(1, Qt::UTC);
    return p;
}

} // namespace test_support
