/*
 * Turns the catalogue into the JSON and M3U bodies that an Xtream server sends. The functions keep
 * no state: what they need comes in as arguments, and the time is passed in too, so equal input
 * gives equal output. The list answers hand out ids that the info answers look up again, and the
 * M3U builds its stream addresses from the same ids. Series episodes go through one function for
 * both the series information and the M3U, which keeps their ids in step. Picture and stream
 * addresses start with the origin passed in, so a client stays on the server that answered.
 */
#include "demo_xtream.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace demo::xtream {

namespace {

// Anything that is not an array is written as an object, so a plain number, string or null would
// come out as {}.
QByteArray compact(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Keeps one decimal even for whole numbers: 7 becomes "7.0". The answers send this rating as text,
// and the five-point one as a number.
QString rating(double value)
{
    return QString::number(value, 'f', 1);
}

double rating5(double value)
{
    // Multiplying by 5 and dividing by 10 halves the value while rounding to tenths: 7.5 gives
    // 37.5, rounds to 38 and ends as 3.8.
    return std::round(value * 5.0) / 10.0; // half of the ten-point rating, one decimal
}

// Falls back to the id when no category matches, so an M3U entry with an unlisted category still
// gets a group title. With duplicate ids the first one wins.
QString categoryName(const QList<Category> &list, const QString &id)
{
    for (const Category &c : list) {
        if (c.id == id)
            return c.name;
    }
    return id;
}

// An id that is not in the list counts as not adult, which the stream lists send as is_adult 0.
bool adultCategory(const QList<Category> &list, const QString &id)
{
    for (const Category &c : list) {
        if (c.id == id)
            return c.adult;
    }
    return false;
}

// Meant for quoted attribute values only; the title after the comma in an M3U entry is written
// unchanged.
QString attribute(const QString &value)
{
    // M3U attribute values cannot hold a double quote.
    QString out = value;
    out.replace(QLatin1Char('"'), QLatin1Char('\''));
    return out;
}

// Hours and minutes are padded to two digits and the seconds are fixed at 00: 135 minutes gives
// 02:15:00.
QString durationText(int minutes)
{
    return QStringLiteral("%1:%2:00")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// Built from the stream id alone, so the live list and the M3U show the same logo address for a
// channel.
QString logoUrl(const QString &origin, int streamId)
{
    return origin + QStringLiteral("/images/logo/%1.png").arg(streamId);
}

QString posterUrl(const QString &origin, int vodId)
{
    return origin + QStringLiteral("/images/poster/%1.png").arg(vodId);
}

// Seasons and the M3U entries of single episodes use this series cover too, as they have no cover
// of their own.
QString coverUrl(const QString &origin, int seriesId)
{
    return origin + QStringLiteral("/images/cover/%1.png").arg(seriesId);
}

// The key is text because movies and series share this folder: callers pass "m12" for movie 12 and
// "s12" for series 12, so equal numbers do not collide.
QString backdropUrl(const QString &origin, const QString &key)
{
    return origin + QStringLiteral("/images/backdrop/%1.png").arg(key);
}

QString stillUrl(const QString &origin, int episodeId)
{
    return origin + QStringLiteral("/images/still/%1.png").arg(episodeId);
}

// `now` is in seconds since the epoch and sets each date in the answer, so a fixed value gives a
// repeatable body.
QByteArray accountAnswer(const Account &account, const QString &origin, qint64 now)
{
    const QUrl url(origin);
    // The expiry is counted from `now`, 30 days of 86,400 seconds ahead, so the account looks
    // active whenever it is asked for. Dates and counts are sent as text here while auth is a
    // number; keep these JSON types when editing, since a client may depend on them.
    const QJsonObject user{
        {QStringLiteral("username"), account.username},
        {QStringLiteral("password"), account.password},
        {QStringLiteral("message"), QStringLiteral("Zenvio demo sağlayıcısına hoş geldin")},
        {QStringLiteral("auth"), 1},
        {QStringLiteral("status"), QStringLiteral("Active")},
        {QStringLiteral("exp_date"), QString::number(now + 30LL * 86'400)},
        {QStringLiteral("is_trial"), QStringLiteral("0")},
        {QStringLiteral("active_cons"), QStringLiteral("0")},
        {QStringLiteral("created_at"), QString::number(now - 200LL * 86'400)},
        {QStringLiteral("max_connections"), QStringLiteral("2")},
        {QStringLiteral("allowed_output_formats"), QJsonArray{QStringLiteral("m3u8"), QStringLiteral("ts")}}};
    // Host, port and scheme are taken apart from the origin. The origin has to name its port,
    // because QUrl::port() returns -1 when there is none.
    const QJsonObject server{
        {QStringLiteral("xui"), false},
        {QStringLiteral("url"), url.host()},
        {QStringLiteral("port"), QString::number(url.port())},
        {QStringLiteral("https_port"), QString()},
        {QStringLiteral("server_protocol"), url.scheme()},
        {QStringLiteral("rtmp_port"), QString()},
        {QStringLiteral("timezone"), QStringLiteral("Europe/Istanbul")},
        {QStringLiteral("timestamp_now"), now},
        {QStringLiteral("time_now"),
         QDateTime::fromSecsSinceEpoch(now, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
    return compact(QJsonObject{{QStringLiteral("user_info"), user}, {QStringLiteral("server_info"), server}});
}

// Carries auth 0 and nothing else: there is no server_info, so a client has to check auth before
// it reads further.
QByteArray refusedAnswer()
{
    return compact(QJsonObject{{QStringLiteral("user_info"), QJsonObject{{QStringLiteral("auth"), 0}}}});
}

// Serves live, movie and series categories alike. Each parent_id is 0, which makes the list flat,
// and an empty list gives [].
QByteArray categories(const QList<Category> &list)
{
    QJsonArray out;
    for (const Category &c : list) {
        out.append(QJsonObject{{QStringLiteral("category_id"), c.id},
                               {QStringLiteral("category_name"), c.name},
                               {QStringLiteral("parent_id"), 0}});
    }
    return compact(out);
}

// The filter compares category ids as text, so an unknown category gives an empty array and not an
// error.
QByteArray liveStreams(const Catalogue &c, const QString &origin, const QString &categoryId)
{
    QJsonArray out;
    for (const LiveChannel &ch : c.live) {
        if (!categoryId.isEmpty() && ch.categoryId != categoryId)
            continue;
        // A channel without a guide id sends null, not an empty string. category_ids repeats the
        // id as a number, and toInt() gives 0 for text that is not one, so category ids should be
        // numeric.
        out.append(
            QJsonObject{{QStringLiteral("num"), ch.number},
                        {QStringLiteral("name"), ch.name},
                        {QStringLiteral("stream_type"), QStringLiteral("live")},
                        {QStringLiteral("stream_id"), ch.streamId},
                        {QStringLiteral("stream_icon"), logoUrl(origin, ch.streamId)},
                        {QStringLiteral("epg_channel_id"), ch.epgId.isEmpty() ? QJsonValue() : QJsonValue(ch.epgId)},
                        {QStringLiteral("added"), QStringLiteral("1700000000")},
                        {QStringLiteral("is_adult"), adultCategory(c.liveCategories, ch.categoryId) ? 1 : 0},
                        {QStringLiteral("category_id"), ch.categoryId},
                        {QStringLiteral("category_ids"), QJsonArray{ch.categoryId.toInt()}},
                        {QStringLiteral("custom_sid"), QString()},
                        {QStringLiteral("tv_archive"), ch.archive ? 1 : 0},
                        {QStringLiteral("direct_source"), QString()},
                        {QStringLiteral("tv_archive_duration"), ch.archiveDays}});
    }
    return compact(out);
}

// Filters like the live list, but movies have no number of their own, so num is their position in
// the catalogue.
QByteArray vodStreams(const Catalogue &c, const QString &origin, const QString &categoryId)
{
    QJsonArray out;
    int num = 0;
    for (const Movie &m : c.movies) {
        // Counted before the filter, so a movie keeps its number in each view: the third movie is
        // 3 even when it is the first of its category.
        ++num;
        if (!categoryId.isEmpty() && m.categoryId != categoryId)
            continue;
        // name is the display name and title the original one. A client needs stream_id and
        // container_extension together to form the address of the file.
        out.append(QJsonObject{{QStringLiteral("num"), num},
                               {QStringLiteral("name"), m.name},
                               {QStringLiteral("title"), m.originalName},
                               {QStringLiteral("year"), QString::number(m.year)},
                               {QStringLiteral("stream_type"), QStringLiteral("movie")},
                               {QStringLiteral("stream_id"), m.streamId},
                               {QStringLiteral("stream_icon"), posterUrl(origin, m.streamId)},
                               {QStringLiteral("rating"), rating(m.rating)},
                               {QStringLiteral("rating_5based"), rating5(m.rating)},
                               {QStringLiteral("added"), QString::number(m.added)},
                               {QStringLiteral("is_adult"), adultCategory(c.vodCategories, m.categoryId) ? 1 : 0},
                               {QStringLiteral("category_id"), m.categoryId},
                               {QStringLiteral("category_ids"), QJsonArray{m.categoryId.toInt()}},
                               {QStringLiteral("container_extension"), m.extension},
                               {QStringLiteral("custom_sid"), QString()},
                               {QStringLiteral("direct_source"), QString()},
                               {QStringLiteral("plot"), m.plot},
                               {QStringLiteral("cast"), m.cast.join(QStringLiteral(", "))},
                               {QStringLiteral("director"), m.director},
                               {QStringLiteral("genre"), m.genre},
                               {QStringLiteral("releaseDate"), m.releaseDate}});
    }
    return compact(out);
}

// Works like the movie list, with series_id as the key that seriesInfo expects.
QByteArray seriesList(const Catalogue &c, const QString &origin, const QString &categoryId)
{
    QJsonArray out;
    int num = 0;
    for (const Series &s : c.series) {
        // Counted before the filter for the same reason as in vodStreams.
        ++num;
        if (!categoryId.isEmpty() && s.categoryId != categoryId)
            continue;
        // The catalogue name fills both name and title. episode_run_time is a fixed 45; the real
        // length of each episode is in the seriesInfo answer.
        out.append(QJsonObject{
            {QStringLiteral("num"), num},
            {QStringLiteral("name"), s.name},
            {QStringLiteral("title"), s.name},
            {QStringLiteral("year"), QString::number(s.year)},
            {QStringLiteral("series_id"), s.seriesId},
            {QStringLiteral("cover"), coverUrl(origin, s.seriesId)},
            {QStringLiteral("plot"), s.plot},
            {QStringLiteral("cast"), s.cast.join(QStringLiteral(", "))},
            {QStringLiteral("director"), s.director},
            {QStringLiteral("genre"), s.genre},
            {QStringLiteral("releaseDate"), s.releaseDate},
            {QStringLiteral("last_modified"), QString::number(s.lastModified)},
            {QStringLiteral("rating"), rating(s.rating)},
            {QStringLiteral("rating_5based"), rating5(s.rating)},
            {QStringLiteral("backdrop_path"), QJsonArray{backdropUrl(origin, QStringLiteral("s%1").arg(s.seriesId))}},
            {QStringLiteral("youtube_trailer"), QString()},
            {QStringLiteral("episode_run_time"), QStringLiteral("45")},
            {QStringLiteral("category_id"), s.categoryId},
            {QStringLiteral("category_ids"), QJsonArray{s.categoryId.toInt()}}});
    }
    return compact(out);
}

// Answers in two parts: info describes the movie, and movie_data repeats the list fields needed to
// play it.
QByteArray vodInfo(const Catalogue &c, const QString &origin, int vodId)
{
    const Movie *m = c.movie(vodId);
    // For an unknown id both members are empty arrays, while a found movie has objects there, so a
    // reader has to cope with both types.
    if (!m)
        return compact(
            QJsonObject{{QStringLiteral("info"), QJsonArray()}, {QStringLiteral("movie_data"), QJsonArray()}});
    const QString backdrop = backdropUrl(origin, QStringLiteral("m%1").arg(m->streamId));
    // Several values appear twice under different keys, such as plot and description or cast and
    // actors, and both copies must stay equal. The length is sent in three forms: 95 minutes gives
    // 95, 5700 seconds and 01:35:00. The tmdb_id is made up from the stream id, so stream 12 gives
    // "900012". A language other than de or en falls through to the last country.
    const QJsonObject info{
        {QStringLiteral("kinopoisk_url"), QString()},
        {QStringLiteral("tmdb_id"), QString::number(900000 + m->streamId)},
        {QStringLiteral("name"), m->originalName},
        {QStringLiteral("o_name"), m->originalName},
        {QStringLiteral("cover_big"), posterUrl(origin, m->streamId)},
        {QStringLiteral("movie_image"), posterUrl(origin, m->streamId)},
        {QStringLiteral("releasedate"), m->releaseDate},
        {QStringLiteral("episode_run_time"), m->durationMinutes},
        {QStringLiteral("youtube_trailer"), QString()},
        {QStringLiteral("director"), m->director},
        {QStringLiteral("actors"), m->cast.join(QStringLiteral(", "))},
        {QStringLiteral("cast"), m->cast.join(QStringLiteral(", "))},
        {QStringLiteral("description"), m->plot},
        {QStringLiteral("plot"), m->plot},
        {QStringLiteral("age"), QStringLiteral("13+")},
        {QStringLiteral("mpaa_rating"), QString()},
        {QStringLiteral("rating_count_kinopoisk"), 0},
        {QStringLiteral("country"), m->language == QLatin1String("de")   ? QStringLiteral("Almanya")
                                    : m->language == QLatin1String("en") ? QStringLiteral("İngiltere")
                                                                         : QStringLiteral("Türkiye")},
        {QStringLiteral("genre"), m->genre},
        {QStringLiteral("backdrop_path"), QJsonArray{backdrop}},
        {QStringLiteral("duration_secs"), m->durationMinutes * 60},
        {QStringLiteral("duration"), durationText(m->durationMinutes)},
        {QStringLiteral("bitrate"), 420},
        {QStringLiteral("rating"), rating(m->rating)},
        {QStringLiteral("audio"), QJsonObject{{QStringLiteral("codec_name"), QStringLiteral("aac")}}},
        {QStringLiteral("video"), QJsonObject{{QStringLiteral("codec_name"), QStringLiteral("h264")}}}};
    // These fields match the movie's entry in vodStreams; change both together, or the same movie
    // will differ between list and detail.
    const QJsonObject data{{QStringLiteral("stream_id"), m->streamId},
                           {QStringLiteral("name"), m->name},
                           {QStringLiteral("title"), m->originalName},
                           {QStringLiteral("year"), QString::number(m->year)},
                           {QStringLiteral("added"), QString::number(m->added)},
                           {QStringLiteral("category_id"), m->categoryId},
                           {QStringLiteral("category_ids"), QJsonArray{m->categoryId.toInt()}},
                           {QStringLiteral("container_extension"), m->extension},
                           {QStringLiteral("custom_sid"), QString()},
                           {QStringLiteral("direct_source"), QString()}};
    return compact(QJsonObject{{QStringLiteral("info"), info}, {QStringLiteral("movie_data"), data}});
}

// Returns the catalogue's own episodes when there are some. Otherwise it derives them from the
// series id without any randomness, so repeated calls give the same ids and an id handed out in
// one answer stays valid in the next.
QList<Episode> episodesOf(const Series &series)
{
    if (!series.episodes.isEmpty())
        return series.episodes;
    QList<Episode> out;
    // The remainder is 0 to 2, which gives two to four seasons. Series 7 has remainder 1 and so
    // three seasons.
    const int seasons = 2 + series.seriesId % 3;
    for (int season = 1; season <= seasons; ++season) {
        // Gives four to seven episodes, varying by season: series 7 gets 4 in season 1, 5 in
        // season 2 and 6 in season 3.
        const int count = 4 + (series.seriesId + season) % 4;
        for (int n = 1; n <= count; ++n) {
            Episode e;
            // Series 7, season 2, episode 3 gives 723. With at most four seasons of seven episodes
            // the last part runs from 11 to 47, so it stays below 100 and cannot reach the next
            // series' ids. Allowing ten episodes or ten seasons would break that.
            e.id = series.seriesId * 100 + season * 10 + n; // unique within the generated catalogue's ids
            e.season = season;
            e.number = n;
            // Season and episode are padded to two digits, so the title ends like S02E03.
            e.title = QStringLiteral("%1 - S%2E%3")
                          .arg(series.name)
                          .arg(season, 2, 10, QLatin1Char('0'))
                          .arg(n, 2, 10, QLatin1Char('0'));
            e.plot = QStringLiteral("%1. sezon, %2. bölüm.").arg(season).arg(n);
            e.durationMinutes = 40 + n;
            out.append(e);
        }
    }
    return out;
}

// Groups the episodes by season in one pass, then derives the season list from those groups, so a
// season is listed only when it has episodes.
QByteArray seriesInfo(const Catalogue &c, const QString &origin, int seriesId)
{
    const Series *s = c.seriesById(seriesId);
    if (!s) {
        return compact(QJsonObject{{QStringLiteral("seasons"), QJsonArray()},
                                   {QStringLiteral("info"), QJsonArray()},
                                   {QStringLiteral("episodes"), QJsonArray()}});
    }
    const QList<Episode> episodes = episodesOf(*s);
    // Keyed by the season number as text, because JSON object keys are strings.
    QJsonObject bySeason;
    QJsonArray seasons;
    for (const Episode &e : episodes) {
        const QString key = QString::number(e.season);
        // This is a copy of the season's list. For the first episode of a season the key is
        // missing and toArray() gives an empty array.
        QJsonArray list = bySeason.value(key).toArray();
        // The episode id is sent as text but episode_num as a number. The release date, rating and
        // added time come from the series, as they are not read per episode.
        list.append(QJsonObject{
            {QStringLiteral("id"), QString::number(e.id)},
            {QStringLiteral("episode_num"), e.number},
            {QStringLiteral("title"), e.title},
            {QStringLiteral("container_extension"), e.extension},
            {QStringLiteral("info"), QJsonObject{{QStringLiteral("movie_image"), stillUrl(origin, e.id)},
                                                 {QStringLiteral("plot"), e.plot},
                                                 {QStringLiteral("releasedate"), s->releaseDate},
                                                 {QStringLiteral("rating"), rating(s->rating)},
                                                 {QStringLiteral("duration_secs"), e.durationMinutes * 60},
                                                 {QStringLiteral("duration"), durationText(e.durationMinutes)},
                                                 {QStringLiteral("season"), e.season}}},
            {QStringLiteral("custom_sid"), QString()},
            {QStringLiteral("added"), QString::number(s->lastModified)},
            {QStringLiteral("season"), e.season},
            {QStringLiteral("direct_source"), QString()}});
        // Puts the extended copy back; without this the appended episode would be lost.
        bySeason.insert(key, list);
    }
    // QJsonObject walks its keys in text order, which equals number order for seasons 1 to 9.
    for (auto it = bySeason.constBegin(); it != bySeason.constEnd(); ++it) {
        const int number = it.key().toInt();
        // Each season airs a year after the one before: season 3 of a 2019 series gets 2021-09-15.
        // The season id joins series and season, so series 7, season 2 is 72.
        seasons.append(QJsonObject{{QStringLiteral("air_date"), QStringLiteral("%1-09-15").arg(s->year + number - 1)},
                                   {QStringLiteral("episode_count"), it.value().toArray().size()},
                                   {QStringLiteral("id"), seriesId * 10 + number},
                                   {QStringLiteral("name"), QStringLiteral("Sezon %1").arg(number)},
                                   {QStringLiteral("overview"), QString()},
                                   {QStringLiteral("season_number"), number},
                                   {QStringLiteral("cover"), coverUrl(origin, seriesId)},
                                   {QStringLiteral("cover_big"), coverUrl(origin, seriesId)}});
    }
    // Repeats the series' fields from seriesList, without the ids and number of the list entry;
    // keep the two in step.
    const QJsonObject info{
        {QStringLiteral("name"), s->name},
        {QStringLiteral("cover"), coverUrl(origin, seriesId)},
        {QStringLiteral("plot"), s->plot},
        {QStringLiteral("cast"), s->cast.join(QStringLiteral(", "))},
        {QStringLiteral("director"), s->director},
        {QStringLiteral("genre"), s->genre},
        {QStringLiteral("releaseDate"), s->releaseDate},
        {QStringLiteral("last_modified"), QString::number(s->lastModified)},
        {QStringLiteral("rating"), rating(s->rating)},
        {QStringLiteral("rating_5based"), rating5(s->rating)},
        {QStringLiteral("backdrop_path"), QJsonArray{backdropUrl(origin, QStringLiteral("s%1").arg(seriesId))}},
        {QStringLiteral("youtube_trailer"), QString()},
        {QStringLiteral("episode_run_time"), QStringLiteral("45")},
        {QStringLiteral("category_id"), s->categoryId}};
    return compact(QJsonObject{
        {QStringLiteral("seasons"), seasons}, {QStringLiteral("info"), info}, {QStringLiteral("episodes"), bySeason}});
}

// Writes live channels first, then movies, then each episode as an entry of its own. `plus`
// controls the header addresses and the attributes; the entries and their order are the same in
// both forms.
QByteArray m3u(const Catalogue &c, const QString &origin, const Account &account, bool plus)
{
    // The user and password path segments that the stream addresses share.
    const QString auth = account.username + u'/' + account.password;
    // The M3U header names the gzipped form of the guide.
    const QString guide = origin + QStringLiteral("/xmltv.php?gz=1&username=%1&password=%2")
                                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(account.username)),
                                            QString::fromLatin1(QUrl::toPercentEncoding(account.password)));
    // arg() replaces each %1, so both header attributes get the same guide address.
    QString out =
        plus ? QStringLiteral("#EXTM3U url-tvg=\"%1\" x-tvg-url=\"%1\"\n").arg(guide) : QStringLiteral("#EXTM3U\n");
    // Appends one entry of two lines to `out`. The -1 is the usual M3U mark for an unknown length.
    // Callers pass attributes in either form, and the plain form drops them here. A title must not
    // contain a line break, as that would end the entry early.
    auto entry = [&](const QString &attributes, const QString &title, const QString &url) {
        out += QStringLiteral("#EXTINF:-1");
        if (plus)
            out += u' ' + attributes;
        out += u',' + title + u'\n' + url + u'\n';
    };
    // Counts archive channels only, so the two catch-up spellings alternate among them: the first
    // and third get "xc", the second and fourth "default".
    int archived = 0;
    for (const LiveChannel &ch : c.live) {
        QString attrs = QStringLiteral("tvg-id=\"%1\" tvg-name=\"%2\" tvg-logo=\"%3\" group-title=\"%4\"")
                            .arg(attribute(ch.epgId), attribute(ch.name), logoUrl(origin, ch.streamId),
                                 attribute(categoryName(c.liveCategories, ch.categoryId)));
        if (ch.archive) {
            // Both spellings that players meet: Xtream's own and an explicit source template.
            if (archived++ % 2 == 0) {
                attrs += QStringLiteral(" catchup=\"xc\" catchup-days=\"%1\"").arg(ch.archiveDays);
            } else {
                // The parts in braces are left as they are for the player to fill in.
                // {duration:60} asks for the length in units of 60 seconds, so a programme of 5400
                // seconds requests 90.
                attrs += QStringLiteral(" catchup=\"default\" catchup-days=\"%1\" catchup-source=\"%2/timeshift/%3/"
                                        "{duration:60}/{Y}-{m}-{d}:{H}-{M}/%4.ts\"")
                             .arg(ch.archiveDays)
                             .arg(origin, auth)
                             .arg(ch.streamId);
            }
        }
        entry(attrs, ch.name, origin + QStringLiteral("/live/%1/%2.ts").arg(auth).arg(ch.streamId));
    }
    // Movies have no guide, so tvg-id is empty.
    for (const Movie &m : c.movies) {
        entry(QStringLiteral("tvg-id=\"\" tvg-name=\"%1\" tvg-logo=\"%2\" group-title=\"%3\"")
                  .arg(attribute(m.name), posterUrl(origin, m.streamId),
                       attribute(categoryName(c.vodCategories, m.categoryId))),
              m.name, origin + QStringLiteral("/movie/%1/%2.%3").arg(auth).arg(m.streamId).arg(m.extension));
    }
    // A series that the catalogue lists without episodes still gets entries here, with the same
    // ids that seriesInfo gives.
    for (const Series &s : c.series) {
        for (const Episode &e : episodesOf(s)) {
            entry(QStringLiteral("tvg-id=\"\" tvg-name=\"%1\" tvg-logo=\"%2\" group-title=\"%3\"")
                      .arg(attribute(e.title), coverUrl(origin, s.seriesId),
                           attribute(categoryName(c.seriesCategories, s.categoryId))),
                  e.title, origin + QStringLiteral("/series/%1/%2.%3").arg(auth).arg(e.id).arg(e.extension));
        }
    }
    return out.toUtf8();
}

} // namespace demo::xtream
