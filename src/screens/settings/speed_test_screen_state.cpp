/*
 * Runs a speed test as one coroutine that moves through latency, download and provider latency,
 * storing each result and emitting changed() at every phase so the page can follow. The phase also
 * serves as the lock against a second run. A missing latency leaves a dash, while a missing
 * download ends the run as Failed with no report.
 */
#include "screens/settings/speed_test_screen_state.h"

#include "l10n/i18n.h"
#include "providers/app_provider.h"
#include "services/panel_support.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <QPointer>

using namespace Qt::StringLiterals;

SpeedTestScreenState::SpeedTestScreenState(QObject *parent)
    : QObject(parent)
{}

void SpeedTestScreenState::setServices(Services services)
{
    m_services = std::move(services);
    m_servicesSet = true;
}

QString SpeedTestScreenState::statusKey() const
{
    switch (m_phase) {
    case Idle:
        return u"Bağlantı hızını ölç"_s;
    case Ping:
        return u"Gecikme ölçülüyor…"_s;
    case Download:
        return u"İndirme hızı ölçülüyor…"_s;
    case Provider:
        return u"Yayın sunucun kontrol ediliyor…"_s;
    case Done:
        return SpeedTest::verdictKey(m_download.value_or(0));
    case Failed:
        return u"Test tamamlanamadı. İnternet bağlantını kontrol et."_s;
    }
    return {};
}

QString SpeedTestScreenState::downloadText() const
{
    // One decimal: 87.46 shows as "87.5 Mbps", and a dash stands for no result yet.
    return m_download ? QString::number(*m_download, 'f', 1) + u" Mbps"_s : u"—"_s;
}

QString SpeedTestScreenState::pingText() const
{
    return m_ping ? QString::number(*m_ping) + u" ms"_s : u"—"_s;
}

QString SpeedTestScreenState::providerText() const
{
    return m_provider ? QString::number(*m_provider) + u" ms"_s : u"—"_s;
}

void SpeedTestScreenState::setPhase(Phase phase)
{
    m_phase = phase;
    emit changed();
}

void SpeedTestScreenState::start()
{
    // run() reaches setPhase(Ping) before its first suspension, so a second call already finds
    // running() true.
    if (running())
        return;
    runDetached(run(), lcState(), "speed test");
}

QCoro::Task<void> SpeedTestScreenState::run()
{
    QPointer<SpeedTestScreenState> self(this);
    if (!m_servicesSet) {
        m_services.config = SpeedTest::defaultConfig();
        m_services.activePlaylist = [] { return AppState::instance().activePlaylist(); };
        m_services.report = [](int ping, double down) { return PanelSupport::instance().reportSpeed(ping, down); };
        m_servicesSet = true;
    }
    // The copy lives in the coroutine frame, so the steps keep one configuration even if
    // setServices() is called or the page closes midway.
    const Services services = m_services;
    m_gauge = 0;
    m_progress = 0;
    m_ping.reset();
    m_provider.reset();
    m_download.reset();
    setPhase(Ping);

    const std::optional<int> ping = co_await SpeedTest::ping(services.config);
    if (!self)
        co_return;
    m_ping = ping;
    setPhase(Download);

    const std::optional<double> mbps =
        co_await SpeedTest::download(services.config, [self](double rate, double fraction) {
            // Progress can still arrive after the page has closed.
            if (!self)
                return;
            self->m_gauge = rate;
            self->m_progress = fraction;
            emit self->changed();
        });
    if (!self)
        co_return;
    if (!mbps) {
        setPhase(Failed);
        co_return;
    }
    // Replaces the last momentary rate on the gauge with the final result.
    m_gauge = *mbps;
    m_download = *mbps;
    m_progress = 1;
    setPhase(Provider);

    const std::optional<Playlist> playlist = services.activePlaylist ? services.activePlaylist() : std::nullopt;
    const std::optional<int> provider = co_await SpeedTest::providerLatency(services.config, playlist);
    if (!self)
        co_return;
    m_provider = provider;
    setPhase(Done);
    // A latency that could not be measured is reported as 0.
    if (services.report)
        runDetached(services.report(m_ping.value_or(0), *m_download), lcState(), "speed report");
}
