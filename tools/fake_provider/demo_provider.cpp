/*
 * Runs a pretend streaming provider on three local HTTP servers: one panel and two servers that
 * answer from the same catalogue. start() has to come first, since it creates the catalogue, the
 * media cache, the servers and the panel that the other methods use. A request to the panel server
 * goes to control() or to DemoPanel, one to the other servers goes to serve(), which picks the
 * handler by path. Apart from the control pages, each answer then passes withFault(), which bends
 * it according to the mode that setFault() stored for that target. Video answers are deferred and
 * read their bytes from the media cache when they run.
 */
#include "demo_provider.h"

#include "demo_guide.h"
#include "demo_xtream.h"
#include "ts_loop.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <stdexcept>

#include <zlib.h>

using test_support::FakeHttpServer;
using test_support::FakeRequest;
using test_support::FakeResponse;

namespace demo {

namespace {

// Compresses in one pass: the output buffer is sized for the worst case up front, so there is no
// loop that feeds or drains zlib, and the unused tail is cut off at the end.
QByteArray gzipped(const QByteArray &data)
{
    z_stream zs{};
    // 15 is zlib's largest window; adding 16 asks for a gzip header and trailer instead of the
    // zlib ones. With plain 15 the result would not begin with the gzip magic bytes that players
    // look for.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() depends on the settings chosen in deflateInit2, so it has to be asked after
    // that call.
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(data.size()))) + 64, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH in a single call is enough because all input is in next_in and the buffer holds the
    // bound.
    deflate(&zs, Z_FINISH);
    out.resize(static_cast<qsizetype>(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// How much video a live stream may send ahead of real time, so a player can fill its buffer at
// once. liveResponse() turns it into bytes with the loop's rate.
constexpr std::chrono::milliseconds kLiveHeadStart{2000};
// Where a stalled stream stops. A streamed answer has no body size to halve, so withFault() uses
// this fixed amount.
constexpr qint64 kStallAfterStreamBytes = 32LL * 1024;
constexpr int kMaxArchiveMinutes = 24 * 60; // one programme of a timeshift request, at most
// Upper size of one archive piece before rounding up to whole packets. With 188-byte packets,
// 262144 bytes become 1395 packets, or 262260 bytes.
constexpr qint64 kArchivePiece = 256LL * 1024;
constexpr int kLargeGuideChannels = 500; // the guide of the large catalogue covers the first ones
// Address and login as they stand in the generated large catalogue. largeAnswer() searches for
// exactly these texts, so they must match what the generator writes, or the links in the answers
// stay unreplaced.
const QString kLargeHost = QStringLiteral("http://line.provider-tv.example:8080");
const QString kLargeUser = QStringLiteral("u8Kx2pQa");
const QString kLargePass = QStringLiteral("Zt4mW9cL");

FakeResponse jsonBody(const QByteArray &body)
{
    return FakeResponse::json(body);
}

FakeResponse jsonObject(const QJsonObject &o, int status = 200)
{
    return FakeResponse::json(QJsonDocument(o).toJson(QJsonDocument::Compact), status);
}

// A JSON value in the text form players use: numbers without a fraction as integers.
QString text(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    // JSON numbers arrive as doubles. 12.0 equals its integer cast and gives "12", while 7.5 does
    // not and gives "7.5".
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, missing values, arrays and objects give an empty string, which toInt() in the callers
    // then turns into 0.
    return {};
}

// Throws when the file cannot be opened. Content that is not a JSON array is no error here: it
// gives an empty array.
QJsonArray readArray(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QJsonDocument::fromJson(f.readAll()).array();
}

// Maps a category name to a guide genre by searching for English, Turkish and German word parts.
// The first match wins, so the order counts: "Spor Haberleri" contains both "haber" and "spor" and
// becomes news.
QString guideGenre(const QString &group)
{
    const QString g = group.toLower();
    if (g.contains(QLatin1String("news")) || g.contains(QLatin1String("haber")) || g.contains(QLatin1String("nachr")))
        return QStringLiteral("news");
    if (g.contains(QLatin1String("sport")) || g.contains(QLatin1String("spor")))
        return QStringLiteral("sport");
    if (g.contains(QLatin1String("kids")) || g.contains(QLatin1String("çocuk")) || g.contains(QLatin1String("kinder")))
        return QStringLiteral("kids");
    if (g.contains(QLatin1String("doc")) || g.contains(QLatin1String("belgesel")))
        return QStringLiteral("docs");
    if (g.contains(QLatin1String("music")) || g.contains(QLatin1String("müzik")))
        return QStringLiteral("music");
    return QStringLiteral("general");
}

// The password never reaches the log, neither in a path nor in a query.
QString redactedTarget(const FakeRequest &request, const QString &password)
{
    QStringList segments = request.path.split(QLatin1Char('/'));
    for (QString &s : segments) {
        // The empty check matters because a path starts with "/", so its first segment is empty;
        // an empty password would match it and put stars there. Whole segments are compared: with
        // user and password both "demo", "/live/demo/demo/12.ts" is logged with both masked.
        if (!password.isEmpty() && s == password)
            s = QStringLiteral("***");
    }
    QString out = segments.join(QLatin1Char('/'));
    QStringList query;
    for (const auto &[k, v] : request.query)
        query.append(k + u'=' + (k == QLatin1String("password") ? QStringLiteral("***") : v));
    if (!query.isEmpty())
        out += u'?' + query.join(QLatin1Char('&'));
    return out;
}

} // namespace

// These names are the text form used in the control links, the state answer and the log.
// faultFromName() searches through them, so a name changed here changes what the control page
// accepts.
QString faultName(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return QStringLiteral("none");
    case Fault::Slow:
        return QStringLiteral("slow");
    case Fault::Stall:
        return QStringLiteral("stall");
    case Fault::Error:
        return QStringLiteral("error");
    case Fault::Down:
        return QStringLiteral("down");
    case Fault::Malformed:
        return QStringLiteral("malformed");
    }
    return {};
}

// Reads a mode ignoring case and outer spaces, so " Slow " is Fault::Slow. "up" and "ok" are
// further words for no fault. Unknown or empty text gives nullopt, which control() answers with
// 400.
std::optional<Fault> faultFromName(const QString &name)
{
    // A new fault has to be added to this list too, otherwise it has a name but cannot be chosen
    // by it.
    for (Fault f : {Fault::None, Fault::Slow, Fault::Stall, Fault::Error, Fault::Down, Fault::Malformed}) {
        if (faultName(f) == name.trimmed().toLower())
            return f;
    }
    if (name.trimmed().toLower() == QLatin1String("up") || name.trimmed().toLower() == QLatin1String("ok"))
        return Fault::None;
    return std::nullopt;
}

// Keeps the options and nothing more. Servers, media and panel come into being in start().
DemoProvider::DemoProvider(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{}

DemoProvider::~DemoProvider() = default;

void DemoProvider::log(const QString &line)
{
    emit logLine(line);
}

// Builds the parts in the order they depend on each other: catalogue, media cache, servers, then
// the panel, whose config needs the servers' origins. Throws std::runtime_error when the large
// catalogue cannot be generated or read.
void DemoProvider::start()
{
    // The small catalogue is loaded in large mode as well, because the live loops are made from
    // its channels and the large catalogue's channels share them.
    m_small = Catalogue::small();
    if (m_options.large)
        loadLargeCatalogue();
    else
        m_catalogue = m_small;

    m_media =
        std::make_unique<MediaCache>(QDir(m_options.cacheDir).filePath(QStringLiteral("media")), m_options.media, this);
    // The position in m_small.live is the loop number. stream() and timeshift() look up the same
    // position later, so the list must stay as it is after this point.
    for (int i = 0; i < m_small.live.size(); ++i) {
        const LiveChannel &ch = m_small.live.at(i);
        QString group;
        for (const Category &c : m_small.liveCategories) {
            if (c.id == ch.categoryId)
                group = c.name;
        }
        m_media->addLive(i, ch.name, group, ch.colour);
        // A channel with an archive gets a second loop for its recordings, under the same number.
        // archiveResponse() prefers it to the live one once it is ready.
        if (ch.archive)
            m_media->addLive(i, ch.name, group, ch.colour, true);
    }
    m_media->addMoviesAndEpisodes();
    connect(m_media.get(), &MediaCache::progress, this, [this](const QString &key, bool ok, int remaining) {
        log(QStringLiteral("media: %1 %2 (%3 to go)")
                .arg(key, ok ? QStringLiteral("ready") : QStringLiteral("FAILED"))
                .arg(remaining));
    });

    // The servers have to exist before the panel's config is filled, since origins are read from
    // them.
    m_panelServer = std::make_unique<FakeHttpServer>(nullptr, m_options.address, m_options.panelPort);
    for (int i = 0; i < 2; ++i)
        m_servers.at(i) = std::make_unique<FakeHttpServer>(nullptr, m_options.address, m_options.serverPorts[i]);

    DemoPanel::Config panel;
    panel.origin = panelOrigin();
    panel.servers = {serverOrigin(0), serverOrigin(1)};
    panel.poolCode = m_options.poolCode;
    panel.username = m_options.username;
    panel.password = m_options.password;
    // The panel gets a pointer, not a copy. It points at a member of this object, which therefore
    // has to hold the catalogue for as long as the panel is used.
    panel.catalogue = &m_catalogue;
    panel.speedKbps = m_options.speedKbps;
    panel.log = [this](const QString &line) { log(line); };
    m_panel = std::make_unique<DemoPanel>(panel);

    // Plain HTTP only: a TLS probe of a server (the player tries each server's scheme twin) is
    // refused at once, as by a server without HTTPS.
    m_panelServer->setAccept(FakeHttpServer::Accept::PlainOnly);
    m_panelServer->setRecordRequests(false);
    // Control paths are taken out before the panel sees the request and skip withFault(). A panel
    // set to error or malformed can therefore still be switched back from its own control page.
    m_panelServer->setFallback([this](const FakeRequest &request) {
        if (request.path.startsWith(QLatin1String("/demo/")) || request.path == QLatin1String("/demo") ||
            request.path == QLatin1String("/"))
            return control(request);
        return withFault(m_panel->answer(request), fault(QStringLiteral("panel")));
    });
    for (int i = 0; i < 2; ++i) {
        m_servers.at(i)->setAccept(FakeHttpServer::Accept::PlainOnly);
        m_servers.at(i)->setRecordRequests(false);
        m_servers.at(i)->setFallback([this, i](const FakeRequest &request) {
            // Server i has its name at entry i + 1 of kTargets, so server 0 reads entry 1. The
            // fault is looked up anew for each request, so a switch takes effect with the next one
            // and needs no restart.
            return withFault(serve(i, request), fault(QString::fromLatin1(kTargets.at(i + 1))));
        });
    }
    if (m_options.makeAllMedia)
        m_media->makeAll();
}

// Like the other origin, port and address getters below, this reads from a server object and so
// needs start() to have run.
QString DemoProvider::panelOrigin() const
{
    return m_panelServer->origin();
}

// The index counts from 0, while targets and log lines count from 1: index 0 is "server1".
QString DemoProvider::serverOrigin(int index) const
{
    return m_servers.at(index)->origin();
}

quint16 DemoProvider::panelPort() const
{
    return m_panelServer->port();
}

quint16 DemoProvider::serverPort(int index) const
{
    return m_servers.at(index)->port();
}

// The login is percent-encoded so that a character such as "&" in it cannot end the query value:
// "a&b" becomes "a%26b". Both values go into one arg() call on purpose, because a second call
// would take the "%26" of the first value for a place marker.
QString DemoProvider::m3uUrl(int index) const
{
    return serverOrigin(index) + QStringLiteral("/get.php?username=%1&password=%2&type=m3u_plus&output=ts")
                                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_options.username)),
                                          QString::fromLatin1(QUrl::toPercentEncoding(m_options.password)));
}

