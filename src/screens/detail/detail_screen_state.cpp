/*
 * Drives the detail page of one movie or series. The page hands over a channel record once; that
 * fills the metadata, reads history and favourite state, and starts a detached load from the
 * playlist's server. The answer adds missing metadata for a movie or the seasons for a series.
 * Labels, facts and episode rows are computed on demand from this state, and signals tell the page
 * to ask again. History decides which episode play() opens and which season is shown first.
 */
#include "screens/detail/detail_screen_state.h"

#include "app/content_opener.h"
#include "l10n/i18n.h"
#include "models/channel_qml.h"
#include "providers/app_provider.h"
#include "services/category_rules.h"
#include "services/database_service.h"
#include "services/taste_service.h"
#include "services/xtream_service.h"
#include "utils/detached.h"
#include "utils/json_text.h"
#include "utils/log.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Keys of the metadata map, also matched against the names in the record's extra headers. They are
// the page's own names: the server's spelling can differ, as with "releasedate".
const QString kPlot = QStringLiteral("plot");
const QString kCast = QStringLiteral("cast");
const QString kDirector = QStringLiteral("director");
const QString kGenre = QStringLiteral("genre");
const QString kRating = QStringLiteral("rating");
const QString kReleaseDate = QStringLiteral("releaseDate");
const QString kDuration = QStringLiteral("duration");

DetailScreenState::Sources xtreamSources()
{
    // The playlist is taken by value and the client is a local, so both live in the coroutine
    // frame until the answer is in. The lambdas capture nothing, so a running request does not
    // depend on them.
    return {
        [](Playlist playlist, qint64 id) -> QCoro::Task<QJsonObject> {
            XtreamService client(std::move(playlist));
            auto asking = client.getVodInfo(id);
            co_return co_await std::move(asking);
        },
        [](Playlist playlist, qint64 id) -> QCoro::Task<QMap<int, QList<SeriesEpisode>>> {
            XtreamService client(std::move(playlist));
            auto asking = client.getSeriesInfo(id);
            co_return co_await std::move(asking);
        },
    };
}

QVariantMap fact(const QString &icon, const QString &text)
{
    return {{QStringLiteral("icon"), icon}, {QStringLiteral("text"), text}};
}

} // namespace

DetailScreenState::DetailScreenState(QObject *parent)
    : QObject(parent)
    , m_sources(xtreamSources())
{
    // The button label is translated text, so a language change makes the page read it again.
    onLanguageChange(this, [this] { emit actionsChanged(); });
}

DetailScreenState::~DetailScreenState() = default;

void DetailScreenState::setDependencies(AppState *state, DatabaseService *store, Sources sources)
{
    // Loading starts as soon as a record is set, so other sources must be in place before that.
    Q_ASSERT(!m_started);
    m_state = state;
    m_store = store;
    m_sources = std::move(sources);
}

AppState &DetailScreenState::state() const
{
    // Without a state of its own the page uses the process-wide one.
    return m_state ? *m_state : AppState::instance();
}

DatabaseService &DetailScreenState::store() const
{
    return m_store ? *m_store : DatabaseService::instance();
}

// --- the record -----------------------------------------------------------------------------

QVariantMap DetailScreenState::channelRecord() const
{
    return channel_qml::pageRecord(m_channel);
}

void DetailScreenState::setChannelRecord(const QVariantMap &record)
{
    // The first record wins; later ones are ignored.
    if (m_started)
        return;
    try {
        start(channel_qml::fromMap(record));
    } catch (const std::exception &e) {
        qCWarning(lcState) << "detail page without a usable record:" << e.what();
        // An unusable record counts as started too, and loading ends, so the page does not wait
        // for an answer that was never asked for.
        m_started = true;
        setLoading(false);
    }
}

void DetailScreenState::start(const Channel &channel)
{
    if (m_started)
        return;
    m_started = true;
    m_channel = channel;
    // The record's own metadata goes in first; fillInfo() later fills gaps and does not overwrite
    // it.
    if (m_channel.extraHeaders) {
        for (const auto &[key, value] : m_channel.extraHeaders->entries())
            m_info.insert(key, value);
    }
    AppState &s = state();
    connect(&s, &AppState::historyVersionProviderChanged, this, &DetailScreenState::readHistory);
    connect(s.channelsProvider(), &ChannelsNotifier::stateChanged, this, &DetailScreenState::updateFavorite);
    // History must be read before load() starts, because load() chooses the season from it through
    // resumeEpisode().
    readHistory();
    updateFavorite();
    emit channelChanged();
    emit infoChanged();
    runDetached(load(), lcState(), "detail information");
}

