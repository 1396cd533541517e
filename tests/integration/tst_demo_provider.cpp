// The demo provider (tools/fake_provider) seen through the player's own clients: the Xtream
// client logs in and loads the catalogue, the M3U parser reads the same catalogue, libmpv plays
// a live channel and a movie, the panel client resolves the provider code and fails over when a
// server is stopped, and the fault switches do what they say.
#include "demo_provider.h"
#include "demo_xtream.h"
#include "l10n/locale_notifier.h"
#include "player/mpv_engine.h"
#include "player/process_setup.h"
#include "providers/app_provider.h"
#include "services/category_rules.h"
#include "services/m3u_parser.h"
#include "services/panel_service.h"
#include "services/web_playlist_sync.h"
#include "services/xtream_service.h"
#include "support/await.h"
#include "support/quick_timings.h"
#include "support/temp_store.h"
#include "ts_loop.h"
#include "utils/user_error.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <clocale>
#include <memory>

using namespace std::chrono_literals;
using demo::DemoProvider;
using demo::Fault;
using test_support::await;

namespace {

// An upper bound for one step of playback. The waiting macros return as soon as their condition
// holds, so the full time is spent only when a test fails.
constexpr int kPlaybackTimeoutMs = 30000;
// Shared by demoPlaylist() and the binding in the fail-over test: the panel client files a
// playlist's chosen server under this id, and the Xtream client finds it there.
const QString kPlaylistId = QStringLiteral("1700000000001");

// An Xtream playlist on one of the demo's servers; the password can be replaced to provoke a
// refused login.
Playlist demoPlaylist(const QString &host, const QString &password = QStringLiteral("demo"))
{
    Playlist p;
    p.id = kPlaylistId;
    p.name = QStringLiteral("Demo");
    p.type = PlaylistType::xtream;
    p.xtreamHost = host;
    p.xtreamUsername = QStringLiteral("demo");
    p.xtreamPassword = password;
    return p;
}

// Null outputs need neither a window nor a sound device, yet the engine still demuxes, decodes and
// keeps time, so picture width, tracks and position can be checked. The read-ahead is limited to 8
// MiB.
MpvEngineConfig headless()
{
    MpvEngineConfig config;
    config.videoOutput = QStringLiteral("null");
    config.audioOutput = QStringLiteral("null");
    config.demuxerMaxBytes = 8LL * 1024 * 1024;
    return config;
}

// PTS of every PES packet start per PID, and whether each PID's continuity counter ran on.
struct TsScan
{
    // In the order the packets come in the stream, in ticks of 90 kHz; the differences between
    // neighbours are what the tests look at.
    QHash<int, QList<qint64>> pts;
    bool continuous = true;
};

// Walks the stream in steps of 188 bytes, so the data has to start on a packet boundary; an
// incomplete packet at the end is ignored. Continuity is checked for every packet with a payload,
// while timestamps are read where a PES packet begins.
TsScan scan(const QByteArray &ts)
{
    TsScan out;
    QHash<int, int> lastCounter;
    for (qsizetype at = 0; at + 188 <= ts.size(); at += 188) {
        const auto *p = reinterpret_cast<const uchar *>(ts.constData() + at);
        // The PID has 13 bits, five from the second byte and eight from the third: 0x41 0x00 gives
        // 1 << 8, which is 256.
        const int pid = (p[1] & 0x1F) << 8 | p[2];
        // Two bits: the lower one says that the packet has a payload, the upper one that an
        // adaptation field comes before it.
        const int adaptation = (p[3] >> 4) & 3;
        if (adaptation & 1) {
            const int counter = p[3] & 0x0F;
            // The counter has four bits and moves on only with a payload, so 15 is followed by 0.
            // The first packet of a PID has nothing to be compared with.
            if (lastCounter.contains(pid) && counter != ((lastCounter[pid] + 1) & 0x0F))
                out.continuous = false;
            lastCounter[pid] = counter;
        }
        // Skips the four header bytes and, if there is one, the adaptation field with its length
        // byte: a field length of 7 puts the payload at 4 + 1 + 7 = 12.
        const int payload = 4 + ((adaptation & 2) ? 1 + p[4] : 0);
        // Goes on only with packets that start a new unit, carry a payload and have the 14 bytes
        // read below inside their 188.
        if (!(p[1] & 0x40) || !(adaptation & 1) || payload + 14 > 188)
            continue;
        const uchar *pes = p + payload;
        // Needs the start code 00 00 01 and the flag for a timestamp. Tables such as the PAT also
        // start units, but they drop out here.
        if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || !(pes[7] & 0x80))
            continue;
        // The 33 bits are spread over five bytes with marker bits between them, which the shifts
        // remove. The bytes 21 00 05 BF 21 give 0 + 0 + 2 << 15 + 191 << 7 + 16 = 65536 + 24448 +
        // 16 = 90000, one second.
        const qint64 pts = (qint64(pes[9] >> 1) & 7) << 30 | qint64(pes[10]) << 22 | qint64(pes[11] >> 1) << 15 |
                           qint64(pes[12]) << 7 | qint64(pes[13] >> 1);
        out.pts[pid].append(pts);
    }
    return out;
}

// Anything that is not a JSON object gives an empty one, so a bad answer shows up as a failed
// comparison of a field and not as a crash.
QJsonObject jsonOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

// Starts one demo provider for the whole run and drives it with the player's own classes: the
// Xtream client, the M3U parser, the panel client, the web playlist merge and the mpv engine.
// Before each test init() clears the fault switches and makes a new store and panel client, while
// the provider and the media it has produced stay. Expected values come mostly from the provider's
// own catalogue, so the tests compare what was offered with what arrived. The servers run on the
// test's thread: every wait has to keep the event loop turning, or no answer would come.
class TstDemoProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void logsInAndRefusesAWrongPassword();
    void loadsTheWholeCatalogue();
    void answersMovieAndSeriesInformation();
    void infoFaultsSpareTheLists();
    void m3uListsTheSameLiveChannels();
    void guideCoversADayWithoutGaps();
    void liveLoopRunsOnWithoutTimestampJumps();
    void playsALiveChannelAndAMovie();
    void timeshiftOpensAtTheAskedMinute();
    void timeshiftRefusesBadRequests_data();
    void timeshiftRefusesBadRequests();
    void playsATimeshiftAsAProgrammeOfItsLength();
    void poolFailsOverWhenAServerStops();
    void faultSwitchesAnswerBadly_data();
    void faultSwitchesAnswerBadly();
    void stalledServerSendsHalfAndGoesSilent();
    void panelAnswersWhatThePlayerReads();
    void pairingAddsWebPlaylistsWithANewRevision();
    void webMergeOverTheDemoLists();
    void feedSwitchesShapeTheHeartbeat();

private:
    // `status` may be left out. It is written only when the reply has finished; after a time-out
    // the result is empty and the variable keeps its old value.
    QByteArray get(const QUrl &url, int *status = nullptr);
    QByteArray post(const QString &file, const QJsonObject &body, int *status = nullptr);
    // A byte range of `url` ("Range: bytes=…"); the answer's status and Content-Range.
    QByteArray getRange(const QString &url, const QByteArray &range, int *status, QByteArray *contentRange = nullptr);
    // The first live channel with (or without) an archive, as an index into the catalogue.
    qsizetype liveIndex(bool archive) const;
    // `start` has the form 2026-12-17:20-00, with a colon after the date and a dash between hour
    // and minute; `minutes` is text so that it goes into the path as it is.
    QString timeshiftUrl(int streamId, const QString &minutes, const QString &start) const;
    // Counts from zero, whereas the fault switches count from one: server(0) is the target
    // "server1".
    QString server(int index) const { return m_provider->serverOrigin(index); }

    // Holds the media the provider makes. It stays for the whole run, so a file produced for one
    // test can serve the next.
    QTemporaryDir m_cache;
    // One provider for all tests. What they change in it, such as feeds and paired playlists,
    // lasts beyond them; init() resets just the faults.
    std::unique_ptr<DemoProvider> m_provider;
    QNetworkAccessManager m_nam;
    std::unique_ptr<test_support::TempStore> m_store;
    std::unique_ptr<PanelService> m_panel;
};

