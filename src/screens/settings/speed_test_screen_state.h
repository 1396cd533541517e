#pragma once

#include "l10n/i18n.h"
#include "models/playlist.h"
#include "services/speed_test.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The speed test page: runs latency, download and provider latency in turn, keeps the gauge
// value, the progress and the three results, words the verdict, and reports a finished run to
// the panel. A run left because the page closed stops at its next step and reports nothing.
class SpeedTestScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int phase READ phase NOTIFY changed FINAL)
    Q_PROPERTY(bool running READ running NOTIFY changed FINAL)
    Q_PROPERTY(double gaugeValue READ gaugeValue NOTIFY changed FINAL)
    Q_PROPERTY(double progress READ progress NOTIFY changed FINAL)
    // The status line as a key of the translation table (the page translates it, so a language
    // change shows at once); statusText is the same line translated now.
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY changed FINAL)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed FINAL)
    Q_PROPERTY(QString downloadText READ downloadText NOTIFY changed FINAL)
    Q_PROPERTY(QString pingText READ pingText NOTIFY changed FINAL)
    Q_PROPERTY(QString providerText READ providerText NOTIFY changed FINAL)
    Q_PROPERTY(bool hasDownload READ hasDownload NOTIFY changed FINAL)

public:
    enum Phase { Idle = 0, Ping, Download, Provider, Done, Failed };
    Q_ENUM(Phase)

    struct Services
    {
        SpeedTest::Config config;
        std::function<std::optional<Playlist>()> activePlaylist;
        std::function<QCoro::Task<void>(int, double)> report;
    };

    explicit SpeedTestScreenState(QObject *parent = nullptr);
    void setServices(Services services);

    [[nodiscard]] int phase() const { return m_phase; }
    [[nodiscard]] bool running() const { return m_phase == Ping || m_phase == Download || m_phase == Provider; }
    [[nodiscard]] double gaugeValue() const { return m_gauge; }
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] QString statusKey() const;
    [[nodiscard]] QString statusText() const { return tx(statusKey()); }
    [[nodiscard]] QString downloadText() const;
    [[nodiscard]] QString pingText() const;
    [[nodiscard]] QString providerText() const;
    [[nodiscard]] bool hasDownload() const { return m_download.has_value(); }
    [[nodiscard]] std::optional<int> pingMs() const { return m_ping; }
    [[nodiscard]] std::optional<int> providerMs() const { return m_provider; }
    [[nodiscard]] std::optional<double> downloadMbps() const { return m_download; }

    // For the dial (the same numbers the tests check).
    Q_INVOKABLE static double gaugeFraction(double mbps) { return SpeedTest::gaugeFraction(mbps); }
    Q_INVOKABLE static QString gaugeText(double mbps) { return SpeedTest::gaugeText(mbps); }

    // "Testi başlat" / "Tekrar test et"; ignored while a run is going on.
    Q_INVOKABLE void start();
    QCoro::Task<void> run();

signals:
    void changed();

private:
    void setPhase(Phase phase);

    Services m_services;
    bool m_servicesSet = false;
    Phase m_phase = Idle;
    double m_gauge = 0;
    double m_progress = 0;
    std::optional<int> m_ping;
    std::optional<int> m_provider;
    std::optional<double> m_download;
};