// --- loading --------------------------------------------------------------------------------

QCoro::Task<void> DetailScreenState::load()
{
    // A copy, since the active playlist can change while the request is open.
    const std::optional<Playlist> playlist = state().activePlaylist();
    // Without a server or a stream id there is nothing to ask. Loading still has to end here, or a
    // series with its own stream would stay disabled.
    if (!playlist || !playlist->xtreamHost || playlist->xtreamHost->isEmpty() || !m_channel.streamId) {
        setLoading(false);
        co_return;
    }
    QPointer<DetailScreenState> self(this);
    const qint64 id = *m_channel.streamId;
    try {
        if (isSeries()) {
            auto asking = m_sources.seriesInfo(*playlist, id);
            QMap<int, QList<SeriesEpisode>> seasons = co_await std::move(asking);
            if (!self)
                co_return;
            // An episode without an id cannot be told apart from its neighbours, nor resumed.
            for (auto it = seasons.begin(); it != seasons.end();) {
                it->removeIf([](const SeriesEpisode &e) { return e.id.trimmed().isEmpty(); });
                // A season left empty is dropped so that it is not offered: season 1 with ids "a"
                // and "" and season 2 with "" become season 1 with "a". erase() returns the next
                // entry, which keeps the walk valid.
                it = it->isEmpty() ? seasons.erase(it) : std::next(it);
            }
            m_seasons = std::move(seasons);
            const auto resume = resumeEpisode();
            // The season of the episode to resume comes first: if the latest watched is unfinished
            // in season 2, the page opens on 2. Without episodes the number is 1.
            m_season = resume ? resume->season : m_seasons.isEmpty() ? 1 : m_seasons.firstKey();
            emit episodesChanged();
        } else {
            auto asking = m_sources.vodInfo(*playlist, id);
            const QJsonObject root = co_await std::move(asking);
            if (!self)
                co_return;
            const QJsonValue info = root.value(QLatin1String("info"));
            // An answer without an info object changes nothing, and no cast is stored for it.
            if (info.isObject()) {
                fillInfo(info.toObject());
                // Uses the map after filling, so names from the record take precedence over the
                // server's. The page does not wait for the store.
                runDetached(
                    store().saveVodPeople(m_channel.id, peopleRecord(m_info.value(kCast), m_info.value(kDirector))),
                    lcState(), "saving the cast");
            }
        }
    } catch (const std::exception &e) {
        // The page keeps the record's own metadata; no message.
        qCInfo(lcState) << "no detail information:" << e.what();
    }
    // A failed request also arrives here, possibly after the page was closed.
    if (!self)
        co_return;
    // Comes last, so the label built on this signal already finds the seasons.
    setLoading(false);
}

void DetailScreenState::fillInfo(const QJsonObject &info)
{
    static const QList<QPair<QString, QString>> kFields{
        {kPlot, QStringLiteral("plot")},         {kCast, QStringLiteral("cast")},
        {kDirector, QStringLiteral("director")}, {kGenre, QStringLiteral("genre")},
        {kRating, QStringLiteral("rating")},     {kReleaseDate, QStringLiteral("releasedate")},
        {kDuration, QStringLiteral("duration")},
    };
    bool changed = false;
    for (const auto &[ours, theirs] : kFields) {
        // A value already present is kept: with the genre known and the plot missing, an answer
        // holding both adds just the plot.
        if (!m_info.value(ours).isEmpty())
            continue;
        const QJsonValue v = info.value(theirs);
        // Text, numbers and booleans pass, so a rating sent as 7.5 works as well as "7.5".
        if (v.isNull() || v.isUndefined() || v.isObject() || v.isArray())
            continue;
        const QString text = jsontext::of(v).trimmed();
        if (text.isEmpty())
            continue;
        m_info.insert(ours, text);
        changed = true;
    }
    if (changed)
        emit infoChanged();
}

void DetailScreenState::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
    // The play label and whether it is enabled both depend on loading.
    emit actionsChanged();
}

// --- what the page shows --------------------------------------------------------------------

