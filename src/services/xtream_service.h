#pragma once

#include "models/channel.h"
#include "models/playlist.h"
#include "models/vod_series.h"
#include "services/http_exchange.h"
#include "services/net_fetch.h"
#include "services/xtream_lists.h"
#include "services/xtream_pools.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

// Client of an Xtream server's player API ("/player_api.php") for one playlist: checks the
// account, downloads the live, movie and series catalogues as channel records, and fetches one
// movie's information or one series' episodes. Made for one piece of work and dropped after;
// requests still running when it is dropped finish on their own.
class XtreamService
{
public:
    // Without `pools` the process-wide panel client (PanelService::instance()) is asked; without
    // a manager every download makes its own client.
    explicit XtreamService(Playlist playlist, XtreamPools *pools = nullptr, QNetworkAccessManager *network = nullptr);

    // The account answer; UserError("Kullanıcı adı veya şifre hatalı") unless it authorises.
    QCoro::Task<QJsonObject> getUserInfo();
    // Live channels, then movies, then series; six requests in flight.
    QCoro::Task<QList<Channel>> getAll();
    QCoro::Task<QList<Channel>> getLiveStreams();
    QCoro::Task<QList<Channel>> getVodStreams();
    QCoro::Task<QList<Channel>> getSeriesAsChannels();
    QCoro::Task<QJsonObject> getVodInfo(qint64 vodId);
    QCoro::Task<QMap<int, QList<SeriesEpisode>>> getSeriesInfo(qint64 seriesId);

private:
    // Everything a request needs, shared with requests that outlive the service.
    // Requests outlive the service that started them (the context is shared with them), and may
    // outlive the panel client and network manager it was given: both are watched, and one that
    // is gone is not used again.
    struct Context
    {
        Playlist playlist;
        XtreamPools *pools = nullptr;
        QPointer<QObject> poolsObject; // the pools as a QObject, when they are one
        bool poolsWatched = false;
        QPointer<QNetworkAccessManager> network;
        bool networkGiven = false;

        [[nodiscard]] XtreamPools *livePools() const { return !poolsWatched || poolsObject ? pools : nullptr; }
    };
    using ContextPtr = std::shared_ptr<const Context>;
    using Parser = QList<Channel> (*)(const QByteArray &, const xtream::CategoryMap &, const xtream::Account &);

    static QString base(const Context &ctx);
    static xtream::Account account(const Context &ctx);
    static QUrl uri(const Context &ctx, const QString &action, const QueryItems &params);
    static QCoro::Task<PatientResponse> attempt(ContextPtr ctx, QString action, QueryItems params);
    static QCoro::Task<PatientResponse> get(ContextPtr ctx, QString action, QueryItems params = {});
    static void checkStatus(const PatientResponse &response);
    static QCoro::Task<xtream::CategoryMap> getCategoryMap(ContextPtr ctx, QString action);
    static QCoro::Task<QList<Channel>> fetchAndParse(ContextPtr ctx, QString categoryAction, QString listAction,
                                                     Parser parser);

    ContextPtr m_ctx;
};
