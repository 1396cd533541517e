#pragma once

#include "models/vpn_config.h"

#include <QCoroTask>
#include <QHash>
#include <QMutex>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

class DatabaseService;
class QProcess;
class SecretBox;

// Routes the application's own traffic and the player's through a proxy or a tunnel.
//
// Whatever the mode, the rest of the application sees one HTTP proxy address: an HTTP proxy
// is used directly; SOCKS5 and WireGuard are served by the tunnel engine (zenvio_tunnel, beside
// the player), which offers a local HTTP proxy on 127.0.0.1. Every HTTP client of the process
// reaches the route through Qt's application proxy factory, installed by init(); the player
// reads mpvProxy() and re-applies it whenever changed() fires.
//
// connect() and disconnect() are the routing operations the screens call; inside this class QObject's
// functions of the same names must be called qualified.
class VpnService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int state READ stateValue NOTIFY changed FINAL)
    Q_PROPERTY(QString error READ error NOTIFY changed FINAL)
    Q_PROPERTY(bool active READ active NOTIFY changed FINAL)
    Q_PROPERTY(QString mpvProxy READ mpvProxy NOTIFY changed FINAL)

public:
    struct Options
    {
        DatabaseService *store = nullptr;     // the process-wide store when null
        SecretBox *secrets = nullptr;         // the process-wide box when null
        QString panelHost;                    // always reached directly (lower case)
        QUrl traceUrl;                        // the address-echo endpoint of check()
        QString enginePath;                   // the tunnel engine; beside the application when empty
        QString dataDir;                      // where WireGuard files are written; the store's when empty
        std::optional<QSslConfiguration> tls; // trust for check(); the system's when none
        std::chrono::milliseconds initWait{10'000};
        std::chrono::milliseconds resolveTimeout{8'000};
        std::chrono::milliseconds engineTimeout{15'000};
        std::chrono::milliseconds checkConnectTimeout{15'000};
        std::chrono::milliseconds checkPhaseTimeout{20'000};
    };

    // The build's settings: the panel host from the panel base URL, the trace host.
    static Options defaultOptions();
    explicit VpnService(Options options, QObject *parent = nullptr);
    ~VpnService() override;

    // The process-wide instance; made at first use, never destroyed.
    static VpnService &instance();

    // "zenvio_tunnel" (".exe" on Windows) in the directory of the running executable.
    static QString defaultEnginePath();

    // Removes leftover WireGuard files, installs the application proxy factory and, when a route
    // is stored, connects — waiting at most initWait for it (the attempt goes on afterwards).
    QCoro::Task<void> init();
    // Makes this instance the one Qt's application proxy factory asks. Done by init().
    void installProxyFactory();

    [[nodiscard]] VpnConfig config() const;
    QCoro::Task<void> save(VpnConfig config);

    // Applies a configuration (the stored one when none is given). True on success; never throws.
    QCoro::Task<bool> connect(std::optional<VpnConfig> config = std::nullopt);
    // Stops routing; does not notify by itself.
    void disconnect();

    // "DIRECT" or "PROXY [user:pass@]host:port" for one request.
    [[nodiscard]] QString findProxy(const QUrl &url) const;
    // The same decision as Qt's proxy object, credentials included. Safe from any thread.
    [[nodiscard]] QNetworkProxy proxyFor(const QUrl &url) const;
    // The player's "http-proxy" value: "" or "http://[user:pass@]host:port" (credentials encoded).
    [[nodiscard]] QString mpvProxy() const;

    // Tests the route: which address and country the traffic leaves from. Never throws.
    QCoro::Task<VpnCheckResult> check();

    [[nodiscard]] VpnState state() const { return m_state; }
    [[nodiscard]] int stateValue() const { return static_cast<int>(m_state); }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString proxy() const;
    [[nodiscard]] bool active() const { return !proxy().isEmpty(); }
    [[nodiscard]] const Options &options() const { return m_options; }

    // A host name to an address (IPv4 preferred); literals unchanged. Throws UserError
    // "<host> adresi çözülemedi".
    QCoro::Task<QString> resolve(QString host);
    // Endpoint lines of a WireGuard text with their host names resolved.
    QCoro::Task<QString> resolveEndpoint(QString text);
    // The user-facing message for an engine's ERROR text.
    static QString engineError(const QString &text);

signals:
    // Every change of state, route or error. The player re-applies mpvProxy() on each.
    void changed();

private:
    QCoro::Task<void> apply(VpnConfig config, quint64 generation);
    // Starts the engine and waits for its verdict; gives the local proxy address.
    QCoro::Task<QString> startEngine(QStringList arguments, QHash<QString, QString> env);
    void engineEnded(QProcess *process);
    void setRoute(const QString &proxy, const QString &user, const QString &pass);
    void notify() { emit changed(); }
    [[nodiscard]] DatabaseService &store() const;
    [[nodiscard]] SecretBox &secrets() const;
    [[nodiscard]] QString dataDir() const;
    void removeLeftoverFiles() const;

    Options m_options;
    VpnState m_state = VpnState::off;
    QString m_error;
    QPointer<QProcess> m_engine;
    // The engine whose start is still waiting for its verdict; its end is reported there.
    QProcess *m_startingEngine = nullptr;
    // Counts connect() and disconnect() calls: an attempt that was overtaken while it waited
    // leaves the state to the newer one.
    quint64 m_generation = 0;

    // The route, read by the proxy factory from whichever thread runs a request (QML image
    // loading has its own network thread).
    struct Route
    {
        QString proxy;
        QString user;
        QString pass;
    };
    mutable QMutex m_routeLock;
    Route m_route;
};