QVariantList DetailScreenState::facts() const
{
    QVariantList out;
    bool ok = false;
    const double rating = m_info.value(kRating).trimmed().toDouble(&ok);
    if (ok && std::isfinite(rating) && rating > 0)
        out.append(fact(QStringLiteral("star"), QString::number(rating, 'f', 1)));
    static const QRegularExpression year(QStringLiteral("(19|20)\\d{2}"));
    // Finds the first year from 1900 to 2099 anywhere in the text, so "2019-05-01" gives 2019 and
    // "12.03.1998" gives 1998.
    const QRegularExpressionMatch m = year.match(m_info.value(kReleaseDate));
    if (m.hasMatch())
        out.append(fact(QStringLiteral("calendar_today"), m.captured(0)));
    if (const QString d = m_info.value(kDuration).trimmed(); !d.isEmpty())
        out.append(fact(QStringLiteral("schedule"), d));
    if (const QString g = m_info.value(kGenre).trimmed(); !g.isEmpty())
        out.append(fact(QStringLiteral("theaters"), g));
    if (m_channel.groupTitle && !m_channel.groupTitle->isEmpty())
        out.append(fact(QStringLiteral("category"), cleanCategoryName(*m_channel.groupTitle)));
    return out;
}

QStringList DetailScreenState::directors() const
{
    return peopleNames(m_info.value(kDirector));
}

QStringList DetailScreenState::cast() const
{
    return peopleNames(m_info.value(kCast));
}

QStringList DetailScreenState::peopleNames(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,;/]"));
    QStringList out;
    QSet<QString> seen;
    for (const QString &piece : text.split(separators)) {
        const QString name = piece.trimmed();
        // Pieces shorter than two characters and exact repeats are dropped, and the first order is
        // kept: "Ann, Bo; Ann / X" gives Ann and Bo. The comparison is case-sensitive.
        if (name.size() < 2 || seen.contains(name))
            continue;
        seen.insert(name);
        out.append(name);
        if (out.size() == kMaxPeople)
            break;
    }
    return out;
}

QString DetailScreenState::peopleRecord(const QString &cast, const QString &director)
{
    // The bar separates cast from director, so bars within either half become commas: cast "A|B"
    // and director "C" give "A,B|C". peopleNames() splits on commas as well.
    const auto half = [](QString text) { return text.replace(QLatin1Char('|'), QLatin1Char(',')); };
    return half(cast) + QLatin1Char('|') + half(director);
}

QString DetailScreenState::clockText(qint64 seconds)
{
    // Negative input counts as 0 and gives "00:00". Hours appear from 3600 seconds on: 75 gives
    // "01:15" and 3725 gives "1:02:05".
    seconds = std::max<qint64>(0, seconds);
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    const QString ms = QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return h < 1 ? ms : QString::number(h) + QLatin1Char(':') + ms;
}

// --- history and favourites -----------------------------------------------------------------

void DetailScreenState::readHistory()
{
    // Rebuilt from nothing each time, so entries deleted from the store disappear here too.
    m_watch.clear();
    for (const WatchEntry &e : store().watchEntryList()) {
        // The first entry with an id wins; later ones are ignored.
        if (m_watch.contains(e.id))
            continue;
        Watch w;
        w.ts = e.ts;
        w.pos = e.pos;
        // Progress needs a duration above zero, which also avoids dividing by it. 1800 of 7200
        // seconds gives 0.25, and a position past the end is held at 1. Without a duration it
        // stays empty and counts as 0 for the watched mark.
        if (e.pos && e.dur && *e.dur > 0)
            w.progress = std::clamp(static_cast<double>(*e.pos) / static_cast<double>(*e.dur), 0.0, 1.0);
        w.watched = w.progress.value_or(0.0) >= DatabaseService::kWatchedAt;
        m_watch.insert(e.id, w);
    }
    // The play button and the episode rows both draw on history, so both are announced.
    emit actionsChanged();
    emit episodesChanged();
}

DetailScreenState::Watch DetailScreenState::watchOf(const QString &id) const
{
    // An unknown id gives a default entry and adds nothing to the map.
    return m_watch.value(id);
}

void DetailScreenState::updateFavorite()
{
    bool favorite = false;
    // The catalogue decides, not the record the page was opened with; while it has no data the
    // channel counts as no favourite.
    if (const ChannelList &data = state().channelsProvider()->data()) {
        for (const Channel &c : *data) {
            if (c.isFavorite && c.id == m_channel.id) {
                favorite = true;
                break;
            }
        }
    }
    // The catalogue's signal can come for other reasons, so an unchanged answer stays silent.
    if (favorite == m_favorite)
        return;
    m_favorite = favorite;
    emit favoriteChanged();
}

// --- actions --------------------------------------------------------------------------------

bool DetailScreenState::resumable() const
{
    // A series resumes by episode, through resumeEpisode(), and has no position of its own.
    if (isSeries())
        return false;
    const Watch w = watchOf(m_channel.id);
    // A position at or below the threshold is treated as not started, and a watched movie starts
    // over.
    return w.pos.value_or(0) > kResumeAboveSecs && !w.watched;
}