// Switches the fault of "panel", "server1", "server2" or "info". Returns false and changes nothing
// for another target, or when something other than a server is to go down.
bool DemoProvider::setFault(const QString &target, Fault f)
{
    // Stays -1 for "panel", "info" and unknown names; the checks below tell these apart.
    const int index = target == QLatin1String("server1") ? 0 : target == QLatin1String("server2") ? 1 : -1;
    if (index < 0 && target != QLatin1String("panel") && target != QLatin1String("info"))
        return false;
    if (index < 0 && f == Fault::Down)
        return false; // only a server can stop listening
    // Read before the insert overwrites it: only a server that was down has to listen again, and
    // the old mode is the only record of that.
    const Fault before = fault(target);
    m_faults.insert(target, f);
    // Down is carried out on the listening server itself, not on answers. Leaving Down calls
    // resume() inside the condition, so it runs just when the earlier mode was Down; a failure is
    // logged and the new mode stays stored.
    if (index >= 0 && f == Fault::Down)
        m_servers.at(index)->die();
    else if (index >= 0 && before == Fault::Down && !m_servers.at(index)->resume())
        log(QStringLiteral("%1 cannot listen again on port %2").arg(target).arg(serverPort(index)));
    log(QStringLiteral("fault: %1 is now %2").arg(target, faultName(f)));
    return true;
}

// A target that was never switched has no entry and counts as Fault::None.
Fault DemoProvider::fault(const QString &target) const
{
    return m_faults.value(target, Fault::None);
}

