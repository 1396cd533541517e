/*
 * Builds a SeriesEpisode from one episode object of a server's answer: the values are turned into
 * text or numbers through the jsontext helpers, absent ones get defaults, and the play address is
 * joined from the base, the account, the id and the extension.
 */
#include "models/vod_series.h"

#include "utils/json_text.h"

#include <climits>

namespace {

int intOr1(const QJsonValue &v)
{
    const auto n = jsontext::parseInt(jsontext::of(v));
    // The range is checked before the cast, so 3000000000 gives 1, just as text that is no number
    // does.
    return n && *n >= INT_MIN && *n <= INT_MAX ? static_cast<int>(*n) : 1;
}

std::optional<QString> optionalText(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return jsontext::of(v);
}

} // namespace

SeriesEpisode SeriesEpisode::fromXtream(const QJsonObject &json, const QString &base, const QString &username,
                                        const QString &password)
{
    SeriesEpisode e;
    e.id = jsontext::of(json.value(QLatin1String("id")));
    const QJsonValue title = json.value(QLatin1String("title"));
    e.title = title.isNull() || title.isUndefined()
                  ? QStringLiteral("Episode ") + jsontext::asSent(json.value(QLatin1String("episode_num")))
                  : jsontext::of(title);
    e.season = intOr1(json.value(QLatin1String("season")));
    e.episodeNum = intOr1(json.value(QLatin1String("episode_num")));
    // Anything but an object reads as an empty one here, which leaves plot and image absent.
    const QJsonObject info = json.value(QLatin1String("info")).toObject();
    e.plot = optionalText(info.value(QLatin1String("plot")));
    e.movieImage = optionalText(info.value(QLatin1String("movie_image")));
    // Unlike a movie's, an episode's extension counts even when empty.
    const QJsonValue ext = json.value(QLatin1String("container_extension"));
    const QString extension = ext.isNull() || ext.isUndefined() ? QStringLiteral("mp4") : jsontext::of(ext);
    // The slash after the base is added here, so the base must come without one at its end.
    e.streamUrl = base + QStringLiteral("/series/") + username + QLatin1Char('/') + password + QLatin1Char('/') +
                  jsontext::asSent(json.value(QLatin1String("id"))) + QLatin1Char('.') + extension;
    return e;
}