std::optional<double> DetailScreenState::progress() const
{
    // Follows resumable(), so a progress value does not appear beside a plain play label. It can
    // still be empty when the stored entry has no duration.
    if (!resumable())
        return std::nullopt;
    return watchOf(m_channel.id).progress;
}

QString DetailScreenState::playLabel() const
{
    if (!isSeries()) {
        // A stored position of 754 seconds reads "Devam et · 12:34".
        if (resumable())
            return txf(QStringLiteral("Devam et · {t}"), {{"t", clockText(watchOf(m_channel.id).pos.value_or(0))}});
        return tx(QStringLiteral("İzle"));
    }
    // Asked before the episodes, since until they arrive the list is empty and would read as no
    // episode found.
    if (m_loading)
        return tx(QStringLiteral("Bölümler yükleniyor…"));
    const auto episode = resumeEpisode();
    if (!episode) {
        // A series from an M3U list comes with a stream of its own and no episode list.
        return m_channel.streamUrl.isEmpty() ? tx(QStringLiteral("Bölüm bulunamadı")) : tx(QStringLiteral("İzle"));
    }
    // Looks at the chosen episode, not the series: when S1 B3 is finished and B4 was never opened,
    // the label is "İzle: S1 · B4".
    const bool started = m_watch.contains(episodeId(*episode));
    return tx(started ? QStringLiteral("Devam et") : QStringLiteral("İzle")) + QStringLiteral(": S") +
           QString::number(episode->season) + QStringLiteral(" · B") + QString::number(episode->episodeNum);
}

bool DetailScreenState::playEnabled() const
{
    if (!isSeries())
        return true;
    // Mirrors the cases play() can act on: an episode, or a stream of the series itself once
    // loading is over.
    return !m_loading && (resumeEpisode().has_value() || !m_channel.streamUrl.isEmpty());
}

void DetailScreenState::play()
{
    if (!isSeries()) {
        runDetached(playMovie(false), lcState(), "playing a movie");
        return;
    }
    if (m_loading)
        return;
    // An episode goes before the series' own stream, in the same order as playLabel().
    if (const auto episode = resumeEpisode())
        playEpisode(*episode);
    else if (!m_channel.streamUrl.isEmpty())
        runDetached(playMovie(false), lcState(), "playing a series");
}

void DetailScreenState::restart()
{
    runDetached(playMovie(true), lcState(), "playing a movie from the start");
}

QCoro::Task<void> DetailScreenState::playMovie(bool fromStart)
{
    QPointer<DetailScreenState> self(this);
    TasteService::record(store(), m_channel, m_info);
    // A copy in the coroutine frame, so the channel that is opened is the one whose position was
    // reset.
    const Channel channel = m_channel;
    if (fromStart) {
        // The player reads the stored position when it opens: 0 must be there first.
        WatchUpdate update;
        update.positionSecs = 0;
        auto saving = store().saveLastWatched(channel.id, update);
        // If the save throws, the player is not opened at the old position. restart() passes
        // through here, play() does not.
        co_await std::move(saving);
        if (!self)
            co_return;
        // Comes after the save, so whoever reads the history again finds the 0.
        state().bumpHistoryVersion();
    }
    // Listeners ran during the bump and may have closed the page.
    if (!self)
        co_return;
    ContentOpener::instance().playVod(channel);
}

void DetailScreenState::playEpisodeAt(int row)
{
    const QList<SeriesEpisode> list = m_seasons.value(m_season);
    QList<SeriesEpisode> sorted = list;
    // Must give the same order as episodes(), because the row is an index into what the page
    // shows. The sort is stable, so episodes sharing a number keep their places in both.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SeriesEpisode &a, const SeriesEpisode &b) { return a.episodeNum < b.episodeNum; });
    // Rejects rows outside the season; a season that does not exist gives an empty list and ends
    // here as well.
    if (row < 0 || row >= sorted.size())
        return;
    playEpisode(sorted[row]);
}

void DetailScreenState::playEpisode(const SeriesEpisode &episode)
{
    TasteService::record(store(), m_channel, m_info);
    QList<Channel> queue;
    // The queue spans all seasons in order, so it runs on from the last episode of one season to
    // the first of the next.
    for (const SeriesEpisode &e : allEpisodes())
        queue.append(episodeChannel(e));
    ContentOpener::instance().playVod(episodeChannel(episode), queue);
}

