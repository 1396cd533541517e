#pragma once

#include "models/panel_models.h"
#include "models/playlist.h"
#include "services/panel_api.h"
#include "services/panel_notification.h"
#include "services/xtream_pools.h"
#include "utils/ordered_string_map.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DatabaseService;
class QNetworkAccessManager;

// The application's only client of the provider panel: the device identity every panel call
// carries, provider pools (code -> servers, probing, failover) and the rewriting of stream
// addresses onto a pool's active server or a provider's new domain.
//
// The implementation is split by concern: panel_service.cpp (construction, identity),
// panel_device.cpp (device facts and the television rule), panel_pools.cpp (codes, pools,
// selection, failover), panel_domains.cpp (address rewriting, domain moves), panel_people.cpp
// (cast and crew information), panel_feed.cpp (heartbeat, notifications inbox, web revision),
// panel_tv_link.cpp (pairing data and the web playlist list).
class PanelService : public QObject, public XtreamPools
{
    Q_OBJECT

public:
    // Reads the device facts; throws when the platform cannot tell.
    using DeviceReader = std::function<DeviceFacts()>;

    struct Options
    {
        QString baseUrl; // panel origin (HTTPS)
        DatabaseService *store = nullptr;
        QNetworkAccessManager *network = nullptr; // none: the service makes its own
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        double timeScale = 1.0;         // tests shorten every time-out
        DeviceReader deviceReader = {}; // none: systemDeviceFacts
    };

    static constexpr std::chrono::milliseconds kPanelTimeout{8000};
    static constexpr std::chrono::milliseconds kProbeTimeout{6000};
    static constexpr std::chrono::milliseconds kPersonTimeout{10000};
    // A finished failover's result is handed out again for this long.
    static constexpr qint64 kFailoverKeepMs = 10'000;

    explicit PanelService(Options options, QObject *parent = nullptr);
    ~PanelService() override;

    // The process-wide client of the built-in panel over the process-wide store.
    static PanelService &instance();

    // Restores the announcement, loads or creates the device id and reads the device facts.
    QCoro::Task<void> init();
    // Replaces how init() reads the device facts (start-up adds the screen, which needs the GUI).
    void setDeviceReader(DeviceReader reader);

    [[nodiscard]] QString panelUrl() const { return m_api.panelUrl(); }
    [[nodiscard]] PanelApi &api() { return m_api; }
    [[nodiscard]] const QString &deviceId() const { return m_deviceId; }
    [[nodiscard]] const QString &deviceName() const { return m_deviceName; }
    [[nodiscard]] const QString &deviceType() const { return m_deviceType; }
    [[nodiscard]] const QString &platform() const { return m_platform; }
    [[nodiscard]] const QString &announcement() const { return m_announcement; }

    // Host name and the override variable; no screen (this layer has no GUI).
    static DeviceFacts systemDeviceFacts();
    // "tv" for a television, else "desktop"; see panel_device.cpp for the rule.
    static QString deviceTypeFor(const DeviceFacts &facts);
    // "Windows" on Windows; the system's own name elsewhere.
    static QString platformName();

    // --- pools ---
    static bool isPoolCode(const QString &text);
    [[nodiscard]] std::optional<QString> poolCodeOf(const QString &playlistId) const override;
    [[nodiscard]] QStringList poolServers(const QString &code) const;
    [[nodiscard]] std::optional<QString> serverFor(const QString &playlistId) const override;
    // The pool's servers from the panel; throws UserError / PoolNotFoundException.
    QCoro::Task<QStringList> resolvePool(QString code);
    QCoro::Task<void> bindPlaylist(QString playlistId, QString code);
    QCoro::Task<void> unbindPlaylist(QString playlistId);
    void useCredentials(const QString &playlistId, const QString &username, const QString &password) override;
    // Probes every candidate at once; the first working one in candidate order wins.
    QCoro::Task<std::optional<QString>> selectServer(QString code, QString username, QString password,
                                                     QSet<QString> exclude = {});
    QCoro::Task<std::optional<QString>> failover(QString playlistId) override;
    QCoro::Task<std::optional<QString>> failoverActive();

    // --- addresses ---
    [[nodiscard]] QString resolveUrl(const QString &url) const;
    [[nodiscard]] QString moveUrl(const QString &url) const;
    [[nodiscard]] std::optional<Playlist> movedPlaylist(const Playlist &playlist) const;
    static std::optional<QString> hostOf(const Playlist &playlist);
    // Asks the panel about every playlist host not asked yet in this process; never fails.
    QCoro::Task<void> syncDomains(QList<Playlist> playlists);