void TstDemoProvider::initTestCase()
{
    // libmpv needs the C locale for numbers. The application object has already taken over the
    // system's locale by now, so it is set back here, before the first engine is made.
    process_setup::useMpvNumericLocale();
    test_support::useQuickPatientTimings();
    QVERIFY(m_cache.isValid());
    DemoProvider::Options options;
    options.cacheDir = m_cache.path();
    options.makeAllMedia = false; // only the files this test plays are made
    // Long enough for the playback test, which expects a duration above 10 s, jumps to 6 s and
    // waits for 8 s.
    options.media.movieSeconds = 12;
    // The row "slow server" expects at least these 1500 ms, so the two values have to change
    // together.
    options.slowDelay = 1500ms;
    options.verbose = false;
    m_provider = std::make_unique<DemoProvider>(options);
    m_provider->start();
}

void TstDemoProvider::cleanupTestCase()
{
    m_provider.reset();
}

void TstDemoProvider::init()
{
    // A test that switches a fault on, or stops halfway with one, would otherwise spoil the tests
    // after it.
    for (const char *target : DemoProvider::kTargets)
        m_provider->setFault(QString::fromLatin1(target), Fault::None);
    // A new store for each test keeps playlist bindings and synced revisions from one test out of
    // the next.
    m_store = std::make_unique<test_support::TempStore>();
    m_panel = std::make_unique<PanelService>(PanelService::Options{m_provider->panelOrigin(), &m_store->db(), &m_nam,
                                                                   QSslConfiguration::defaultConfiguration(), 1.0});
    await(m_panel->init());
}

void TstDemoProvider::cleanup()
{
    // The client points to the store's database and therefore goes first.
    m_panel.reset();
    m_store.reset();
}

QByteArray TstDemoProvider::get(const QUrl &url, int *status)
{
    std::unique_ptr<QNetworkReply> reply(m_nam.get(QNetworkRequest(url)));
    // wait() runs the event loop, which both the network access and the demo's servers on this
    // thread depend on.
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    if (!done.wait(15000))
        return {};
    // An HTTP error is a finished reply as well: its status and body are handed back like those of
    // a good answer.
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->readAll();
}

QByteArray TstDemoProvider::post(const QString &file, const QJsonObject &body, int *status)
{
    // All panel calls live under one path, so callers pass just the script's name.
    QNetworkRequest request(QUrl(m_provider->panelOrigin() + QStringLiteral("/zenviopanel/api/") + file));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(m_nam.post(request, QJsonDocument(body).toJson()));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    if (!done.wait(15000))
        return {};
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->readAll();
}

// An empty `range` sends no Range header and so asks for the whole resource. Unlike in get(),
// `status` is required.
QByteArray TstDemoProvider::getRange(const QString &url, const QByteArray &range, int *status, QByteArray *contentRange)
{
    // The braces matter: with parentheses this line would declare a function taking a QUrl.
    QNetworkRequest request{QUrl(url)};
    if (!range.isEmpty())
        request.setRawHeader("Range", "bytes=" + range);
    std::unique_ptr<QNetworkReply> reply(m_nam.get(request));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    // Longer than in get(), because the first request for a recording may have to wait until its
    // media is made.
    if (!done.wait(60000))
        return {};
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (contentRange)
        *contentRange = reply->rawHeader("Content-Range");
    return reply->readAll();
}

qsizetype TstDemoProvider::liveIndex(bool archive) const
{
    const QList<demo::LiveChannel> &live = m_provider->catalogue().live;
    for (qsizetype i = 0; i < live.size(); ++i) {
        if (live.at(i).archive == archive)
            return i;
    }
    // No such channel. Callers check for this before they use the result as an index.
    return -1;
}

QString TstDemoProvider::timeshiftUrl(int streamId, const QString &minutes, const QString &start) const
{
    // The first call fills %1 and %2 together and the second the remaining %3: 30 minutes of
    // stream 1 become …/30/2026-12-17:20-00/1.ts.
    return server(0) + QStringLiteral("/timeshift/demo/demo/%1/%2/%3.ts").arg(minutes, start).arg(streamId);
}

void TstDemoProvider::logsInAndRefusesAWrongPassword()
{
    XtreamService good(demoPlaylist(server(0)), m_panel.get(), &m_nam);
    const QJsonObject account = await(good.getUserInfo());
    // A login that worked is known by auth being 1 inside user_info; an answer without that field
    // would read as 0 and fail.
    QCOMPARE(account.value(QStringLiteral("user_info")).toObject().value(QStringLiteral("auth")).toInt(), 1);

    XtreamService bad(demoPlaylist(server(0), QStringLiteral("demo2")), m_panel.get(), &m_nam);
    try {
        await(bad.getUserInfo());
        // Reached only if no exception came, since await() passes the error of the call on.
        QFAIL("a wrong password was accepted");
    } catch (const UserError &e) {
        // The text is compared word for word, so a change to the message has to be made here as
        // well.
        QCOMPARE(e.message(), QStringLiteral("Kullanıcı adı veya şifre hatalı"));
    }
}

void TstDemoProvider::loadsTheWholeCatalogue()
{
    const demo::Catalogue &c = m_provider->catalogue();
    XtreamService xtream(demoPlaylist(server(0)), m_panel.get(), &m_nam);
    const QList<Channel> all = await(xtream.getAll());
    // A series counts as one entry here however many episodes it has; the M3U list counts them
    // differently.
    QCOMPARE(all.size(), c.live.size() + c.movies.size() + c.series.size());
    QCOMPARE(c.live.size(), 32);
    QCOMPARE(c.movies.size(), 100);
    QCOMPARE(c.series.size(), 20);

    QSet<QString> liveGroups;
    QSet<QString> movieIds;
    for (const Channel &ch : all) {
        if (ch.streamType == StreamType::Live) {
            // The stream address is put together from the playlist's host, user name and password,
            // so it must start with the server that was given.
            QVERIFY2(ch.streamUrl.startsWith(server(0) + QStringLiteral("/live/demo/demo/")), qPrintable(ch.streamUrl));
            liveGroups.insert(ch.groupTitle.value_or(QString()));
        } else if (ch.streamType == StreamType::Movie) {
            // Collected in a set, so two movies with one id would make the count at the end fall
            // short of 100.
            movieIds.insert(ch.id);
            QVERIFY(ch.extraHeaders.has_value());
            // The details of a movie travel with the channel in extraHeaders, and the list alone
            // has to supply them, without an information call per movie.
            QVERIFY(!ch.extraHeaders->value(QStringLiteral("cast")).isEmpty());
            QVERIFY(!ch.extraHeaders->value(QStringLiteral("director")).isEmpty());
            QVERIFY(!ch.extraHeaders->value(QStringLiteral("rating")).isEmpty());
            QVERIFY(!ch.extraHeaders->value(QStringLiteral("releaseDate")).isEmpty());
        }
    }
    QCOMPARE(movieIds.size(), 100); // distinct ids
    // Names, not ids: the category lists arrived; one group is adult, most are not.
    QVERIFY(liveGroups.contains(QStringLiteral("TR | Haber")));
    int adult = 0;
    // as_const keeps the loop from detaching the set, which a non-const Qt container may do when
    // it is iterated.
    for (const QString &g : std::as_const(liveGroups))
        adult += isAdultCategory(g) ? 1 : 0;
    QCOMPARE(adult, 1);
    QCOMPARE(liveGroups.size(), c.liveCategories.size());
}

