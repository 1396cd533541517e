/*
 * Each request takes one path: uri() builds the address, attempt() sends it, get() adds a single
 * retry after a pool failover, and the public methods check the status and turn the body into
 * records or an object. The catalogue methods share fetchAndParse(), which downloads a list beside
 * its category names and maps both on a worker. The constructor fills one context that is
 * read-only afterwards; the static helpers receive it directly, so they need no live service
 * object. The server address is looked up anew for each request, which is what makes the retry
 * reach another server.
 */
#include "services/xtream_service.h"

#include "services/panel_service.h"
#include "utils/json_text.h"
#include "utils/log.h"
#include "utils/redact.h"
#include "utils/user_error.h"
#include "utils/worker.h"

#include <QJsonDocument>

#include <exception>

namespace {

const QString kApiPath = QStringLiteral("/player_api.php");
const QString kBadLogin = QStringLiteral("Kullanıcı adı veya şifre hatalı");

// An empty body counts as a parse error too. The root may still be an array, so callers that need
// an object test for it themselves.
QJsonDocument decodeJson(const QByteArray &utf8)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError)
        throw UserError(xtream::invalidJsonMessage());
    return doc;
}

} // namespace

XtreamService::XtreamService(Playlist playlist, XtreamPools *pools, QNetworkAccessManager *network)
{
    auto ctx = std::make_shared<Context>();
    ctx->playlist = std::move(playlist);
    ctx->pools = pools ? pools : &PanelService::instance();
    // Only a QObject can be watched for destruction. Pools of another kind give null here and stay
    // unwatched, so livePools() keeps returning them and they must outlive every request.
    ctx->poolsObject = dynamic_cast<QObject *>(ctx->pools);
    ctx->poolsWatched = ctx->poolsObject != nullptr;
    ctx->network = network;
    // A null QPointer cannot tell "never given" from "given and since destroyed", so the first is
    // recorded apart; attempt() needs the difference.
    ctx->networkGiven = network != nullptr;
    // The panel client tests other servers of the pool with this account when one fails.
    if (ctx->pools->poolCodeOf(ctx->playlist.id))
        ctx->pools->useCredentials(ctx->playlist.id, ctx->playlist.xtreamUsername.value_or(QString()),
                                   ctx->playlist.xtreamPassword.value_or(QString()));
    // From here the context is reached through a pointer to const, so concurrent requests can read
    // it without one changing it under another.
    m_ctx = std::move(ctx);
}

// The pool's current server wins over the playlist's own host. Call it when the address is needed
// rather than keeping the result, since a failover may change the answer. With neither, the base
// is empty.
QString XtreamService::base(const Context &ctx)
{
    if (XtreamPools *pools = ctx.livePools()) {
        if (auto server = pools->serverFor(ctx.playlist.id))
            return *server;
    }
    return ctx.playlist.xtreamHost.value_or(QString());
}

xtream::Account XtreamService::account(const Context &ctx)
{
    return {base(ctx), ctx.playlist.xtreamUsername.value_or(QString()),
            ctx.playlist.xtreamPassword.value_or(QString())};
}

QUrl XtreamService::uri(const Context &ctx, const QString &action, const QueryItems &params)
{
    QueryItems items{{QStringLiteral("username"), ctx.playlist.xtreamUsername.value_or(QString())},
                     {QStringLiteral("password"), ctx.playlist.xtreamPassword.value_or(QString())}};
    // The account request has no action: getUserInfo() passes an empty one and the parameter is
    // left out altogether. Movie 7 instead gives username, password, action=get_vod_info,
    // vod_id=7, in that order.
    if (!action.isEmpty())
        items.append({QStringLiteral("action"), action});
    items.append(params);
    return withQuery(QUrl(base(ctx) + kApiPath), items);
}