    // --- heartbeat and notifications ---
    // Reports the device (and, for pool-bound playlists, the account and what plays) and
    // applies the answer in order: announcement, blocked, stored announcement, notifications,
    // ads, pool information, web revision. Throws PanelNetworkError / PanelHttpError before
    // anything is applied; a malformed step throws there and keeps the steps before it.
    QCoro::Task<void> heartbeat(std::optional<QString> host, std::optional<QString> playlistId,
                                std::optional<QString> username, std::optional<QString> watching);
    [[nodiscard]] bool blocked() const { return m_blocked; }
    [[nodiscard]] qint64 webRev() const { return m_webRev; }
    // The stored notifications, newest first (at most kInboxLimit).
    [[nodiscard]] QList<PanelNotification> inbox() const;
    // Notifications received since the last call, in arrival order.
    QList<PanelNotification> takePendingNotifications();
    // Local inbox first, then the panel (best-effort); never fails.
    QCoro::Task<void> markNotificationsRead(QList<qint64> ids);
    // Drops the ids from the pending list and the inbox (and reports them read); never fails.
    QCoro::Task<void> deleteNotifications(QList<qint64> ids);
    [[nodiscard]] bool webPlaylistsChanged() const;
    [[nodiscard]] qint64 syncedWebRev() const;
    QCoro::Task<void> setSyncedWebRev(qint64 rev);
    // Where the "ads" value of a heartbeat answer goes (the ad cache); not waited for.
    void setAdsHandler(std::function<void(const QJsonValue &)> handler) { m_adsHandler = std::move(handler); }

    static constexpr int kInboxLimit = 50;
    static constexpr auto kAppVersion = "1.0.0";

    // --- television link ---
    // The web playlists assigned to this device and their revision.
    struct WebPlaylists
    {
        QList<QJsonObject> playlists;
        qint64 rev = 0;
    };
    // Pairing data for the pairing panel; throws PanelNetworkError / PanelHttpError.
    QCoro::Task<TvLink> fetchTvLink();
    static TvLink parseTvLink(const QJsonDocument &doc);
    // Throws PanelNetworkError / PanelHttpError, and ArgumentError when a 200 answer carries no
    // "playlists" list: a merge must never read a broken answer as "no playlists".
    QCoro::Task<WebPlaylists> fetchWebPlaylists();
    static WebPlaylists parseWebPlaylists(const QJsonDocument &doc);

    // --- people ---
    // What the panel knows about an actor (or, with `director`, a director); none when it does
    // not know the person, does not answer within 10 s, or answers anything but "found": true.
    QCoro::Task<std::optional<PersonInfo>> fetchPerson(QString name, bool director);
    static std::optional<PersonInfo> parsePerson(const QJsonDocument &doc);

private:
    using Result = std::optional<QString>;

    struct Failover
    {
        QFuture<Result> result;
        std::optional<qint64> finishedAtMs;
        const void *token = nullptr; // which selection this entry belongs to
    };

    static QString swapScheme(const QString &server);
    static QString trimSlash(const QString &server);
    static QStringList cleanServers(const QJsonValue &servers);
    static QStringList splitLines(const std::optional<QString> &text);

    [[nodiscard]] QStringList knownServers(const QString &code) const;
    [[nodiscard]] OrderedStringMap pools() const;
    [[nodiscard]] OrderedStringMap moves() const;
    [[nodiscard]] std::optional<QString> movedHost(const QString &host) const;

    QCoro::Task<void> savePool(QString code, QStringList servers);
    QCoro::Task<void> applyPoolInfo(QJsonObject info, QStringList playlistIds);
    QCoro::Task<bool> probe(QString server, QString username, QString password);
    QCoro::Task<void> runFailover(QString playlistId, std::shared_ptr<QPromise<Result>> promise);
    QCoro::Task<Result> failoverSelection(QString playlistId);
    QCoro::Task<void> ingestNotifications(QJsonArray list);
    QCoro::Task<void> writeInbox(QList<PanelNotification> list);

    Options m_options;
    DatabaseService &m_store;
    PanelApi m_api;

    QHash<QString, QPair<QString, QString>> m_credentials;
    QHash<QString, Failover> m_failovers;
    QString m_deviceId;
    QString m_deviceName;
    QString m_deviceType;
    QString m_platform;
    QString m_announcement;
    QSet<QString> m_queriedHosts;
    bool m_blocked = false;
    qint64 m_webRev = 0;
    QList<PanelNotification> m_pending;
    std::function<void(const QJsonValue &)> m_adsHandler;
};
