#pragma once

#include "models/channel.h"
#include "models/vod_series.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

// The mapping of Xtream API answers to records. Pure functions of copied inputs: they run on
// background workers. Bodies are UTF-8 JSON; a body that is not JSON throws UserError with the
// decoding error, and a list body that is JSON but not an array gives an empty list.
namespace xtream {

// category id (text form) -> category name
using CategoryMap = QHash<QString, QString>;

// Where the stream addresses point: the server origin and the account.
struct Account
{
    QString base;
    QString username;
    QString password;
};

CategoryMap parseCategories(const QByteArray &json);
QList<Channel> parseLive(const QByteArray &json, const CategoryMap &categories, const Account &account);
QList<Channel> parseVod(const QByteArray &json, const CategoryMap &categories, const Account &account);
QList<Channel> parseSeries(const QByteArray &json, const CategoryMap &categories, const Account &account);

// "get_series_info": season number -> episodes of that season. A later season member with the
// same number replaces the earlier one. Throws UserError when "episodes" is not an object.
QMap<int, QList<SeriesEpisode>> parseSeriesInfo(const QByteArray &json, const Account &account);

// The message of a body that is not JSON.
QString invalidJsonMessage();

} // namespace xtream