// Applies a fault to a finished answer. Slow and stall keep its content, error and malformed
// replace it completely. It can be applied twice to one answer, as happens for the info actions.
FakeResponse DemoProvider::withFault(FakeResponse response, Fault f) const
{
    switch (f) {
    case Fault::None:
    // Down needs no change here, since setFault() has already stopped the server.
    case Fault::Down:
        return response;
    case Fault::Slow:
        // Added to a delay the answer may already have, not put in its place. With both "info" and
        // "server1" slow, a film's details wait twice the slow delay.
        response.delay += m_options.slowDelay;
        return response;
    case Fault::Error:
        return FakeResponse::json(R"({"error":"Service Unavailable"})", 503);
    case Fault::Malformed:
        // This is valid JSON of the wrong shape, so it gets through a parser and tests what the
        // player does with the fields it misses.
        return FakeResponse::json(R"(["not", "an", "object"])");
    case Fault::Stall: {
        // A whole body stops halfway, 1000 bytes after 500. A stream stops at the fixed amount.
        auto stall = [](FakeResponse &r) { r.stallAfter = r.stream ? kStallAfterStreamBytes : r.body.size() / 2; };
        // A deferred answer has no body yet, so halving now would give 0. The old function is
        // moved out first and wrapped in a new one, which runs it and sets the stall on the real
        // answer.
        if (response.deferred) {
            auto inner = std::move(response.deferred);
            response.deferred = [inner, stall] {
                FakeResponse r = inner();
                stall(r);
                return r;
            };
        } else {
            stall(response);
        }
        return response;
    }
    }
    return response;
}

// There is one account. Both values must match exactly, upper and lower case included.
bool DemoProvider::authorised(const QString &username, const QString &password) const
{
    return username == m_options.username && password == m_options.password;
}

// Routes a request by its path: fixed names first, then prefixes, then the number of segments.
// Both servers give the same content; the index serves to write the right origin into links and to
// name the server in the log.
FakeResponse DemoProvider::serve(int server, const FakeRequest &request)
{
    const QString &path = request.path;
    if (m_options.verbose && !path.startsWith(QLatin1String("/images/"))) {
        log(QStringLiteral("server%1: %2 %3 from %4")
                .arg(server + 1)
                .arg(QString::fromLatin1(request.method), redactedTarget(request, m_options.password), request.peer));
    }
    const QString user = request.queryValue(QStringLiteral("username"));
    const QString pass = request.queryValue(QStringLiteral("password"));
    if (path == QLatin1String("/player_api.php"))
        return playerApi(server, request);
    if (path == QLatin1String("/get.php") || path.startsWith(QLatin1String("/playlist/"))) {
        // "/playlist/USER/PASS/m3u_plus" splits into four parts, with the login at 1 and 2 and the
        // type at 3. "/get.php" has one part, so its values come from the query.
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const bool byPath = parts.size() == 4;
        const QString u = byPath ? parts.at(1) : user;
        const QString p = byPath ? parts.at(2) : pass;
        const QString type = byPath ? parts.at(3) : request.queryValue(QStringLiteral("type"));
        if (!authorised(u, p))
            return FakeResponse::withStatus(401, "");
        // Only the exact type "m3u" gives the plain list; a missing or unknown type counts as the
        // extended one.
        const bool plus = type != QLatin1String("m3u");
        // The extended large list is the generator's own file with its addresses replaced. The
        // plain one is written from m_catalogue, as in small mode.
        if (m_options.large && plus)
            return FakeResponse::text(largeAnswer(server, QStringLiteral("playlist.m3u")),
                                      "audio/x-mpegurl; charset=utf-8");
        return FakeResponse::text(xtream::m3u(m_catalogue, serverOrigin(server), {u, p}, plus),
                                  "audio/x-mpegurl; charset=utf-8");
    }
    if (path == QLatin1String("/xmltv.php")) {
        if (!authorised(user, pass))
            return FakeResponse::withStatus(401, "");
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        Catalogue guide;
        // The guide is built from a catalogue holding just the channels it should cover, so the
        // large one is cut to its first 500.
        guide.live = m_catalogue.live.mid(0, m_options.large ? kLargeGuideChannels : m_catalogue.live.size());
        // The guide spans 24 hours: 6 before now and 18 after.
        const QByteArray body = xmltv(guide, serverOrigin(server), now - 6LL * 3600, now + 18LL * 3600);
        // "gz=1": the same guide gzipped, under the same name (players must look at the bytes).
        if (request.queryValue(QStringLiteral("gz")) == QLatin1String("1"))
            return FakeResponse::text(gzipped(body), "application/octet-stream");
        return FakeResponse::text(body, "application/xml; charset=utf-8");
    }
    if (path.startsWith(QLatin1String("/images/"))) {
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() < 3)
            return FakeResponse::withStatus(404, "not found");
        // Everything after the kind belongs to the key, since "ext" keys contain slashes:
        // "/images/ext/tmdb/w500/a.jpg" gives "tmdb/w500/a.jpg", and the next line drops the
        // ending.
        QString key = parts.mid(2).join(QLatin1Char('/'));
        key.remove(QRegularExpression(QStringLiteral("\\.(png|jpe?g)$")));
        return image(server, parts.at(1), key);
    }
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "/live/USER/PASS/12.ts" has four parts. The first is cut off, so stream() finds user,
    // password and file at 0, 1 and 2, the same places as in the short form below.
    if (parts.size() == 4 && (parts.at(0) == QLatin1String("live") || parts.at(0) == QLatin1String("movie") ||
                              parts.at(0) == QLatin1String("series")))
        return stream(server, parts.at(0), parts.mid(1), request);
    // The path order is user, password, minutes, start, file, which is also the order of
    // timeshift()'s parameters. The query form below feeds the same method.
    if (parts.size() == 6 && parts.at(0) == QLatin1String("timeshift"))
        return timeshift(parts.at(1), parts.at(2), parts.at(3), parts.at(4), parts.at(5), request);
    if (path == QLatin1String("/streaming/timeshift.php")) {
        return timeshift(user, pass, request.queryValue(QStringLiteral("duration")),
                         request.queryValue(QStringLiteral("start")), request.queryValue(QStringLiteral("stream")),
                         request);
    }
    // This has to stay behind the other routes, because it takes whatever path has three segments;
    // "/images/poster/12.jpg" has three as well and was answered above.
    if (parts.size() == 3) // the short live form: /user/pass/id
        return stream(server, QStringLiteral("live"), parts, request);
    return FakeResponse::withStatus(404, "not found");
}