// The "info" target breaks the movie and series information of both servers and nothing else.
void TstDemoProvider::infoFaultsSpareTheLists()
{
    const demo::Catalogue &c = m_provider->catalogue();
    QVERIFY(m_provider->setFault(QStringLiteral("info"), Fault::Malformed));
    // Down is refused for this target and the call returns false. The checks below still run under
    // Malformed, set one line earlier.
    QVERIFY(!m_provider->setFault(QStringLiteral("info"), Fault::Down));
    // Uses the second server to show that the fault is not tied to the first.
    XtreamService xtream(demoPlaylist(server(1)), m_panel.get(), &m_nam);
    try {
        await(xtream.getVodInfo(c.movies.at(0).streamId));
        QFAIL("a list was taken for movie information");
    } catch (const UserError &e) {
        QCOMPARE(e.message(), QStringLiteral("Unexpected movie information"));
    }
    // The same fault has a milder result for a series: no exception, but an empty set of seasons.
    QVERIFY(await(xtream.getSeriesInfo(c.series.at(0).seriesId)).isEmpty());
    // The movie list comes back complete, so the fault stays with the information calls.
    QCOMPARE(await(xtream.getVodStreams()).size(), c.movies.size());
}

void TstDemoProvider::answersMovieAndSeriesInformation()
{
    const demo::Catalogue &c = m_provider->catalogue();
    XtreamService xtream(demoPlaylist(server(0)), m_panel.get(), &m_nam);
    const demo::Movie &movie = c.movies.at(7);
    const QJsonObject info = await(xtream.getVodInfo(movie.streamId)).value(QStringLiteral("info")).toObject();
    // The catalogue holds the cast as a list; the answer joins it with a comma and a space.
    QCOMPARE(info.value(QStringLiteral("cast")).toString(), movie.cast.join(QStringLiteral(", ")));
    QCOMPARE(info.value(QStringLiteral("director")).toString(), movie.director);
    QCOMPARE(info.value(QStringLiteral("releasedate")).toString(), movie.releaseDate);
    QVERIFY(!info.value(QStringLiteral("duration")).toString().isEmpty());

    const demo::Series &series = c.series.at(2); // three seasons
    const auto seasons = await(xtream.getSeriesInfo(series.seriesId));
    // Compares the season numbers together with their order.
    QCOMPARE(seasons.keys(), series.seasons());
    QVERIFY(seasons.size() >= 2);
    int episodes = 0;
    for (const auto &list : seasons) {
        for (const SeriesEpisode &e : list) {
            QVERIFY2(e.streamUrl.startsWith(server(0) + QStringLiteral("/series/demo/demo/")), qPrintable(e.streamUrl));
            QVERIFY(e.title.contains(series.name));
            ++episodes;
        }
    }
    // Adds up over the seasons, so an episode lost or filed twice would change the sum.
    QCOMPARE(episodes, series.episodes.size());
}

void TstDemoProvider::m3uListsTheSameLiveChannels()
{
    const auto result = await(M3uParser::fetch(m_provider->m3uUrl(0), &m_nam));
    const QList<Channel> &channels = result.channels;
    const demo::Catalogue &c = m_provider->catalogue();
    int episodes = 0;
    // The M3U list has one line per episode, so the expected total adds the episodes and not the
    // series.
    for (const demo::Series &s : c.series)
        episodes += int(s.episodes.size());
    QCOMPARE(channels.size(), c.live.size() + c.movies.size() + episodes);
    int catchup = 0;
    // Relies on the live channels standing first in the list and in the catalogue's order, which
    // allows comparison by index.
    for (int i = 0; i < c.live.size(); ++i) {
        const Channel &ch = channels.at(i);
        QCOMPARE(ch.name, c.live.at(i).name);
        // A channel without a guide id has an empty one in the catalogue, and a missing value is
        // read as empty to match it.
        QCOMPARE(ch.epgChannelId.value_or(QString()), c.live.at(i).epgId);
        QVERIFY(ch.logoUrl.has_value());
        catchup += ch.hasCatchup ? 1 : 0;
    }
    int archived = 0;
    for (const demo::LiveChannel &ch : c.live)
        archived += ch.archive ? 1 : 0;
    // Without an archived channel in the catalogue the comparison below would hold as 0 = 0 and
    // prove nothing.
    QVERIFY(archived > 0);
    QCOMPARE(catchup, archived);

    // The header names the guide; a wrong password gets no list.
    int status = 0;
    const QByteArray text = get(QUrl(m_provider->m3uUrl(0)), &status);
    QVERIFY(text.startsWith("#EXTM3U url-tvg=\"" + server(0).toUtf8() + "/xmltv.php?"));
    // The guide is announced under both attribute names, as players differ in which one they read;
    // the search is limited to the start of the text, where the header is.
    QVERIFY(text.left(200).contains("x-tvg-url="));
    QString wrong = m_provider->m3uUrl(0);
    wrong.replace(QStringLiteral("password=demo"), QStringLiteral("password=nope"));
    get(QUrl(wrong), &status);
    QCOMPARE(status, 401);
}

