#pragma once

#include "demo_catalogue.h"

#include <QByteArray>
#include <QString>

// The Xtream side of the demo provider as pure functions of the catalogue: player_api.php
// answers, the extended M3U and the stream paths. `origin` is the server that answers
// (scheme, host and port), so addresses in the answers point back at it.
namespace demo::xtream {

struct Account
{
    QString username;
    QString password;
};

QByteArray accountAnswer(const Account &account, const QString &origin, qint64 now);
QByteArray refusedAnswer();

QByteArray categories(const QList<Category> &list);
// `categoryId` filters like the real API ("category_id" query); empty: everything.
QByteArray liveStreams(const Catalogue &c, const QString &origin, const QString &categoryId);
QByteArray vodStreams(const Catalogue &c, const QString &origin, const QString &categoryId);
QByteArray seriesList(const Catalogue &c, const QString &origin, const QString &categoryId);
// An unknown id gives {"info":[],"movie_data":[]} as Xtream servers answer.
QByteArray vodInfo(const Catalogue &c, const QString &origin, int vodId);
// Seasons, the series' info and its episodes by season; an unknown id gives empty members.
QByteArray seriesInfo(const Catalogue &c, const QString &origin, int seriesId);
// The episodes of a series that the catalogue lists without any (the large catalogue): two to
// four seasons, derived from the series id.
QList<Episode> episodesOf(const Series &series);

// get.php: "m3u_plus" carries tvg-id, tvg-name, tvg-logo, group-title and, on archive channels,
// catchup attributes, with x-tvg-url in the header; "m3u" only names.
QByteArray m3u(const Catalogue &c, const QString &origin, const Account &account, bool plus);

QString logoUrl(const QString &origin, int streamId);
QString posterUrl(const QString &origin, int vodId);
QString coverUrl(const QString &origin, int seriesId);
QString backdropUrl(const QString &origin, const QString &key);
QString stillUrl(const QString &origin, int episodeId);

} // namespace demo::xtream
