#pragma once

#include "models/playlist.h"

#include <QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

// Measures the connection against the panel (latency and a two-connection download) and the
// latency of the user's own streaming server. Every operation gives none when it cannot tell.
class SpeedTest
{
public:
    struct Config
    {
        QUrl endpoint;    // the panel's "speedtest.php"; a GET of it serves `bytes` bytes
        QUrl panelOrigin; // scheme and host of the panel; the trace path is asked there
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        double timeScale = 1.0; // tests shorten every time-out and the 10 s limit
        // Rewrites a provider address onto its current server (a moved host, a pool's server).
        std::function<QString(const QString &)> resolveUrl;
        // The byte count each download connection asks for.
        qint64 downloadBytes = 26'214'400;
    };
    // Called with the current rate in Mbps and the share of the time limit used (0..1).
    using Progress = std::function<void(double, double)>;

    static constexpr std::chrono::milliseconds kPingTimeout{5000};
    static constexpr std::chrono::milliseconds kHeadersTimeout{8000};
    static constexpr std::chrono::milliseconds kDownloadLimit{10'000};
    static constexpr std::chrono::milliseconds kProgressInterval{200};
    static constexpr std::chrono::milliseconds kProviderTimeout{6000};

    // The panel's settings of this build.
    static Config defaultConfig();

    // endpoint?bytes=<n>&t=<now in microseconds>
    static QUrl payloadUrl(const QUrl &endpoint, qint64 bytes);
    // The trace path at the panel's origin, then the empty payload: the first that answers.
    static QCoro::Task<std::optional<int>> ping(Config config);
    // Five GETs in turn on one client; the first is not counted, the best of the rest wins.
    // Any failure (status other than 200, time-out, network) gives none.
    static QCoro::Task<std::optional<int>> probe(Config config, QUrl url);
    static QCoro::Task<std::optional<double>> download(Config config, Progress progress);
    static QCoro::Task<std::optional<int>> providerLatency(Config config, std::optional<Playlist> playlist);
    // Where the provider's latency is measured; none when the playlist gives no server.
    static std::optional<QUrl> providerTarget(const Playlist &playlist,
                                              const std::function<QString(const QString &)> &resolveUrl);

    // The verdict line for a download rate (a Turkish key of the translation table).
    static QString verdictKey(double mbps);
    // Where a rate sits on the dial: ln(1 + v) / ln(501), v clamped to 0..500.
    static double gaugeFraction(double mbps);
    // The dial's number: whole from 10 up, one decimal below.
    static QString gaugeText(double mbps);
};