void TstDemoProvider::guideCoversADayWithoutGaps()
{
    // Taken before the request, so the guide is made slightly later than this moment; the limits
    // below allow 60 s for it.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray xml = get(QUrl(server(1) + QStringLiteral("/xmltv.php?username=demo&password=demo")));
    // The closing tag shows that the document arrived whole.
    QVERIFY(xml.endsWith("</tv>\n"));
    QXmlStreamReader reader(xml);
    QHash<QString, QList<std::pair<qint64, qint64>>> programmes;
    int channels = 0;
    // Ends at the end of the document or at the first error; which of the two it was is checked by
    // hasError() after the loop.
    while (reader.readNext() != QXmlStreamReader::Invalid && !reader.atEnd()) {
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("channel"))
            ++channels;
        if (reader.name() == QLatin1String("programme")) {
            const auto attrs = reader.attributes();
            auto at = [&](const char *name) {
                return QDateTime::fromString(attrs.value(QLatin1String(name)).toString(),
                                             QStringLiteral("yyyyMMddHHmmss +0000"))
                           .toSecsSinceEpoch() +
                       0;
            };
            // Kept in document order, which the checks below rely on: first() and last() are the
            // edges of a channel's guide.
            programmes[attrs.value(QStringLiteral("channel")).toString()].append({at("start"), at("stop")});
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    int guided = 0;
    // Channels without a guide id are missing from the guide, so they are not expected in it.
    for (const demo::LiveChannel &ch : m_provider->catalogue().live)
        guided += ch.epgId.isEmpty() ? 0 : 1;
    QCOMPARE(channels, guided);
    QCOMPARE(programmes.size(), guided);
    for (auto it = programmes.cbegin(); it != programmes.cend(); ++it) {
        const auto &list = it.value();
        // The guide has to reach from six hours back to eighteen ahead, 24 hours together, for
        // every channel.
        QVERIFY2(list.first().first <= now - 6LL * 3600 + 60, qPrintable(it.key()));
        QVERIFY2(list.last().second >= now + 18LL * 3600 - 60, qPrintable(it.key()));
        for (int i = 1; i < list.size(); ++i)
            QCOMPARE(list.at(i).first, list.at(i - 1).second); // back to back
    }

    // The short guide of one channel: the programme on air first, titles in base64.
    const QJsonObject epg =
        jsonOf(get(QUrl(server(0) + QStringLiteral("/player_api.php?username=demo&password=demo&action=get_short_epg&"
                                                   "stream_id=1&limit=3"))));
    const QJsonArray listings = epg.value(QStringLiteral("epg_listings")).toArray();
    QCOMPARE(listings.size(), 3);
    const QJsonObject first = listings.first().toObject();
    // The timestamps are sent as strings. A number would read as an empty string and then as 0,
    // and fail the next check.
    QVERIFY(first.value(QStringLiteral("start_timestamp")).toString().toLongLong() <= now);
    QVERIFY(first.value(QStringLiteral("stop_timestamp")).toString().toLongLong() > now);
    QVERIFY(!QByteArray::fromBase64(first.value(QStringLiteral("title")).toString().toLatin1()).isEmpty());
}

void TstDemoProvider::liveLoopRunsOnWithoutTimestampJumps()
{
    demo::MediaCache &media = m_provider->media();
    const QString key = demo::MediaCache::liveKey(0);
    // A gate comes back while the media still has to be made and opens when it is done; no gate
    // means the file is ready.
    if (auto gate = media.request(key)) {
        QSignalSpy opened(gate.get(), &test_support::FakeGate::opened);
        QVERIFY(opened.wait(60000));
    }
    const QByteArray file = media.data(key);
    QVERIFY(!file.isEmpty());
    demo::TsLoop loop(file, demo::MediaCache::kLoopLength);
    QVERIFY(loop.isValid());
    // Three and a half repetitions, in odd-sized pieces as a paced sender takes them.
    QByteArray stream;
    // Each piece has 188 × 37 + 100 = 7056 bytes, which is no whole number of packets, so the cuts
    // fall at changing places inside packets. A loop that mishandled its position at a cut would
    // show up in the scan.
    while (stream.size() < file.size() * 7 / 2)
        stream += loop.next(188 * 37 + 100);
    const TsScan s = scan(stream);
    // Covers the seams too: where the file starts again, the counters have to go on from the last
    // packet's value.
    QVERIFY(s.continuous);
    const TsScan once = scan(file);
    QCOMPARE(s.pts.size(), 2); // video and audio
    for (auto it = s.pts.cbegin(); it != s.pts.cend(); ++it) {
        const QList<qint64> &pts = it.value();
        QVERIFY(pts.size() > 20);
        // The file itself sets the measure: its longest step between timestamps is the longest one
        // allowed in the looped stream.
        qint64 largestInFile = 0;
        const QList<qint64> &filePts = once.pts.value(it.key());
        for (int i = 1; i < filePts.size(); ++i)
            largestInFile = qMax(largestInFile, filePts.at(i) - filePts.at(i - 1));
        qint64 largestStep = 0;
        for (int i = 1; i < pts.size(); ++i) {
            QVERIFY2(pts.at(i) > pts.at(i - 1),
                     qPrintable(QStringLiteral("pid %1 goes back at %2").arg(it.key()).arg(i)));
            largestStep = qMax(largestStep, pts.at(i) - pts.at(i - 1));
        }
        // No jump at the seams: no step is longer than the longest one inside the file.
        QVERIFY2(largestStep <= largestInFile,
                 qPrintable(QStringLiteral("%1 > %2").arg(largestStep).arg(largestInFile)));
        // The time must have moved on by three loops less one second. Timestamps have 90 ticks per
        // millisecond, so a loop of, say, 10,000 ms would need more than 2,700,000 - 90,000 =
        // 2,610,000 ticks.
        QVERIFY(pts.last() - pts.first() > 3LL * 90 * demo::MediaCache::kLoopLength.count() - 90000);
    }
}

void TstDemoProvider::playsALiveChannelAndAMovie()
{
    XtreamService xtream(demoPlaylist(server(0)), m_panel.get(), &m_nam);
    const QList<Channel> live = await(xtream.getLiveStreams());
    const QList<Channel> movies = await(xtream.getVodStreams());
    QVERIFY(!live.isEmpty() && !movies.isEmpty());

    MpvEngine engine(headless());
    QSignalSpy errors(&engine, &MpvEngine::errorOccurred);
    engine.open(live.first().streamUrl);
    // The width stays 0 until the engine knows the video, so this waits for the stream to be
    // opened and recognised.
    QTRY_VERIFY_WITH_TIMEOUT(engine.videoWidth() > 0, kPlaybackTimeoutMs);
    QCOMPARE(engine.videoWidth(), 480);
    QTRY_VERIFY_WITH_TIMEOUT(!engine.buffering(), kPlaybackTimeoutMs);
    // A live stream need not start at zero, so progress is measured from wherever it stands now.
    const auto liveStart = engine.position();
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() > liveStart + 3s, kPlaybackTimeoutMs);
    QVERIFY(engine.playing());

    const Channel &movie = movies.at(4);
    // The same engine changes from the channel to the movie without being rebuilt, as when a
    // viewer switches.
    engine.open(movie.streamUrl);
    // The movie is made 12 s long; asking for more than 10 s leaves room for rounding in the file.
    QTRY_VERIFY_WITH_TIMEOUT(engine.duration() > 10s, kPlaybackTimeoutMs);
    // One video, two audio and one subtitle track. They are waited for, since they need not be
    // known together with the duration.
    QTRY_VERIFY_WITH_TIMEOUT(engine.tracks().size() == 4, kPlaybackTimeoutMs);
    QStringList audio;
    int subtitles = 0;
    for (const MpvTrack &t : engine.tracks()) {
        if (t.type == MpvTrack::Type::Audio)
            audio.append(t.language);
        subtitles += t.type == MpvTrack::Type::Subtitle ? 1 : 0;
    }
    QCOMPARE(audio, (QStringList{QStringLiteral("tur"), QStringLiteral("eng")}));
    QCOMPARE(subtitles, 1);
    // Seeking needs byte ranges: the movie continues from the new place.
    engine.seek(6s);
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() >= 6s, kPlaybackTimeoutMs);
    // Reaching 6 s could be the jump alone; 8 s shows that playback goes on from there.
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() >= 8s, kPlaybackTimeoutMs);
    // first() must not be called on an empty list, so the message looks at the list again before
    // it takes the error's text.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.first().first().toString()));
    // Waits until the engine has shut down before it leaves the scope together with the spy.
    await(engine.dispose());
}

