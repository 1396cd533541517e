#pragma once

#include "player/player_service.h"
#include "services/panel_service.h"
#include "services/store_keys.h"
#include "services/vpn_service.h"
#include "support/await.h"
#include "support/fake_panel.h"
#include "support/temp_store.h"

#include <QNetworkAccessManager>

#include <memory>

namespace test_support {

// Engines that decode everything and show and sound nothing.
inline MpvEngineConfig headless(MpvEngineConfig config)
{
    config.videoOutput = QStringLiteral("null");
    config.audioOutput = QStringLiteral("null");
    return config;
}

// A player service of its own over a fresh store, a panel client of a fake panel and a routing
// service that starts no engine unless given one. The player is made by make() so that a test can set the
// timings or the store first.
class PlayerHarness
{
public:
    // Server probes of a failover give up after 300 ms instead of 6 s (a plain test server never
    // answers the TLS twin of its address).
    static constexpr double kPanelTimeScale = 0.05;

    // `tunnelEngine`: the routing service's engine (none by default).
    explicit PlayerHarness(const QString &tunnelEngine = {})
        : m_panel(std::make_unique<PanelService>(PanelService::Options{
              m_panelServer.baseUrl(), &m_store.db(), &m_nam, TestTls::clientConfiguration(), kPanelTimeScale, {}}))
        , m_vpn(std::make_unique<VpnService>(vpnOptions(tunnelEngine)))
    {}

    PlayerService &make(const PlayerTimings &timings = {})
    {
        PlayerService::Options options;
        options.store = &m_store.db();
        options.panel = m_panel.get();
        options.vpn = m_vpn.get();
        options.mainConfig = headless(PlayerService::mainEngineConfig());
        options.slotConfig = headless(PlayerService::slotEngineConfig());
        options.timings = timings;
        options.wakeLock = false;
        m_player = std::make_unique<PlayerService>(options);
        m_player->initialize();
        return *m_player;
    }

    // Makes `playlistId` the active playlist, bound to the pool `code` of `servers` whose active
    // server is `active`, with credentials the panel client can probe with.
    void bindActivePool(const QString &playlistId, const QString &code, const QStringList &servers,
                        const QString &active)
    {
        await(db().setString(StoreKeys::poolPrefix + code, servers.join(QLatin1Char('\n'))));
        await(db().setString(StoreKeys::activePrefix + code, active));
        await(m_panel->bindPlaylist(playlistId, code));
        m_panel->useCredentials(playlistId, QStringLiteral("u"), QStringLiteral("p"));
        await(db().setActivePlaylistId(playlistId));
    }

    DatabaseService &db() { return m_store.db(); }
    PanelService &panel() { return *m_panel; }
    VpnService &vpn() { return *m_vpn; }
    PlayerService &player() { return *m_player; }
    [[nodiscard]] bool hasPlayer() const { return m_player != nullptr; }
    FakePanel &panelServer() { return m_panelServer; }
    [[nodiscard]] QString dir() const { return m_store.dir(); }

private:
    VpnService::Options vpnOptions(const QString &tunnelEngine)
    {
        VpnService::Options options;
        options.store = &m_store.db();
        options.secrets = &m_store.secrets();
        options.panelHost = QStringLiteral("panel.example.com");
        options.traceUrl = QUrl(QStringLiteral("https://trace.test/cdn-cgi/trace"));
        options.dataDir = m_store.dir();
        options.enginePath = tunnelEngine.isEmpty() ? m_store.dir() + QStringLiteral("/no_such_engine") : tunnelEngine;
        return options;
    }

    TempStore m_store;
    QNetworkAccessManager m_nam;
    FakePanel m_panelServer;
    std::unique_ptr<PanelService> m_panel;
    std::unique_ptr<VpnService> m_vpn;
    std::unique_ptr<PlayerService> m_player;
};

} // namespace test_support