QCoro::Task<PatientResponse> XtreamService::attempt(ContextPtr ctx, QString action, QueryItems params)
{
    // Passing the cleared pointer on would look the same as having no manager at all, so the
    // request ends here.
    if (ctx->networkGiven && !ctx->network)
        throw NetworkError(QNetworkReply::OperationCanceledError, QStringLiteral("network manager gone"));
    auto download = fetchPatient(uri(*ctx, action, params), ctx->network);
    PatientResponse response = co_await std::move(download);
    // Throwing makes a server error count as a failed attempt in get(): a 503 can lead to a
    // failover, while a 404 is returned as a response and is left to the caller's status check.
    if (response.status >= 500)
        throw UserError(QStringLiteral("HTTP ") + QString::number(response.status));
    co_return response;
}

QCoro::Task<PatientResponse> XtreamService::get(ContextPtr ctx, QString action, QueryItems params)
{
    // The error is kept because C++ forbids co_await inside a catch handler; the failover has to
    // be awaited after the block.
    std::exception_ptr first;
    try {
        auto once = attempt(ctx, action, params);
        co_return co_await std::move(once);
    } catch (...) {
        first = std::current_exception();
    }
    const QString id = ctx->playlist.id;
    // Asked only after the first attempt has ended, as the pools may have been destroyed while it
    // was running.
    XtreamPools *pools = ctx->livePools();
    if (!pools || !pools->poolCodeOf(id))
        std::rethrow_exception(first);
    // A pool-bound playlist gets one more try on the server the panel client picks; the
    // address is built again, so it points at the newly active server.
    auto choosing = pools->failover(id);
    const std::optional<QString> server = co_await std::move(choosing);
    // Without a replacement server the caller sees the original error. The server's text is not
    // used below: attempt() gets the address through base().
    if (!server)
        std::rethrow_exception(first);
    qCInfo(lcNet) << "Xtream request retried after pool failover";
    // An error from this second attempt goes straight to the caller; there is no third.
    auto again = attempt(ctx, action, params);
    co_return co_await std::move(again);
}

void XtreamService::checkStatus(const PatientResponse &response)
{
    if (response.status != 200)
        throw UserError(QStringLiteral("API hatası: ") + QString::number(response.status));
}

QCoro::Task<QJsonObject> XtreamService::getUserInfo()
{
    auto request = get(m_ctx, QString());
    const PatientResponse response = co_await std::move(request);
    checkStatus(response);
    const QJsonDocument doc = decodeJson(response.utf8());
    const QJsonValue userInfo = doc.object().value(QLatin1String("user_info"));
    // The flag is compared as text, so both the number 1 and the string "1" pass, while true
    // becomes "true" and is refused. A missing flag gives empty text and is refused as well.
    if (!doc.isObject() || !userInfo.isObject() ||
        jsontext::of(userInfo.toObject().value(QLatin1String("auth"))) != QLatin1String("1"))
        throw UserError(kBadLogin);
    co_return doc.object();
}

QCoro::Task<xtream::CategoryMap> XtreamService::getCategoryMap(ContextPtr ctx, QString action)
{
    // Category names are a nicety: any failure leaves the ids as group titles.
    try {
        auto request = get(ctx, action);
        const PatientResponse response = co_await std::move(request);
        if (response.status != 200)
            co_return xtream::CategoryMap();
        // The worker's lambda captures these by value, so it does not depend on the response
        // object.
        const QByteArray body = response.body;
        const QByteArray contentType = response.header("Content-Type");
        auto parsing =
            worker::run([body, contentType] { return xtream::parseCategories(decodeBodyUtf8(body, contentType)); });
        co_return co_await std::move(parsing);
    } catch (const std::exception &e) {
        qCDebug(lcNet) << "category list" << action << "failed:" << e.what();
    }
    co_return xtream::CategoryMap();
}