void TstDemoProvider::timeshiftOpensAtTheAskedMinute()
{
    const qsizetype index = liveIndex(true);
    QVERIFY(index >= 0);
    const int id = m_provider->catalogue().live.at(index).streamId;
    demo::MediaCache &media = m_provider->media();
    // A recording is the channel's loop marked "ARŞİV", not the live picture.
    const QString key = demo::MediaCache::archiveKey(int(index));
    if (auto gate = media.request(key)) {
        QSignalSpy opened(gate.get(), &test_support::FakeGate::opened);
        QVERIFY(opened.wait(60000));
    }
    const QByteArray file = media.data(key);
    QVERIFY(!file.isEmpty());
    // Built from the same file as the server's answers, it supplies the entry points and the byte
    // rate they are compared with.
    const demo::TsLoop loop(file, demo::MediaCache::kLoopLength);
    const QList<qsizetype> entries = loop.entryPoints();
    // Several entry points are needed, or two start times could not fall on different ones.
    QVERIFY2(entries.size() >= 4, qPrintable(QString::number(entries.size()))); // a key frame a second
    const qint64 rate = loop.bytesPerSecond();

    // Which of the loop's entry points an answer starts at: the file's bytes from there, as sent.
    constexpr qsizetype kCompared = 188 * 40;
    // Compares the first 40 packets of an answer, 7520 bytes, with the file at each entry point.
    // The result is the index of the match, or -1 if the answer starts somewhere else.
    auto entryOf = [&](const QByteArray &body) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // An entry point too close to the end of the file is passed over, because fewer than
            // 40 packets follow it there.
            if (entries.at(i) + kCompared <= file.size() && body.left(kCompared) == file.mid(entries.at(i), kCompared))
                return i;
        }
        return qsizetype(-1);
    };
    // Takes the number after the slash: "bytes 0-262143/5000000" gives 5000000. It is the size of
    // the whole programme, not of the part that was sent.
    auto total = [](const QByteArray &contentRange) {
        return contentRange.mid(contentRange.indexOf('/') + 1).toLongLong();
    };

    int status = 0;
    QByteArray range;
    const QByteArray from2000 = getRange(timeshiftUrl(id, QStringLiteral("30"), QStringLiteral("2026-12-17:20-00")),
                                         "0-262143", &status, &range);
    QCOMPARE(status, 206);
    // Both ends of a range count, so 0-262143 is 262,144 bytes.
    QCOMPARE(from2000.size(), 262144);
    const qint64 size30 = total(range);
    const QByteArray from2003 = getRange(timeshiftUrl(id, QStringLiteral("30"), QStringLiteral("2026-12-17:20-03")),
                                         "0-262143", &status, &range);
    QCOMPARE(status, 206);
    // The size depends on the length asked for and not on the start, so both programmes have the
    // same total.
    QCOMPARE(total(range), size30);
    // The two programmes open at different places of the loop (different pictures), each at a
    // key frame with its tables first, so a player shows a picture at once.
    const qsizetype entry2000 = entryOf(from2000);
    const qsizetype entry2003 = entryOf(from2003);
    QVERIFY2(entry2000 >= 0 && entry2003 >= 0, qPrintable(QStringLiteral("%1 %2").arg(entry2000).arg(entry2003)));
    QVERIFY(entry2000 != entry2003);
    // The tables come first (the service table, the PAT, the PMT), then the key frame.
    QList<int> pids;
    // Looks at the first three packets: each has to begin with the sync byte 0x47, and their PIDs
    // are collected for the check on the tables.
    for (qsizetype at = 0; at < 188 * 3; at += 188) {
        QCOMPARE(quint8(from2000.at(at)), quint8(0x47));
        pids.append(((quint8(from2000.at(at + 1)) & 0x1F) << 8) | quint8(from2000.at(at + 2)));
    }
    // PID 0 is the PAT, without which a player cannot find the programme's streams.
    QVERIFY2(pids.contains(0), qPrintable(QStringLiteral("%1 %2 %3").arg(pids[0]).arg(pids[1]).arg(pids[2])));
    // Asked again, the same minute gives the same programme.
    QCOMPARE(getRange(timeshiftUrl(id, QStringLiteral("30"), QStringLiteral("2026-12-17:20-03")), "0-262143", &status),
             from2003);
    // timeshift.php names the same programme.
    QCOMPARE(getRange(server(0) + QStringLiteral("/streaming/timeshift.php?username=demo&password=demo&stream=%1"
                                                 "&start=2026-12-17:20-03&duration=30")
                                      .arg(id),
                      "0-262143", &status),
             from2003);

    // The programme's length is announced by its size: 30 minutes at the loop's rate, 60 twice that.
    QVERIFY2(qAbs(size30 - 30 * 60 * rate) < 188, qPrintable(QStringLiteral("%1 %2").arg(size30).arg(rate)));
    // One packet is enough here, as the total is read from Content-Range and not from the body.
    getRange(timeshiftUrl(id, QStringLiteral("60"), QStringLiteral("2026-12-17:20-03")), "0-187", &status, &range);
    QCOMPARE(status, 206);
    // Sizes are rounded to whole packets, and doubling the size of 30 minutes doubles its rounding
    // too, hence the allowance of two packets.
    QVERIFY(qAbs(total(range) - 2 * size30) < 2 * 188);

    // … and its timestamps: the last packets are 30 minutes after the first ones.
    const qint64 tail = size30 - 188 * 3000;
    // Asks for the last 3000 packets with an open end. scan() can read the result because the
    // total is a whole number of packets, so `tail` falls on a boundary.
    const QByteArray end = getRange(timeshiftUrl(id, QStringLiteral("30"), QStringLiteral("2026-12-17:20-03")),
                                    QByteArray::number(tail) + '-', &status, &range);
    QCOMPARE(status, 206);
    // The last byte is the size less one, since positions count from zero.
    QCOMPARE(range, "bytes " + QByteArray::number(tail) + '-' + QByteArray::number(size30 - 1) + '/' +
                        QByteArray::number(size30));
    QCOMPARE(end.size(), size30 - tail);
    const TsScan head = scan(from2003);
    const TsScan last = scan(end);
    // Both video and audio have to be present in the tail, or the length would be checked for one
    // of them only.
    QCOMPARE(last.pts.size(), 2);
    for (auto it = last.pts.cbegin(); it != last.pts.cend(); ++it) {
        QVERIFY(!head.pts.value(it.key()).isEmpty());
        // From the first timestamp of the programme to the last one of its tail; 30 minutes are 30
        // × 60 × 90,000 = 162,000,000 ticks.
        const qint64 span = it.value().last() - head.pts.value(it.key()).first();
        // Within one loop of 30 minutes: bytes are spread unevenly over a loop (key frames are larger).
        QVERIFY2(qAbs(span - 30LL * 60 * 90000) < 90LL * demo::MediaCache::kLoopLength.count(),
                 qPrintable(QStringLiteral("pid %1: %2 s").arg(it.key()).arg(double(span) / 90000)));
    }
    // A range that starts inside a packet is the same bytes as the whole packets around it.
    QCOMPARE(getRange(timeshiftUrl(id, QStringLiteral("30"), QStringLiteral("2026-12-17:20-03")),
                      QByteArray::number(tail + 100) + '-' + QByteArray::number(tail + 999), &status),
             end.mid(100, 900));
    // The range above runs from 100 to 999 within the tail, both included, which makes the 900
    // bytes compared.
    QCOMPARE(status, 206);
}

void TstDemoProvider::timeshiftRefusesBadRequests_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    // Data functions run after initTestCase(), so the provider and its catalogue exist by now.
    const qsizetype archived = liveIndex(true);
    const qsizetype plain = liveIndex(false);
    QVERIFY(archived >= 0 && plain >= 0);
    const QString a = QString::number(m_provider->catalogue().live.at(archived).streamId);
    const QString p = QString::number(m_provider->catalogue().live.at(plain).streamId);
    // Every row is a good request with one thing wrong, so its status can be traced to that one
    // thing: 404 for what is not there, 403 for the login, 400 for values out of range and 416 for
    // the byte range.
    QTest::newRow("no archive") << QStringLiteral("/timeshift/demo/demo/30/2026-12-17:20-00/%1.ts").arg(p)
                                << QByteArray("0-187") << 404;
    QTest::newRow("wrong password") << QStringLiteral("/timeshift/demo/nope/30/2026-12-17:20-00/%1.ts").arg(a)
                                    << QByteArray("0-187") << 403;
    QTest::newRow("bad start") << QStringLiteral("/timeshift/demo/demo/30/2026-13-45:20-00/%1.ts").arg(a)
                               << QByteArray("0-187") << 400;
    QTest::newRow("no minutes") << QStringLiteral("/timeshift/demo/demo/0/2026-12-17:20-00/%1.ts").arg(a)
                                << QByteArray("0-187") << 400;
    // A day has 1440 minutes; 1441 is the first value beyond it.
    QTest::newRow("over a day") << QStringLiteral("/timeshift/demo/demo/1441/2026-12-17:20-00/%1.ts").arg(a)
                                << QByteArray("0-187") << 400;
    QTest::newRow("unknown channel") << QStringLiteral("/timeshift/demo/demo/30/2026-12-17:20-00/999999.ts")
                                     << QByteArray("0-187") << 404;
    // A programme of one minute is far smaller than 900,000,000 bytes, so the range starts after
    // its end.
    QTest::newRow("beyond the end") << QStringLiteral("/timeshift/demo/demo/1/2026-12-17:20-00/%1.ts").arg(a)
                                    << QByteArray("900000000-") << 416;
}