void DetailScreenState::toggleFavorite()
{
    // Just a request: m_favorite changes when the catalogue reports its new state and
    // updateFavorite() runs.
    state().channelsProvider()->requestToggleFavorite(m_channel.id);
}

void DetailScreenState::openPerson(const QString &name, const QString &role)
{
    ContentOpener::instance().openPerson(name, role);
}

// --- episodes -------------------------------------------------------------------------------

QString DetailScreenState::episodeId(const SeriesEpisode &episode)
{
    // History is looked up under this form, so episode "123" is "ep_123". Changing the prefix
    // would cut episodes off from their stored progress.
    return QStringLiteral("ep_") + episode.id;
}

Channel DetailScreenState::episodeChannel(const SeriesEpisode &episode) const
{
    // The name carries series, season and number, such as "Title · S2 B5", so it can be read away
    // from this page.
    const QString name = m_channel.displayName + QStringLiteral(" · S") + QString::number(episode.season) +
                         QStringLiteral(" B") + QString::number(episode.episodeNum);
    Channel c(episodeId(episode), name, episode.streamUrl, m_channel.logoUrl);
    c.displayName = name;
    // One episode is a single playable item, so it is typed as a movie and not as a series.
    c.streamType = StreamType::Movie;
    return c;
}

QVariantList DetailScreenState::seasonNumbers() const
{
    QVariantList out;
    // Map keys come in ascending order, whatever order the server sent.
    for (const int n : m_seasons.keys())
        out.append(n);
    return out;
}

void DetailScreenState::setSeason(int season)
{
    // A season without episodes is refused, which keeps the shown list from going empty.
    if (season == m_season || !m_seasons.contains(season))
        return;
    m_season = season;
    emit episodesChanged();
}

QList<SeriesEpisode> DetailScreenState::allEpisodes() const
{
    QList<SeriesEpisode> out;
    // Seasons ascend and episodes ascend within each: season 1 holding 2, 1 and season 2 holding 1
    // give S1 B1, S1 B2, S2 B1. resumeEpisode() relies on this to find the next episode by adding
    // one.
    for (auto it = m_seasons.cbegin(); it != m_seasons.cend(); ++it) {
        QList<SeriesEpisode> season = *it;
        std::stable_sort(season.begin(), season.end(),
                         [](const SeriesEpisode &a, const SeriesEpisode &b) { return a.episodeNum < b.episodeNum; });
        out.append(season);
    }
    return out;
}

QVariantList DetailScreenState::episodes() const
{
    QList<SeriesEpisode> list = m_seasons.value(m_season);
    // Sorts a copy; the stored season keeps the server's order.
    std::stable_sort(list.begin(), list.end(),
                     [](const SeriesEpisode &a, const SeriesEpisode &b) { return a.episodeNum < b.episodeNum; });
    QVariantList out;
    out.reserve(list.size());
    for (const SeriesEpisode &e : list) {
        const Watch w = watchOf(episodeId(e));
        const double share = w.progress.value_or(0.0);
        // A row without a picture of its own falls back to the poster. The bar is 0 for a watched
        // episode and for a share at or below the threshold.
        out.append(QVariantMap{
            {QStringLiteral("id"), episodeId(e)},
            {QStringLiteral("number"), e.episodeNum},
            {QStringLiteral("title"), e.title},
            {QStringLiteral("plot"), e.plot.value_or(QString())},
            {QStringLiteral("image"), e.movieImage.value_or(QString()).isEmpty() ? posterUrl() : *e.movieImage},
            {QStringLiteral("watched"), w.watched},
            {QStringLiteral("bar"), !w.watched && share > kBarFrom ? share : 0.0},
        });
    }
    return out;
}

std::optional<SeriesEpisode> DetailScreenState::resumeEpisode() const
{
    const QList<SeriesEpisode> all = allEpisodes();
    if (all.isEmpty())
        return std::nullopt;
    qsizetype taken = -1;
    qint64 latest = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const qint64 ts = watchOf(episodeId(all[i])).ts;
        // Picks the most recently watched episode. The strict comparison keeps the earlier one on
        // a tie and passes over a time of 0.
        if (ts > latest) {
            latest = ts;
            taken = i;
        }
    }
    // Nothing watched yet, so the series starts at its first episode.
    if (taken < 0)
        return all.first();
    // A finished episode leads to the following one, across seasons if need be: after the last of
    // season 1 comes the first of season 2. The index is capped, so a finished final episode is
    // returned itself.
    if (watchOf(episodeId(all[taken])).watched)
        return all[std::min(taken + 1, all.size() - 1)];
    return all[taken];
}
