/*
 * Drives pairing with two timers, a repeating one that polls and a one-shot one that delays the
 * way out. Activation fetches the link at once and starts the polling; a tick merges the web
 * playlists and now and then refetches the link quietly. The first added playlist puts its name in
 * m_addedName, which ends the polling and starts the leave timer, whose timeout asks the page to
 * pop or to go home. The coroutines check after a wait that the object still exists before they
 * touch it.
 */
#include "screens/pairing/tv_link_panel_state.h"

#include "l10n/i18n.h"
#include "providers/app_provider.h"
#include "services/panel_service.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <QLocale>
#include <QRegularExpression>

#include <exception>

using namespace Qt::StringLiterals;

TvLinkPanelState::TvLinkPanelState(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(kTick);
    connect(&m_timer, &QTimer::timeout, this, [this] { runDetached(tick(), lcPanel(), "pairing tick"); });
    m_leaveTimer.setSingleShot(true);
    m_leaveTimer.setInterval(kLeaveDelay);
    connect(&m_leaveTimer, &QTimer::timeout, this, &TvLinkPanelState::finishAfterAdded);
}

// Rescales both intervals, so a timeScale of 0.5 gives ticks of 2000 ms and a leave delay of 800
// ms. The cast drops fractions of a millisecond.
void TvLinkPanelState::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
    const auto scaled = [this](std::chrono::milliseconds ms) {
        return std::chrono::milliseconds(static_cast<qint64>(static_cast<double>(ms.count()) * m_hooks.timeScale));
    };
    m_timer.setInterval(scaled(kTick));
    m_leaveTimer.setInterval(scaled(kLeaveDelay));
}

QStringList TvLinkPanelState::tilesFor(const QString &code)
{
    QStringList tiles;
    for (int i = 0; i < kCodeLength; ++i)
        tiles.append(i < code.size() ? QString(code.at(i)) : u"•"_s);
    return tiles;
}

QStringList TvLinkPanelState::groupsFor(const QString &mac)
{
    static const QRegularExpression separators(u"[:\\s]+"_s);
    return mac.split(separators, Qt::SkipEmptyParts);
}

QString TvLinkPanelState::capitals(const QString &text)
{
    return QLocale(I18n::lang()).toUpper(text);
}

QString TvLinkPanelState::site() const
{
    if (m_link && !m_link->site.isEmpty())
        return m_link->site;
    return m_hooks.fallbackSite.isEmpty() ? QStringLiteral(ZENVIO_PAIRING_SITE) : m_hooks.fallbackSite;
}

QStringList TvLinkPanelState::addressGroups() const
{
    if (!m_link)
        return {u"--"_s, u"--"_s, u"--"_s, u"--"_s, u"--"_s, u"--"_s};
    return groupsFor(m_link->mac);
}

void TvLinkPanelState::setCanLeave(bool canLeave)
{
    if (canLeave == m_canLeave)
        return;
    m_canLeave = canLeave;
    emit canLeaveChanged();
}

void TvLinkPanelState::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    if (!active) {
        // Leaving the panel stops the polling; the code is never kept for the next time.
        m_timer.stop();
        m_leaveTimer.stop();
        return;
    }
    // Only fetchLink tells whether hooks were given: a set without it is replaced whole,
    // fallbackSite and timeScale included.
    if (!m_hooks.fetchLink) {
        Hooks h;
        h.fetchLink = [] { return PanelService::instance().fetchTvLink(); };
        h.merge = [] { return WebPlaylistSync::instance().run(); };
        h.playlistCount = [] { return AppState::instance().playlistsProvider()->count(); };
        setHooks(std::move(h));
    }
    m_ticks = 0;
    runDetached(load(false), lcPanel(), "pairing data");
    // Once a playlist has arrived the polling stays off, even when the panel is shown again.
    if (m_addedName.isEmpty())
        m_timer.start();
}

QCoro::Task<void> TvLinkPanelState::load(bool quiet)
{
    QPointer<TvLinkPanelState> self(this);
    try {
        const TvLink link = co_await m_hooks.fetchLink();
        if (!self)
            co_return;
        m_link = link;
        emit linkChanged();
        if (!m_error.isEmpty()) {
            m_error.clear();
            emit errorChanged();
        }
    } catch (const std::exception &e) {
        qCInfo(lcPanel) << "pairing data:" << e.what();
        if (!self || quiet)
            co_return; // a quiet reload keeps the last good code on screen
        m_error = u"Sunucuya ulaşılamadı. İnternet bağlantını kontrol et."_s;
        emit errorChanged();
    }
}

QCoro::Task<void> TvLinkPanelState::tick()
{
    QPointer<TvLinkPanelState> self(this);
    ++m_ticks;
    // Ticks count from activation, so the reload falls on ticks 4, 8, 12. It runs detached, so the
    // merge below does not wait for it.
    if (m_ticks % kReloadEvery == 0)
        runDetached(load(true), lcPanel(), "pairing data");
    if (!m_addedName.isEmpty() || !m_hooks.merge)
        co_return;
    const WebPlaylistSync::Outcome outcome = co_await m_hooks.merge();
    // The timer keeps firing while a merge is under way, so two can overlap; testing m_addedName
    // again lets only the first arrival be announced. A panel closed meanwhile ignores the result.
    if (!self || !m_active || !m_addedName.isEmpty())
        co_return;
    if (outcome.changed && outcome.added) {
        m_addedName = outcome.added->name;
        emit addedChanged();
        m_timer.stop();
        m_leaveTimer.start();
    }
}

void TvLinkPanelState::finishAfterAdded()
{
    if (!m_active)
        return;
    // With one playlist, or without the playlistCount hook, the way out is home; from two on, a
    // page that may be popped is left with the message.
    const int count = m_hooks.playlistCount ? m_hooks.playlistCount() : 0;
    if (m_canLeave && count > 1)
        emit leaveRequested(txf(u"\"{name}\" eklendi"_s, {{"name", m_addedName}}));
    else
        emit homeRequested();
}