void TstDemoProvider::timeshiftRefusesBadRequests()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    // Stays 0 if no answer comes in time, which is the status of no row, so a time-out fails the
    // test.
    int got = 0;
    getRange(server(0) + path, range, &got);
    QCOMPARE(got, status);
}

void TstDemoProvider::playsATimeshiftAsAProgrammeOfItsLength()
{
    const qsizetype index = liveIndex(true);
    QVERIFY(index >= 0);
    MpvEngine engine(headless());
    QSignalSpy errors(&engine, &MpvEngine::errorOccurred);
    engine.open(timeshiftUrl(m_provider->catalogue().live.at(index).streamId, QStringLiteral("45"),
                             QStringLiteral("2026-12-17:19-15")));
    QTRY_VERIFY_WITH_TIMEOUT(engine.videoWidth() > 0, kPlaybackTimeoutMs);
    // A programme of 45 minutes that starts at its beginning.
    QTRY_VERIFY_WITH_TIMEOUT(engine.duration() > 44min, kPlaybackTimeoutMs);
    // Together with the check above, the duration has to be 45 minutes give or take one; the
    // engine works it out from the stream and not from the address.
    QVERIFY2(engine.duration() < 46min, qPrintable(QString::number(engine.duration().count())));
    // Playback has to begin at the start of the programme and not near its end, where a live
    // stream would be joined.
    QVERIFY2(engine.position() < 10s, qPrintable(QString::number(engine.position().count())));
    // It is seekable: a jump into the middle continues from there.
    engine.seek(20min);
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() >= 20min, kPlaybackTimeoutMs);
    // Measured again after the jump, so the next check shows two seconds of real playback and not
    // the jump itself.
    const auto after = engine.position();
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() > after + 2s, kPlaybackTimeoutMs);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.first().first().toString()));
    await(engine.dispose());
}

void TstDemoProvider::poolFailsOverWhenAServerStops()
{
    // The code is written in small letters with a blank at the end, as a user may type it; the
    // panel still finds its pool and gives the servers in their order.
    const QStringList servers = await(m_panel->resolvePool(QStringLiteral("demo ")));
    QCOMPARE(servers, (QStringList{server(0), server(1)}));
    // From here on the client knows which pool the playlist belongs to, and so has another server
    // to turn to when the first one fails.
    await(m_panel->bindPlaylist(kPlaylistId, QStringLiteral("demo ")));
    QCOMPARE(await(m_panel->selectServer(QStringLiteral("demo "), QStringLiteral("demo"), QStringLiteral("demo"))),
             std::optional<QString>(server(0)));

    // Made while the first server is still up and with that server as its host; the fail-over has
    // to happen without a new playlist.
    XtreamService xtream(demoPlaylist(server(0)), m_panel.get(), &m_nam);
    m_provider->setFault(QStringLiteral("server1"), Fault::Down);
    // One call has to notice the stopped server, change over and bring the answer. The port inside
    // the answer tells which server gave it.
    const QJsonObject account = await(xtream.getUserInfo());
    QCOMPARE(account.value(QStringLiteral("server_info")).toObject().value(QStringLiteral("port")).toString(),
             QString::number(m_provider->serverPort(1)));
    // The change is remembered for the playlist and not just used for the one call.
    QCOMPARE(m_panel->serverFor(kPlaylistId), std::optional<QString>(server(1)));
    // Streams built on the stopped server are sent to the one that answers.
    QCOMPARE(m_panel->resolveUrl(server(0) + QStringLiteral("/live/demo/demo/1.ts")),
             server(1) + QStringLiteral("/live/demo/demo/1.ts"));

    // Starts the server again, and the request below shows that the old addresses work once more.
    m_provider->setFault(QStringLiteral("server1"), Fault::None);
    int status = 0;
    get(QUrl(server(0) + QStringLiteral("/player_api.php?username=demo&password=demo")), &status);
    QCOMPARE(status, 200); // listening again on the same port
}

void TstDemoProvider::faultSwitchesAnswerBadly_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("mode");
    // Kept apart from `target`, so a row can break one server and ask the other.
    QTest::addColumn<QString>("asked"); // which server the request goes to
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("minimumMs");
    const QString api = QStringLiteral("/player_api.php?username=demo&password=demo");
    QTest::newRow("server error") << "server2"
                                  << "error"
                                  << "server2" << api << 503 << 0;
    // A slow server still answers correctly; the delay is all that differs, hence status 200 with
    // a minimum time.
    QTest::newRow("slow server") << "server1"
                                 << "slow"
                                 << "server1" << api << 200 << 1500;
    QTest::newRow("panel error") << "panel"
                                 << "error"
                                 << "panel"
                                 << "/zenviopanel/api/legal.php?lang=tr" << 503 << 0;
    // The fault is on server2 and the request goes to server1, which has to answer as usual.
    QTest::newRow("other server unharmed") << "server2"
                                           << "error"
                                           << "server1" << api << 200 << 0;
}

void TstDemoProvider::faultSwitchesAnswerBadly()
{
    QFETCH(QString, target);
    QFETCH(QString, mode);
    QFETCH(QString, asked);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(int, minimumMs);
    // Switched through the control endpoint, as a tester would.
    int controlStatus = 0;
    const QJsonObject state =
        jsonOf(get(QUrl(m_provider->panelOrigin() + QStringLiteral("/demo/fault?target=%1&mode=%2").arg(target, mode)),
                   &controlStatus));
    QCOMPARE(controlStatus, 200);
    // The control endpoint answers with the state of its switches, so this confirms the change
    // before its effect is tested.
    QCOMPARE(state.value(QStringLiteral("faults")).toObject().value(target).toString(), mode);

    const QString origin = asked == QLatin1String("panel")     ? m_provider->panelOrigin()
                           : asked == QLatin1String("server1") ? server(0)
                                                               : server(1);
    // Started after the control request, so the time measured is that of the answer under test.
    QElapsedTimer clock;
    clock.start();
    int answer = 0;
    get(QUrl(origin + path), &answer);
    QCOMPARE(answer, status);
    QVERIFY(clock.elapsed() >= minimumMs);
}

void TstDemoProvider::stalledServerSendsHalfAndGoesSilent()
{
    m_provider->setFault(QStringLiteral("server1"), Fault::Stall);
    // A plain socket, because the test looks at the bytes of an answer that never completes; a
    // network reply would not finish.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_provider->serverPort(0));
    // The system accepts the connection for the listening port, so this blocking wait works
    // although the server's own code cannot run meanwhile.
    QVERIFY(socket.waitForConnected(5000));
    socket.write("GET /player_api.php?username=demo&password=demo&action=get_vod_streams HTTP/1.1\r\n"
                 "Host: 127.0.0.1\r\n\r\n");
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) { // the server runs on this thread: keep its events going
        QTest::qWait(50);
        received += socket.readAll();
    }
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    QVERIFY(headEnd > 0);
    // Header names may come in any case, so the head is put in small letters before the search.
    const QByteArray head = received.left(headEnd).toLower();
    const qsizetype at = head.indexOf("content-length: ");
    QVERIFY(at > 0);
    // 16 is the length of "content-length: "; the number runs from there to the end of the line.
    const qint64 length = head.mid(at + 16).split('\r').first().toLongLong();
    // The four bytes of the blank line belong neither to the head nor to the body.
    const qint64 body = received.size() - headEnd - 4;
    // Makes sure the announced body is long enough for its half to be clearly more than nothing.
    QVERIFY(length > 1000);
    // Whole-number division: of 1001 announced bytes 500 would be sent.
    QCOMPARE(body, length / 2);
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState); // silent, not closed
}