QCoro::Task<QList<Channel>> XtreamService::fetchAndParse(ContextPtr ctx, QString categoryAction, QString listAction,
                                                         Parser parser)
{
    // Both requests run at once; the tasks start as soon as they are made.
    auto categoriesTask = getCategoryMap(ctx, categoryAction);
    auto listTask = get(ctx, listAction);
    // A list request that throws leaves here before the categories are looked at. A status other
    // than 200 is reported only after both downloads have ended.
    const PatientResponse response = co_await std::move(listTask);
    xtream::CategoryMap categories = co_await std::move(categoriesTask);
    checkStatus(response);
    const QByteArray body = response.body;
    const QByteArray contentType = response.header("Content-Type");
    // The base and the account are taken once, before the worker starts.
    const xtream::Account acc = account(*ctx);
    auto mapping = worker::run([body, contentType, categories = std::move(categories), acc, parser] {
        return parser(decodeBodyUtf8(body, contentType), categories, acc);
    });
    co_return co_await std::move(mapping);
}

QCoro::Task<QList<Channel>> XtreamService::getLiveStreams()
{
    return fetchAndParse(m_ctx, QStringLiteral("get_live_categories"), QStringLiteral("get_live_streams"),
                         &xtream::parseLive);
}

QCoro::Task<QList<Channel>> XtreamService::getVodStreams()
{
    return fetchAndParse(m_ctx, QStringLiteral("get_vod_categories"), QStringLiteral("get_vod_streams"),
                         &xtream::parseVod);
}

QCoro::Task<QList<Channel>> XtreamService::getSeriesAsChannels()
{
    return fetchAndParse(m_ctx, QStringLiteral("get_series_categories"), QStringLiteral("get_series"),
                         &xtream::parseSeries);
}

QCoro::Task<QList<Channel>> XtreamService::getAll()
{
    // Three catalogues, each a category map and a list: six requests in flight at once.
    auto live = getLiveStreams();
    auto vod = getVodStreams();
    auto series = getSeriesAsChannels();
    // The tasks are already running, so awaiting them in turn costs no parallelism and fixes the
    // order whichever ends first: 3 channels, 2 movies and 1 series land at 0-2, 3-4 and 5. One
    // failed list fails the whole call.
    QList<Channel> all = co_await std::move(live);
    QList<Channel> movies = co_await std::move(vod);
    QList<Channel> shows = co_await std::move(series);
    all.reserve(all.size() + movies.size() + shows.size());
    all.append(std::move(movies));
    all.append(std::move(shows));
    co_return all;
}

QCoro::Task<QJsonObject> XtreamService::getVodInfo(qint64 vodId)
{
    auto request = get(m_ctx, QStringLiteral("get_vod_info"), {{QStringLiteral("vod_id"), QString::number(vodId)}});
    const PatientResponse response = co_await std::move(request);
    checkStatus(response);
    const QByteArray body = response.body;
    const QByteArray contentType = response.header("Content-Type");
    auto decoding = worker::run([body, contentType] {
        const QJsonDocument doc = decodeJson(decodeBodyUtf8(body, contentType));
        // A JSON array decodes without error, so the shape needs its own test; otherwise object()
        // would quietly return an empty object.
        if (!doc.isObject())
            throw UserError(QStringLiteral("Unexpected movie information"));
        return doc.object();
    });
    co_return co_await std::move(decoding);
}

QCoro::Task<QMap<int, QList<SeriesEpisode>>> XtreamService::getSeriesInfo(qint64 seriesId)
{
    auto request =
        get(m_ctx, QStringLiteral("get_series_info"), {{QStringLiteral("series_id"), QString::number(seriesId)}});
    const PatientResponse response = co_await std::move(request);
    checkStatus(response);
    const QByteArray body = response.body;
    const QByteArray contentType = response.header("Content-Type");
    const xtream::Account acc = account(*m_ctx);
    auto mapping = worker::run(
        [body, contentType, acc] { return xtream::parseSeriesInfo(decodeBodyUtf8(body, contentType), acc); });
    co_return co_await std::move(mapping);
}
