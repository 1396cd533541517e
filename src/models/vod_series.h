#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One episode of a series, as the detail screen lists and plays it.
struct SeriesEpisode
{
    QString id;
    QString title;
    int season = 1;
    int episodeNum = 1;
    std::optional<QString> plot;
    std::optional<QString> movieImage;
    QString streamUrl;

    // One element of a season's list in "get_series_info"; the address is built on the server
    // `base` with the account.
    static SeriesEpisode fromXtream(const QJsonObject &json, const QString &base, const QString &username,
                                    const QString &password);

    friend bool operator==(const SeriesEpisode &, const SeriesEpisode &) = default;
};
