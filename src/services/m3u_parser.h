#pragma once

#include "models/channel.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

class QNetworkAccessManager;

// Extended M3U playlists, from a link or a local file, to channel records. Stateless.
class M3uParser
{
public:
    struct FetchResult
    {
        QList<Channel> channels;
        QString url; // the address that delivered the list (maybe the plain-HTTP twin)
    };

    // Downloads and parses a list; an "https://" address that fails is tried once more over
    // plain HTTP. Fails with UserError("Sunucuya bağlanılamadı") when no address gave a list.
    // Without a manager, every download makes its own.
    static QCoro::Task<FetchResult> fetch(QString url, QNetworkAccessManager *network = nullptr);
    static QCoro::Task<QList<Channel>> parseFromUrl(QString url, QNetworkAccessManager *network = nullptr);

    // Fails with the file system's error, a decoding error, or UserError("Geçersiz M3U formatı").
    static QCoro::Task<QList<Channel>> parseFromFile(QString path);

    // Parses a playlist given as UTF-8 bytes (the form it arrives in; no text copy is made).
    // Throws UserError("Geçersiz M3U formatı") when the first line is not "#EXTM3U".
    static QList<Channel> parse(QByteArrayView utf8);
    static QList<Channel> parse(const QString &text);
    // The attributes of one "#EXTINF:" line, with the title as "tvg-name" when that is absent.
    static QHash<QString, QString> parseExtInf(QByteArrayView utf8Line);
    static QHash<QString, QString> parseExtInf(const QString &line);
};