// Answers the Xtream calls, chosen by "action". A wrong login gets the protocol's JSON refusal and
// not a bare 401 as the playlist does.
FakeResponse DemoProvider::playerApi(int server, const FakeRequest &request)
{
    if (!authorised(request.queryValue(QStringLiteral("username")), request.queryValue(QStringLiteral("password"))))
        return jsonBody(xtream::refusedAnswer());
    const QString origin = serverOrigin(server);
    const QString action = request.queryValue(QStringLiteral("action"));
    const QString category = request.queryValue(QStringLiteral("category_id"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A call without an action is the login itself and returns the account.
    if (action.isEmpty())
        return jsonBody(xtream::accountAnswer({m_options.username, m_options.password}, origin, now));
    // In large mode these names double as file names: "get_series" is answered from
    // "get_series.json" in the generated folder.
    static const QStringList listActions = {
        QStringLiteral("get_live_categories"),   QStringLiteral("get_vod_categories"),
        QStringLiteral("get_series_categories"), QStringLiteral("get_live_streams"),
        QStringLiteral("get_vod_streams"),       QStringLiteral("get_series")};
    if (m_options.large && listActions.contains(action))
        return jsonBody(largeAnswer(server, action + QStringLiteral(".json")));
    if (action == QLatin1String("get_live_categories"))
        return jsonBody(xtream::categories(m_catalogue.liveCategories));
    if (action == QLatin1String("get_vod_categories"))
        return jsonBody(xtream::categories(m_catalogue.vodCategories));
    if (action == QLatin1String("get_series_categories"))
        return jsonBody(xtream::categories(m_catalogue.seriesCategories));
    if (action == QLatin1String("get_live_streams"))
        return jsonBody(xtream::liveStreams(m_catalogue, origin, category));
    if (action == QLatin1String("get_vod_streams"))
        return jsonBody(xtream::vodStreams(m_catalogue, origin, category));
    if (action == QLatin1String("get_series"))
        return jsonBody(xtream::seriesList(m_catalogue, origin, category));
    if (action == QLatin1String("get_vod_info")) {
        // The info fault goes on here and the server's own fault follows in the fallback, so
        // details can fail while the lists still work.
        return withFault(
            jsonBody(xtream::vodInfo(m_catalogue, origin, request.queryValue(QStringLiteral("vod_id")).toInt())),
            fault(QStringLiteral("info")));
    }
    if (action == QLatin1String("get_series_info")) {
        return withFault(
            jsonBody(xtream::seriesInfo(m_catalogue, origin, request.queryValue(QStringLiteral("series_id")).toInt())),
            fault(QStringLiteral("info")));
    }
    if (action == QLatin1String("get_short_epg") || action == QLatin1String("get_simple_data_table")) {
        const LiveChannel *ch = m_catalogue.channel(request.queryValue(QStringLiteral("stream_id")).toInt());
        // An unknown channel, or a missing id that reads as 0, gets an empty guide in the usual
        // shape and no error status.
        if (!ch)
            return jsonBody(R"({"epg_listings":[]})");
        if (action == QLatin1String("get_simple_data_table"))
            return jsonBody(simpleDataTable(*ch, now));
        bool ok = false;
        const int limit = request.queryValue(QStringLiteral("limit")).toInt(&ok);
        // A limit that is missing, not a number, zero or negative becomes 4; "10" stays 10.
        return jsonBody(shortEpg(*ch, now, ok && limit > 0 ? limit : 4));
    }
    // Unknown actions get an empty list.
    return jsonBody("[]");
}

// Serves live, film and episode addresses. Expects parts to hold user, password and file name, in
// that order, so callers must pass at least three.
FakeResponse DemoProvider::stream(int server, const QString &kind, const QStringList &parts, const FakeRequest &request)
{
    Q_UNUSED(server)
    if (!authorised(parts.at(0), parts.at(1)))
        return FakeResponse::withStatus(403, "");
    const QString &file = parts.at(2);
    bool ok = false;
    // The text before the first dot is the id: "12.ts" and "12" both give 12, while "abc.ts" fails
    // the conversion and ends in 404.
    const int id = file.section(QLatin1Char('.'), 0, 0).toInt(&ok);
    if (!ok || id <= 0)
        return FakeResponse::withStatus(404, "not found");
    if (kind == QLatin1String("live")) {
        int loop = -1;
        // The loop is skipped in large mode, whose ids have nothing to do with the small
        // catalogue.
        for (int i = 0; i < m_small.live.size() && !m_options.large; ++i) {
            if (m_small.live.at(i).streamId == id)
                loop = i;
        }
        // Large catalogue channels share the loops that were made: with 10 loops, id 1234 plays
        // loop 4. qMax keeps the modulo from dividing by zero when there are none.
        if (m_options.large)
            loop = id % qMax(1, m_media->liveCount());
        if (loop < 0)
            return FakeResponse::withStatus(404, "not found");
        return liveResponse(loop);
    }
    const QByteArray range = request.header("range");
    if (kind == QLatin1String("movie")) {
        if (!m_options.large && !m_catalogue.movie(id))
            return FakeResponse::withStatus(404, "not found");
        // Films share a few files. With 3 variants, id 301 plays variant 1, and the same id gives
        // the same file each time, which range requests depend on.
        return fileResponse(MediaCache::movieKey(id % MediaCache::kMovieVariants), range);
    }
    if (!m_options.large && !m_catalogue.seriesOfEpisode(id))
        return FakeResponse::withStatus(404, "not found");
    return fileResponse(MediaCache::episodeKey(id % MediaCache::kEpisodeVariants), range);
}

// Endless live stream from a channel's loop, sent at the loop's own rate. The source function
// never returns nullopt, so the stream has no end of its own.
FakeResponse DemoProvider::liveResponse(int loop)
{
    const QString key = MediaCache::liveKey(loop);
    FakeResponse r;
    // Deferred because the loop may still have to be made; its bytes are read when this runs, not
    // when the request arrives.
    r.deferred = [this, key]() -> FakeResponse {
        struct Feed
        {
            TsLoop loop;
            QElapsedTimer clock;
            qint64 sent = 0;
        };
        // Each answer has its own position and clock, so viewers do not disturb each other. The
        // shared pointer keeps them alive between calls of the source function.
        auto feed = std::make_shared<Feed>(Feed{TsLoop(m_media->data(key), MediaCache::kLoopLength), {}, 0});
        if (!feed->loop.isValid())
            return FakeResponse::withStatus(503, "stream unavailable");
        // Started here and not at the request, so time spent waiting for the media does not count
        // as time to catch up on.
        feed->clock.start();
        const qint64 rate = feed->loop.bytesPerSecond();
        // At 500000 bytes per second, 2000 ms make 1000000 bytes.
        const qint64 headStart = rate * kLiveHeadStart.count() / 1000;
        return FakeResponse::streamed(
            [feed, rate, headStart]() -> std::optional<QByteArray> {
                // What should have been sent by now, less what was sent. At that rate, one second
                // in and with 1000000 bytes sent, 1000000 + 500000 - 1000000 leaves 500000 bytes
                // due.
                qint64 due = headStart + feed->clock.elapsed() * rate / 1000 - feed->sent;
                // A reader that fell far behind (paused) resumes in real time, not with a burst.
                if (due > 2 * headStart) {
                    // The excess is booked as sent without being taken from the loop, so the
                    // picture goes on where it stopped. With 5000000 due and a head start of
                    // 1000000, 3000000 are written off and 2000000 remain.
                    feed->sent += due - 2 * headStart;
                    due = 2 * headStart;
                }
                // An empty array means nothing to send yet, whereas nullopt would end the stream.
                if (due < TsLoop::kPacketSize)
                    return QByteArray();
                QByteArray piece = feed->loop.next(due);
                // Counts the bytes really returned, since a piece need not be exactly as long as
                // what was due.
                feed->sent += piece.size();
                return piece;
            },
            std::chrono::milliseconds(100), "video/mp2t");
    };
    // When there is a gate, the deferred part above waits for it, so that it finds the media in
    // place.
    if (auto gate = m_media->request(key))
        r.until(gate);
    return r;
}

// A catch-up request: `minutes` of a channel's past from `start` ("YYYY-MM-DD:HH-MM", the server's
// wall clock). There is no recorded past, so the programme is made from the channel's loop: it
// opens at one of the loop's key frames chosen by the asked minute (a programme at another minute
// opens on another picture, as the loop's clock shows), and it is a file of the programme's
// length: its size is what `minutes` take at the loop's rate, and byte ranges are answered.
FakeResponse DemoProvider::timeshift(const QString &username, const QString &password, const QString &minutes,
                                     const QString &start, const QString &file, const FakeRequest &request)
{
    if (!authorised(username, password))
        return FakeResponse::withStatus(403, "");
    bool ok = false;
    const int id = file.section(QLatin1Char('.'), 0, 0).toInt(&ok);
    if (!ok || id <= 0)
        return FakeResponse::withStatus(404, "not found");
    const int length = minutes.toInt(&ok);
    // Accepts 1 to 1440 minutes. The bound also limits the file size that archiveResponse() works
    // out.
    if (!ok || length <= 0 || length > kMaxArchiveMinutes)
        return FakeResponse::withStatus(400, "bad duration");
    const QDateTime at = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd:HH-mm"));
    if (!at.isValid())
        return FakeResponse::withStatus(400, "bad start");
    int loop = -1;
    if (m_options.large) {
        loop = id % qMax(1, m_media->liveCount());
    } else {
        for (int i = 0; i < m_small.live.size(); ++i) {
            // In small mode a channel must have an archive as well as the right id; otherwise the
            // loop stays -1 and the answer is 404.
            if (m_small.live.at(i).streamId == id && m_small.live.at(i).archive)
                loop = i;
        }
    }
    if (loop < 0)
        return FakeResponse::withStatus(404, "no archive");
    const QTime wall = at.time();
    // The start is passed on as the minute of the day: 20:15 becomes 1215. The date has to be
    // valid but does not influence the picture.
    return archiveResponse(loop, wall.hour() * 60 + wall.minute(), length, request.header("range"));
}

// Presents an endless loop as a file of fixed size. Size and starting picture follow from the
// arguments and the loop, so separate range requests of a player fit together as parts of one
// file.
FakeResponse DemoProvider::archiveResponse(int loop, int startMinute, int minutes, const QByteArray &range)
{
    // The recording's own picture once it is made; until then (and for the large catalogue's
    // channels) the live loop.
    const QString archived = MediaCache::archiveKey(loop);
    // Chosen once and captured, so the request for the media below and the reading inside the
    // deferred part use the same key.
    const QString key = m_media->isReady(archived) ? archived : MediaCache::liveKey(loop);
    FakeResponse r;
    r.deferred = [this, key, startMinute, minutes, range]() -> FakeResponse {
        struct Feed
        {
            TsLoop loop;
            qint64 skip = 0; // bytes of the first packet before the asked range
            // Bytes still owed to the client; the stream ends when it reaches 0.
            qint64 left = 0;
        };
        auto feed = std::make_shared<Feed>(Feed{TsLoop(m_media->data(key), MediaCache::kLoopLength), 0, 0});
        if (!feed->loop.isValid())
            return FakeResponse::withStatus(503, "stream unavailable");
        const QList<qsizetype> entries = feed->loop.entryPoints();
        // Picks the key frame to open with: with 7 entry points, minute 1215 takes number 4. The
        // modulo needs a loop with at least one entry point.
        const qsizetype entry = entries.at(startMinute % entries.size());
        // Rounded down to whole packets. 60 minutes at 500000 bytes per second are 1800000000
        // bytes, which 188-byte packets cut to 1799999984.
        const qint64 size =
            qint64(minutes) * 60 * feed->loop.bytesPerSecond() / TsLoop::kPacketSize * TsLoop::kPacketSize;
        // Understands one range with a start, as "bytes=100-" or "bytes=100-199". Other forms,
        // such as "bytes=-500" or several ranges, do not match and get the whole file.
        static const QRegularExpression bytes(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
        const auto match = bytes.match(QString::fromLatin1(range.trimmed()));
        qint64 first = 0;
        qint64 last = size - 1;
        if (match.hasMatch()) {
            first = match.captured(1).toLongLong();
            // An end beyond the file is cut to its last byte; an open end keeps the last byte set
            // above.
            if (!match.captured(2).isEmpty())
                last = qMin(last, match.captured(2).toLongLong());
            // A start behind the end of the file, or a reversed range, is refused with 416, and
            // Content-Range tells the client the real size.
            if (first >= size || first > last) {
                return FakeResponse::withStatus(416, "")
                    .header("Content-Range", "bytes */" + QByteArray::number(size))
                    .header("Accept-Ranges", "bytes");
            }
        }
        // Byte 0 of the file lies at the chosen entry, so a range begins at the entry plus its
        // offset. Leaving out the entry would give ranges of another picture than the file's
        // beginning.
        feed->loop.seek(entry + first);
        // The loop is read in whole packets, so the part of the first packet before the range has
        // to be dropped: for 188-byte packets and first = 1000 that is 60 bytes.
        feed->skip = first % TsLoop::kPacketSize;
        // Both ends of a range are included, hence the 1.
        feed->left = last - first + 1;
        FakeResponse answer = FakeResponse::streamed(
            [feed]() -> std::optional<QByteArray> {
                if (feed->left <= 0)
                    return std::nullopt;
                // Asks for enough whole packets to cover the skipped bytes as well. With 100 bytes
                // left and 60 to skip, 160 rounds up to 188; removing 60 leaves 128, and the
                // truncate below cuts that to 100.
                QByteArray piece =
                    feed->loop.next((qMin(kArchivePiece, feed->left + feed->skip) + TsLoop::kPacketSize - 1) /
                                    TsLoop::kPacketSize * TsLoop::kPacketSize);
                piece.remove(0, feed->skip);
                // Only the first piece starts inside a packet.
                feed->skip = 0;
                piece.truncate(qsizetype(qMin<qint64>(piece.size(), feed->left)));
                feed->left -= piece.size();
                return piece;
            },
            std::chrono::milliseconds(5), "video/mp2t");
        // The stream announces its exact length, the same number as feed->left, so a player can
        // treat it as a file and seek in it.
        answer.header("Accept-Ranges", "bytes").header("Content-Length", QByteArray::number(last - first + 1));
        if (match.hasMatch()) {
            // 206 is for a range that was understood. Without one the full file goes out under the
            // stream's normal status.
            answer.status = 206;
            answer.header("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' +
                                               QByteArray::number(size));
        }
        return answer;
    };
    if (auto gate = m_media->request(key))
        r.until(gate);
    return r;
}

// Serves a film or episode file. The range is cut from the full data by FakeResponse::ranged(),
// once the media is there; no data by then means 503.
FakeResponse DemoProvider::fileResponse(const QString &key, const QByteArray &range)
{
    FakeResponse r;
    r.deferred = [this, key, range]() -> FakeResponse {
        const QByteArray data = m_media->data(key);
        if (data.isEmpty())
            return FakeResponse::withStatus(503, "file unavailable");
        return FakeResponse::ranged(data, range, "video/mp4");
    };
    if (auto gate = m_media->request(key))
        r.until(gate);
    return r;
}

// Draws a picture for the asked kind, with the item's name on it. An id that is not in the
// catalogue still gets a picture, titled with its key; only an unknown kind is a 404.
FakeResponse DemoProvider::image(int server, const QString &kind, const QString &key)
{
    Q_UNUSED(server)
    using Kind = DemoImages::Kind;
    // Is 0 for keys that are not plain numbers. The backdrop and "ext" branches read the key
    // itself instead.
    const int id = key.toInt();
    QString title = key;
    // The poster shape also serves the kinds "cover" and "ext", whose branches leave it unchanged.
    Kind k = Kind::Poster;
    if (kind == QLatin1String("logo")) {
        k = Kind::Logo;
        if (const LiveChannel *ch = m_catalogue.channel(id))
            title = ch->name;
    } else if (kind == QLatin1String("poster")) {
        if (const Movie *m = m_catalogue.movie(id))
            title = m->name;
    } else if (kind == QLatin1String("cover")) {
        if (const Series *s = m_catalogue.seriesById(id))
            title = s->name;
    } else if (kind == QLatin1String("backdrop")) {
        k = Kind::Backdrop;
        // Backdrop keys carry a letter before the id because films and series may use the same
        // number: "m12" is film 12, and another first letter means the series with the number
        // after it.
        if (key.startsWith(u'm')) {
            if (const Movie *m = m_catalogue.movie(key.mid(1).toInt()))
                title = m->name;
        } else if (const Series *s = m_catalogue.seriesById(key.mid(1).toInt())) {
            title = s->name;
        }
    } else if (kind == QLatin1String("still")) {
        k = Kind::Still;
        // Stands in as the title until the episode is found in its series.
        title = QStringLiteral("Bölüm %1").arg(key);
        if (const Series *s = m_catalogue.seriesOfEpisode(id)) {
            for (const Episode &e : s->episodes) {
                if (e.id == id)
                    title = e.title;
            }
        }
    } else if (kind == QLatin1String("ext")) {
        // The last part of the key serves as title: "tmdb/w500/abc" is drawn as "abc".
        title = key.section(QLatin1Char('/'), -1);
    } else {
        return FakeResponse::withStatus(404, "not found");
    }
    // Kind and key are passed together, which tells a poster and a cover with the same number
    // apart. Players may keep the picture for one day.
    return FakeResponse::text(m_images.png(k, title, kind + key), "image/png").header("Cache-Control", "max-age=86400");
}

// Snapshot for the control side. Successful control calls return it too, so the caller sees the
// effect of a switch at once.
QJsonObject DemoProvider::state() const
{
    QJsonObject faults;
    for (const char *t : kTargets)
        faults.insert(QString::fromLatin1(t), faultName(fault(QString::fromLatin1(t))));
    return {{QStringLiteral("panel"), panelOrigin()},
            {QStringLiteral("servers"), QJsonArray{serverOrigin(0), serverOrigin(1)}},
            {QStringLiteral("pool_code"), m_options.poolCode},
            {QStringLiteral("catalogue"), m_options.large ? QStringLiteral("large") : QStringLiteral("small")},
            {QStringLiteral("live"), m_catalogue.live.size()},
            {QStringLiteral("movies"), m_catalogue.movies.size()},
            {QStringLiteral("series"), m_catalogue.series.size()},
            {QStringLiteral("media_pending"), m_media ? m_media->pending() : 0},
            {QStringLiteral("faults"), faults},
            {QStringLiteral("announcement"), m_panel->announcement()},
            {QStringLiteral("blocked"), m_panel->blocked()},
            {QStringLiteral("feed"), m_panel->feedState()},
            {QStringLiteral("devices"), m_panel->devices()}};
}

// Answers the control paths on the panel server. Each switch is a plain GET-style address with
// query values, so it works as a link on the help page; unknown "/demo/" paths end at that page.
FakeResponse DemoProvider::control(const FakeRequest &request)
{
    const QString &path = request.path;
    if (path == QLatin1String("/demo/state"))
        return jsonObject(state());
    if (path == QLatin1String("/demo/fault")) {
        const QString target = request.queryValue(QStringLiteral("target"));
        const std::optional<Fault> f = faultFromName(request.queryValue(QStringLiteral("mode")));
        // The mode is checked first, since *f may only be read when a fault was recognised.
        if (!f || !setFault(target, *f)) {
            return jsonObject({{QStringLiteral("error"),
                                QStringLiteral("target: panel|server1|server2|info, mode: "
                                               "none|slow|stall|error|down|malformed (only servers can be down)")}},
                              400);
        }
        return jsonObject(state());
    }
    if (path == QLatin1String("/demo/announce")) {
        m_panel->setAnnouncement(request.queryValue(QStringLiteral("text")));
        return jsonObject(state());
    }
    if (path == QLatin1String("/demo/feed")) {
        // What the next heartbeat answers carry; see DemoPanel::setFeed.
        QHash<QString, QString> switches;
        // Only keys present in the query are passed on, so setFeed() can tell a missing switch
        // from an empty one. A new switch must be listed here to reach it.
        for (const QString &key : {QStringLiteral("announcement"), QStringLiteral("blocked"),
                                   QStringLiteral("notifications"), QStringLiteral("add"), QStringLiteral("image"),
                                   QStringLiteral("link"), QStringLiteral("web_rev"), QStringLiteral("ads")}) {
            if (request.hasQuery(key))
                switches.insert(key, request.queryValue(key));
        }
        const QString error = m_panel->setFeed(switches);
        if (!error.isEmpty())
            return jsonObject({{QStringLiteral("error"), error}}, 400);
        return jsonObject(state());
    }
    if (path == QLatin1String("/demo/block")) {
        // Only "1" blocks; another value, or none, lifts the block.
        m_panel->setBlocked(request.queryValue(QStringLiteral("on")) == QLatin1String("1"));
        return jsonObject(state());
    }
    if (path == QLatin1String("/demo/pair")) {
        // A code names one device (as on its pairing screen); without one every known device.
        const QString code = request.queryValue(QStringLiteral("code"));
        const QString device = code.isEmpty() ? QString() : m_panel->deviceIdFor(code);
        // An unknown code has to stop here: the empty device id would otherwise mean every known
        // device to addWebPlaylist().
        if (!code.isEmpty() && device.isEmpty())
            return jsonObject({{QStringLiteral("error"), QStringLiteral("no device with this code")}}, 404);
        const QString list = request.queryValue(QStringLiteral("list"));
        // One request does one thing: "list" comes before "remove", and "remove" before adding by
        // "kind". "missing" hides the list, and another non-empty value brings it back.
        if (!list.isEmpty()) {
            m_panel->setWebListMissing(list == QLatin1String("missing"));
            return jsonObject(state());
        }
        const QString remove = request.queryValue(QStringLiteral("remove"));
        if (!remove.isEmpty()) {
            if (!m_panel->removeWebPlaylist(remove.toInt()))
                return jsonObject({{QStringLiteral("error"), QStringLiteral("no web playlist with this id")}}, 404);
            return jsonObject(state());
        }
        if (!m_panel->addWebPlaylist(device, request.queryValue(QStringLiteral("kind"))))
            return jsonObject(
                {{QStringLiteral("error"), QStringLiteral("kind: xtream|m3u|pool|xtream_link|noid|badlink")}}, 400);
        return jsonObject(state());
    }
    // The help page.
    const QString s1 = serverOrigin(0);
    const QString p = panelOrigin();
    // The six values go in with one arg() call, so a "%" in the login or in the encoded M3U
    // address is not taken for a place marker. The option texts are escaped because they land in
    // HTML.
    QString page = QStringLiteral("<!doctype html><meta charset=utf-8><title>Zenvio demo provider</title>"
                                  "<body style=\"font-family:sans-serif;max-width:44em;margin:2em auto\">"
                                  "<h1>Zenvio demo provider</h1>"
                                  "<p>Xtream: server <code>%1</code>, user <code>%2</code>, password <code>%3</code>; "
                                  "provider code <code>%4</code>.</p><p>M3U: <code>%5</code></p>"
                                  "<p>Pairing page: <a href=\"%6/zenviopanel/tv\">%6/zenviopanel/tv</a> · "
                                  "<a href=\"/demo/state\">state</a></p><h2>Faults</h2><ul>")
                       .arg(s1, m_options.username.toHtmlEscaped(), m_options.password.toHtmlEscaped(),
                            m_options.poolCode.toHtmlEscaped(), m3uUrl(0).toHtmlEscaped(), p);
    for (const char *target : kTargets) {
        page += QStringLiteral("<li>%1:").arg(QString::fromLatin1(target));
        for (Fault f : {Fault::None, Fault::Slow, Fault::Stall, Fault::Error, Fault::Down, Fault::Malformed}) {
            // No link for down on these two, as setFault() refuses it.
            if (f == Fault::Down &&
                (QLatin1String(target) == QLatin1String("panel") || QLatin1String(target) == QLatin1String("info")))
                continue;
            page += QStringLiteral(" <a href=\"/demo/fault?target=%1&mode=%2\">%2</a>")
                        .arg(QString::fromLatin1(target), faultName(f));
        }
        page += QStringLiteral("</li>");
    }
    page += QStringLiteral("</ul><h2>Heartbeat feed</h2><ul>");
    // Each value becomes a link that sets its key. Values go into the address as they are, so they
    // should need no encoding.
    const QList<QPair<QString, QStringList>> feed{
        {QStringLiteral("announcement"), {QStringLiteral("Duyuru"), QStringLiteral("null"), QStringLiteral("missing")}},
        {QStringLiteral("blocked"), {QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("missing")}},
        {QStringLiteral("notifications"),
         {QStringLiteral("default"), QStringLiteral("none"), QStringLiteral("duplicates"),
          QStringLiteral("malformed")}},
        {QStringLiteral("web_rev"),
         {QStringLiteral("auto"), QStringLiteral("7"), QStringLiteral("0"), QStringLiteral("null"),
          QStringLiteral("missing")}},
        {QStringLiteral("ads"), DemoAds::sets()}};
    for (const auto &[key, values] : feed) {
        page += QStringLiteral("<li>%1:").arg(key);
        for (const QString &v : values)
            page += QStringLiteral(" <a href=\"/demo/feed?%1=%2\">%2</a>").arg(key, v);
        page += QStringLiteral("</li>");
    }
    page += QStringLiteral("<li>add: <a href=\"/demo/feed?add=popup&image=1&link=button\">popup with image and link</a>"
                           " · <a href=\"/demo/feed?add=popup&image=1&link=image\">popup, image is the link</a>"
                           " · <a href=\"/demo/feed?add=popup\">plain popup</a>"
                           " · <a href=\"/demo/feed?add=banner&link=button\">banner with link</a>"
                           " · <a href=\"/demo/feed?add=banner\">banner</a></li>");
    page += QStringLiteral("</ul></body>");
    return FakeResponse::text(page.toUtf8(), "text/html; charset=utf-8");
}

// Fills m_catalogue from the generator's JSON files, running the generator first if its folder is
// not complete. Sets m_largeDir, from which largeAnswer() later reads the raw files. Failures end
// in std::runtime_error.
void DemoProvider::loadLargeCatalogue()
{
    m_largeDir = QDir(m_options.cacheDir).filePath(QStringLiteral("catalogue-large"));
    // Written after the generator has succeeded, so a run that broke off is repeated at the next
    // start and its half-filled folder is not used. Deleting the mark forces a new catalogue.
    const QString stamp = QDir(m_largeDir).filePath(QStringLiteral(".complete"));
    if (!QFile::exists(stamp)) {
        if (!QFile::exists(m_options.catalogueScript))
            throw std::runtime_error("the catalogue generator is missing: " + m_options.catalogueScript.toStdString() +
                                     " (pass --catalogue-script)");
        log(QStringLiteral("generating the large catalogue once (gen_catalogue.py --size large) …"));
        QProcess python;
        python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        python.start(QStringLiteral("python3"), {m_options.catalogueScript, QStringLiteral("--size"),
                                                 QStringLiteral("large"), QStringLiteral("--out"), m_largeDir});
        // Blocks for up to 15 minutes. False covers both a timeout and a python3 that could not be
        // started; the other two checks catch a crash and an error code.
        if (!python.waitForFinished(15 * 60 * 1000) || python.exitStatus() != QProcess::NormalExit ||
            python.exitCode() != 0)
            throw std::runtime_error("gen_catalogue.py failed");
        // The file stays empty, as only its existence counts.
        QFile done(stamp);
        if (!done.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write " + stamp.toStdString());
    }
    const QDir dir(m_largeDir);
    auto categoriesOf = [&](const QString &file) {
        QList<Category> out;
        for (const auto &v : readArray(dir.filePath(file))) {
            const QJsonObject o = v.toObject();
            // text() lets an id be a JSON number or a string, so 5 and "5" name the same category
            // here and in the streams below.
            out.append(
                {text(o.value(QStringLiteral("category_id"))), text(o.value(QStringLiteral("category_name"))), false});
        }
        return out;
    };
    m_catalogue.liveCategories = categoriesOf(QStringLiteral("get_live_categories.json"));
    m_catalogue.vodCategories = categoriesOf(QStringLiteral("get_vod_categories.json"));
    m_catalogue.seriesCategories = categoriesOf(QStringLiteral("get_series_categories.json"));
    // Streams carry just the category id, while guideGenre() needs the name, so this table has to
    // be filled before the channels are read.
    QHash<QString, QString> liveGroups;
    for (const Category &c : m_catalogue.liveCategories)
        liveGroups.insert(c.id, c.name);
    for (const auto &v : readArray(dir.filePath(QStringLiteral("get_live_streams.json")))) {
        const QJsonObject o = v.toObject();
        LiveChannel ch;
        ch.streamId = text(o.value(QStringLiteral("stream_id"))).toInt();
        ch.number = text(o.value(QStringLiteral("num"))).toInt();
        ch.name = text(o.value(QStringLiteral("name")));
        ch.categoryId = text(o.value(QStringLiteral("category_id")));
        ch.epgId = text(o.value(QStringLiteral("epg_channel_id")));
        // Both 1 and "1" switch the archive on; a missing value leaves it off.
        ch.archive = text(o.value(QStringLiteral("tv_archive"))) == QLatin1String("1");
        ch.archiveDays = text(o.value(QStringLiteral("tv_archive_duration"))).toInt();
        ch.genre = guideGenre(liveGroups.value(ch.categoryId));
        m_catalogue.live.append(ch);
    }
    for (const auto &v : readArray(dir.filePath(QStringLiteral("get_vod_streams.json")))) {
        const QJsonObject o = v.toObject();
        Movie m;
        m.streamId = text(o.value(QStringLiteral("stream_id"))).toInt();
        m.name = text(o.value(QStringLiteral("name")));
        m.originalName = o.contains(QStringLiteral("title")) ? text(o.value(QStringLiteral("title"))) : m.name;
        m.categoryId = text(o.value(QStringLiteral("category_id")));
        m.rating = text(o.value(QStringLiteral("rating"))).toDouble();
        m.year = text(o.value(QStringLiteral("year"))).toInt();
        m.added = text(o.value(QStringLiteral("added"))).toLongLong();
        m.extension = text(o.value(QStringLiteral("container_extension")));
        // The length is not taken from the list but made from the id, between 90 and 129 minutes:
        // id 1234 gives 90 + 34 = 124.
        m.durationMinutes = 90 + m.streamId % 40;
        m_catalogue.movies.append(m);
    }
    for (const auto &v : readArray(dir.filePath(QStringLiteral("get_series.json")))) {
        const QJsonObject o = v.toObject();
        Series s;
        s.seriesId = text(o.value(QStringLiteral("series_id"))).toInt();
        s.name = text(o.value(QStringLiteral("name")));
        s.categoryId = text(o.value(QStringLiteral("category_id")));
        s.plot = text(o.value(QStringLiteral("plot")));
        s.cast = text(o.value(QStringLiteral("cast"))).split(QStringLiteral(", "), Qt::SkipEmptyParts);
        s.director = text(o.value(QStringLiteral("director")));
        s.genre = text(o.value(QStringLiteral("genre")));
        s.releaseDate = text(o.value(QStringLiteral("releaseDate")));
        // The year is the first four characters of the date; an empty date gives 0.
        s.year = s.releaseDate.left(4).toInt();
        s.rating = text(o.value(QStringLiteral("rating"))).toDouble();
        s.lastModified = text(o.value(QStringLiteral("last_modified"))).toLongLong();
        // Collects cast and director as people, each name once however many series it appears in.
        // They all get the same birthplace and birthday. Films add nobody, since no cast is read
        // for them.
        for (const QString &name : s.cast + QStringList{s.director}) {
            if (!name.isEmpty() && !m_catalogue.people.contains(name))
                m_catalogue.people.insert(name, Person{name, QStringLiteral("İstanbul"), QStringLiteral("1980-01-01")});
        }
        m_catalogue.series.append(s);
    }
    log(QStringLiteral("large catalogue: %1 live, %2 movies, %3 series")
            .arg(m_catalogue.live.size())
            .arg(m_catalogue.movies.size())
            .arg(m_catalogue.series.size()));
}

// Returns a generated file with its addresses and login turned into this server's. The finished
// text is kept per server and file, because the two servers write different origins into it.
QByteArray DemoProvider::largeAnswer(int server, const QString &name)
{
    const QString cacheKey = QString::number(server) + u'|' + name;
    if (const auto it = m_largeAnswers.constFind(cacheKey); it != m_largeAnswers.constEnd())
        return *it;
    QFile f(QDir(m_largeDir).filePath(name));
    // A file that cannot be read gives an empty list in the right format. This is not cached, so
    // the next request tries again.
    if (!f.open(QIODevice::ReadOnly))
        return name.endsWith(QLatin1String(".json")) ? QByteArray("[]") : QByteArray("#EXTM3U\n");
    QByteArray body = f.readAll();
    // The generator's addresses point at an imaginary provider; ours replace them. JSON answers
    // escape "/" as "\/" (PHP style), the M3U does not.
    const QString origin = serverOrigin(server);
    // The pairs are applied one after another to the whole text. Picture hosts become
    // "/images/ext/" addresses, which image() answers with drawn pictures. Host and login are
    // replaced together and also each alone, and the last pair covers logins written as query
    // values.
    const QList<std::pair<QString, QString>> hosts = {
        {QStringLiteral("http://picons.provider-tv.example/"), origin + QStringLiteral("/images/ext/picons/")},
        {QStringLiteral("http://img.provider-tv.example/"), origin + QStringLiteral("/images/ext/img/")},
        {QStringLiteral("https://image.tmdb.org/t/p/"), origin + QStringLiteral("/images/ext/tmdb/")},
        {kLargeHost + u'/' + kLargeUser + u'/' + kLargePass + u'/',
         origin + u'/' + m_options.username + u'/' + m_options.password + u'/'},
        {kLargeHost, origin},
        {u'/' + kLargeUser + u'/' + kLargePass + u'/', u'/' + m_options.username + u'/' + m_options.password + u'/'},
        {QStringLiteral("username=") + kLargeUser + QStringLiteral("&password=") + kLargePass,
         QStringLiteral("username=") + m_options.username + QStringLiteral("&password=") + m_options.password}};
    for (const auto &[from, to] : hosts) {
        body.replace(from.toUtf8(), to.toUtf8());
        QString escapedFrom = from;
        QString escapedTo = to;
        body.replace(escapedFrom.replace(u'/', QStringLiteral("\\/")).toUtf8(),
                     escapedTo.replace(u'/', QStringLiteral("\\/")).toUtf8());
    }
    m_largeAnswers.insert(cacheKey, body);
    return body;
}

} // namespace demo