void TstDemoProvider::panelAnswersWhatThePlayerReads()
{
    const QString device = m_panel->deviceId();
    int status = 0;
    const QJsonObject beat = jsonOf(post(QStringLiteral("heartbeat.php"),
                                         {{QStringLiteral("device_id"), device},
                                          {QStringLiteral("pool_code"), QStringLiteral("DEMO")},
                                          {QStringLiteral("device_type"), QStringLiteral("desktop")}},
                                         &status));
    QCOMPARE(status, 200);
    QVERIFY(!beat.value(QStringLiteral("announcement")).toString().isEmpty());
    // Compared with a JSON false and not through toBool(), which would give false for a missing
    // field too.
    QCOMPARE(beat.value(QStringLiteral("blocked")), QJsonValue(false));
    QCOMPARE(beat.value(QStringLiteral("pool")).toObject().value(QStringLiteral("servers")).toArray().size(), 2);
    QSet<QString> styles;
    for (const auto &n : beat.value(QStringLiteral("notifications")).toArray()) {
        // The ids have to be JSON numbers; the ad cache, for one, refuses a list with an entry
        // that has no numeric id.
        QVERIFY(n.toObject().value(QStringLiteral("id")).isDouble());
        styles.insert(n.toObject().value(QStringLiteral("style")).toString());
    }
    QCOMPARE(styles, (QSet<QString>{QStringLiteral("popup"), QStringLiteral("banner")}));
    QSet<QString> placements;
    for (const auto &a : beat.value(QStringLiteral("ads")).toArray()) {
        const QJsonObject ad = a.toObject();
        QVERIFY(ad.value(QStringLiteral("id")).isDouble());
        placements.insert(ad.value(QStringLiteral("placement")).toString());
        // Loads the picture of each ad, so an address that leads nowhere is noticed and not just a
        // missing field.
        const QByteArray image = get(QUrl(ad.value(QStringLiteral("image_url")).toString()), &status);
        QCOMPARE(status, 200);
        QVERIFY(image.startsWith("\x89PNG"));
    }
    QCOMPARE(placements, (QSet<QString>{QStringLiteral("launch"), QStringLiteral("banner")}));

    // A provider code the panel does not know.
    get(QUrl(m_provider->panelOrigin() + QStringLiteral("/zenviopanel/api/resolve.php?code=NOPE")), &status);
    QCOMPARE(status, 404);

    // Legal pages: an index of four and each page with blocks.
    const QJsonObject index =
        jsonOf(get(QUrl(m_provider->panelOrigin() + QStringLiteral("/zenviopanel/api/legal.php?lang=en"))));
    const QJsonArray pages = index.value(QStringLiteral("pages")).toArray();
    QCOMPARE(pages.size(), 4);
    for (const auto &p : pages) {
        // Follows each slug from the index to its page, and the title has to be the same in both
        // places.
        const QJsonObject doc =
            jsonOf(get(QUrl(m_provider->panelOrigin() + QStringLiteral("/zenviopanel/api/legal.php?lang=en&slug=") +
                            p.toObject().value(QStringLiteral("slug")).toString())));
        QCOMPARE(doc.value(QStringLiteral("title")).toString(), p.toObject().value(QStringLiteral("title")).toString());
        QVERIFY(doc.value(QStringLiteral("blocks")).toArray().size() > 3);
    }

    // A person of the catalogue has credits; anyone else is not found.
    const demo::Movie &movie = m_provider->catalogue().movies.first();
    // Names contain blanks and letters outside ASCII, so the name is percent-encoded before it
    // goes into the address.
    const QJsonObject person =
        jsonOf(get(QUrl(m_provider->panelOrigin() + QStringLiteral("/zenviopanel/api/person.php?role=cast&name=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(movie.cast.first())))));
    QCOMPARE(person.value(QStringLiteral("found")), QJsonValue(true));
    // The credits may hold other titles too; it is enough that the movie the name was taken from
    // is among them.
    bool credited = false;
    for (const auto &c : person.value(QStringLiteral("credits")).toArray())
        credited = credited || c.toObject().value(QStringLiteral("title")).toString() == movie.name;
    QVERIFY(credited);
    const QJsonObject nobody = jsonOf(
        get(QUrl(m_provider->panelOrigin() + QStringLiteral("/zenviopanel/api/person.php?role=cast&name=Nobody"))));
    QCOMPARE(nobody.value(QStringLiteral("found")), QJsonValue(false));

    // Feedback: checked fields, then the rate limit.
    const QJsonObject message{{QStringLiteral("device_id"), device},
                              {QStringLiteral("email"), QStringLiteral("ali@example.com")},
                              {QStringLiteral("message"), QStringLiteral("Merhaba, bir önerim var.")}};
    // A copy with a single field changed, so the error has to name the address, whose domain has
    // no dot.
    QJsonObject badMail = message;
    badMail.insert(QStringLiteral("email"), QStringLiteral("ali@example"));
    QCOMPARE(jsonOf(post(QStringLiteral("feedback.php"), badMail, &status)).value(QStringLiteral("error")).toString(),
             QStringLiteral("email"));
    QCOMPARE(status, 400);
    // Three messages from one device pass; the next, the same in every field, is refused with 429.
    for (int i = 0; i < 3; ++i) {
        post(QStringLiteral("feedback.php"), message, &status);
        QCOMPARE(status, 200);
    }
    QCOMPARE(jsonOf(post(QStringLiteral("feedback.php"), message, &status)).value(QStringLiteral("error")).toString(),
             QStringLiteral("rate"));
    QCOMPARE(status, 429);

    // Speed-test bytes: exactly as many as asked for.
    const QByteArray bytes = get(
        QUrl(m_provider->panelOrigin() + QStringLiteral("/zenviopanel/api/speedtest.php?bytes=1000000&t=1")), &status);
    QCOMPARE(status, 200);
    // The speed is worked out from the number of bytes, so one more or less would falsify it.
    QCOMPARE(bytes.size(), 1000000);
}

void TstDemoProvider::pairingAddsWebPlaylistsWithANewRevision()
{
    const QString device = m_panel->deviceId();
    int status = 0;
    const QJsonObject link =
        jsonOf(post(QStringLiteral("tv_code.php"), {{QStringLiteral("device_id"), device}}, &status));
    QCOMPARE(status, 200);
    const QString code = link.value(QStringLiteral("code")).toString();
    QCOMPARE(code.size(), 6);
    QVERIFY(link.value(QStringLiteral("url")).toString().endsWith(code));
    // Five colons separate the six groups of a MAC address.
    QCOMPARE(link.value(QStringLiteral("mac")).toString().count(QLatin1Char(':')), 5);

    QJsonObject list = jsonOf(post(QStringLiteral("tv_playlists.php"), {{QStringLiteral("device_id"), device}}));
    // Read before the pairing, because the check below is on the step from the old revision to the
    // new one.
    const int before = list.value(QStringLiteral("rev")).toInt();

    // What the user does on the pairing page opened from the QR code.
    const QByteArray page = get(QUrl(link.value(QStringLiteral("url")).toString()), &status);
    QCOMPARE(status, 200);
    QVERIFY(page.contains(code.toUtf8()));
    get(QUrl(m_provider->panelOrigin() + QStringLiteral("/zenviopanel/tv/add?kind=pool&code=") + code.toLower()),
        &status);
    // The code was sent in small letters and is accepted all the same.
    QCOMPARE(status, 200);

    list = jsonOf(post(QStringLiteral("tv_playlists.php"), {{QStringLiteral("device_id"), device}}));
    // One added playlist moves the revision on by exactly one; from the number a player can tell
    // that its copy is out of date.
    QCOMPARE(list.value(QStringLiteral("rev")).toInt(), before + 1);
    // A new entry is put at the end of the list.
    const QJsonObject added = list.value(QStringLiteral("playlists")).toArray().last().toObject();
    // For a playlist added by provider code, the host field carries the code and not an address.
    QCOMPARE(added.value(QStringLiteral("host")).toString(), QStringLiteral("DEMO"));
    QCOMPARE(added.value(QStringLiteral("username")).toString(), QStringLiteral("demo"));
    QVERIFY(added.value(QStringLiteral("id")).isDouble());
}

// The player's merge against the demo panel's odd entries and its answer without a list.
void TstDemoProvider::webMergeOverTheDemoLists()
{
    LocaleNotifier locale(m_store->db());
    // The merge concerns the playlists and not their channels, so the source gives none and no
    // server has to be loaded.
    ChannelSource nothing = [](Playlist) -> QCoro::Task<QList<Channel>> { co_return QList<Channel>{}; };
    AppState state(AppState::Dependencies{&m_store->db(), &locale, nothing, {}, {}});
    // The merge works on the state and the database through pointers, so it is declared after them
    // and destroyed before them.
    WebPlaylistSync sync(WebPlaylistSync::Dependencies{m_panel.get(), &state, &m_store->db()});
    const QString device = m_panel->deviceId();
    // The calls to /demo/pair below name no device, so this device has to ask for its pairing code
    // beforehand.
    post(QStringLiteral("tv_code.php"), {{QStringLiteral("device_id"), device}});
    const auto pair = [this](const QString &query) {
        int status = 0;
        get(QUrl(m_provider->panelOrigin() + QStringLiteral("/demo/pair?") + query), &status);
        return status;
    };
    // Three entries reach the demo's list: one without an id, one with a bad link and one Xtream
    // link. The first two are there to be left out.
    QCOMPARE(pair(QStringLiteral("kind=noid")), 200);
    QCOMPARE(pair(QStringLiteral("kind=badlink")), 200);
    QCOMPARE(pair(QStringLiteral("kind=xtream_link")), 200);

    auto outcome = await(sync.run());
    QVERIFY(outcome.changed);
    const QList<Playlist> merged = state.playlistsProvider()->playlists();
    QCOMPARE(merged.size(), 1);
    // The link was taken apart: the playlist is of the Xtream type, with host and user name in
    // their own fields.
    QCOMPARE(merged.first().type, PlaylistType::xtream);
    QCOMPARE(merged.first().xtreamHost, server(0));
    QCOMPARE(merged.first().xtreamUsername, QStringLiteral("demo"));
    // With no playlist there before, the merged one becomes the active one.
    QCOMPARE(state.activePlaylist()->id, merged.first().id);
    const qint64 synced = m_panel->syncedWebRev();
    QVERIFY(synced > 0);

    // An answer without its list removes nothing and leaves the revision for the next try.
    m_provider->panel().setWebListMissing(true);
    QVERIFY(pair(QStringLiteral("kind=m3u")) == 200);
    // The list has grown on the panel, but this answer does not contain it. Taking that for an
    // empty list would delete the user's playlists.
    QVERIFY(!await(sync.run()).changed);
    QCOMPARE(state.playlistsProvider()->count(), 1);
    // Since the old revision stays, the next run still sees a difference and tries again, which
    // the lines below make use of.
    QCOMPARE(m_panel->syncedWebRev(), synced);
    m_provider->panel().setWebListMissing(false);
    QVERIFY(await(sync.run()).changed);
    QCOMPARE(state.playlistsProvider()->count(), 2);

    // Removed on the web: gone here, and the remaining one is active.
    const QString linkId = merged.first().id;
    // The player's id is the panel's id with four characters in front; the panel knows the entry
    // without them.
    QCOMPARE(pair(QStringLiteral("remove=") + linkId.mid(4)), 200);
    QVERIFY(await(sync.run()).changed);
    QVERIFY(!state.playlistsProvider()->find(linkId));
    // The removed playlist had been the active one, so the choice has to move to the M3U list that
    // is left.
    QCOMPARE(state.activePlaylist()->type, PlaylistType::m3u);
}

void TstDemoProvider::feedSwitchesShapeTheHeartbeat()
{
    // Sets the demo's switches through its web address and gives back the status, so that refused
    // values can be tested too.
    const auto feed = [this](const QString &query) {
        int status = 0;
        get(QUrl(m_provider->panelOrigin() + QStringLiteral("/demo/feed?") + query), &status);
        return status;
    };
    // Sends one heartbeat and empties the queue of new notifications. Later calls therefore return
    // just what has arrived since.
    const auto beat = [this] {
        await(m_panel->heartbeat(std::nullopt, std::nullopt, QString(), QString()));
        QList<qint64> ids;
        for (const PanelNotification &n : m_panel->takePendingNotifications())
            ids.append(n.id);
        return ids;
    };

    // A null announcement, a blocked device, a bad element between good ones, a revision.
    QCOMPARE(feed(QStringLiteral("announcement=null&blocked=true&notifications=malformed&web_rev=7")), 200);
    // The entry between 101 and 103 is malformed and is skipped alone; both neighbours come
    // through in their order.
    QCOMPARE(beat(), (QList<qint64>{101, 103}));
    QCOMPARE(m_panel->announcement(), QString());
    QVERIFY(m_panel->blocked());
    QCOMPARE(m_panel->webRev(), qint64(7));

    // Missing keys: unblocked, the revision kept; duplicates queue the one new id once.
    QCOMPARE(feed(QStringLiteral("announcement=missing&blocked=missing&notifications=duplicates&web_rev=missing")),
             200);
    // 101 and 103 are known from the first heartbeat, and 102 is queued once although the answer
    // repeats entries.
    QCOMPARE(beat(), QList<qint64>{102});
    QVERIFY(!m_panel->blocked());
    // A missing revision leaves the stored one as it is, unlike the missing block flag, which
    // lifts the block.
    QCOMPARE(m_panel->webRev(), qint64(7));

    // A fresh popup whose picture is its link.
    QCOMPARE(feed(QStringLiteral("announcement=Bak%C4%B1m&add=popup&image=1&link=image")), 200);
    const QList<qint64> fresh = beat();
    QCOMPARE(fresh.size(), 1);
    // The inbox has the newest entry first and keeps it after the queue was emptied.
    const PanelNotification n = m_panel->inbox().first();
    QCOMPARE(n.id, fresh.first());
    QVERIFY(n.linkOnImage);
    QVERIFY(n.imageUrl.startsWith(m_provider->panelOrigin()));
    // The address carried the text percent-encoded as UTF-8: %C4%B1 has to arrive as the letter ı.
    QCOMPARE(m_panel->announcement(), QStringLiteral("Bakım"));

    // A value the switch does not know is refused with 400.
    QCOMPARE(feed(QStringLiteral("notifications=sometimes")), 400);
    // Puts the feed back to its defaults, as the provider is shared and init() resets just the
    // faults.
    QCOMPARE(feed(QStringLiteral("announcement=Demo&blocked=false&notifications=default&web_rev=auto")), 200);
}

// Creates the application object before initTestCase() runs, which is why the numeric locale can
// be set there and stays set.
QTEST_MAIN(TstDemoProvider)
#include "tst_demo_provider.moc"
