/*
 * Keeps the display awake on request: through the thread's execution state on Windows, through the
 * session bus elsewhere. On the bus, m_wanted is the state asked for and m_cookie the inhibition
 * held; apply() brings the second in line with the first, and onInhibitReply() calls it again when
 * the wish was withdrawn while a request was under way.
 */
#include "player/screen_wake_lock.h"

#include "l10n/i18n.h"
#include "utils/log.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace {

#ifndef Q_OS_WIN
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
#endif

} // namespace

ScreenWakeLock::ScreenWakeLock(QObject *parent)
    : QObject(parent)
{}

ScreenWakeLock::~ScreenWakeLock()
{
    m_wanted = false;
#ifdef Q_OS_WIN
    SetThreadExecutionState(ES_CONTINUOUS);
#else
    if (m_cookie) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        call << *m_cookie;
        QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
    }
#endif
}

void ScreenWakeLock::setActive(bool active)
{
    if (active == m_wanted)
        return;
    m_wanted = active;
    apply();
}

void ScreenWakeLock::apply()
{
#ifdef Q_OS_WIN
    // The state belongs to the calling thread. ES_CONTINUOUS makes it last until the next such
    // call; alone, it clears the earlier requirements.
    const EXECUTION_STATE state = m_wanted ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS;
    if (SetThreadExecutionState(state) == 0)
        qCDebug(lcPlayer) << "screen wake lock not changed";
#else
    // One request at a time; the reply handler catches up with whatever is wanted by then.
    if (m_pending)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (m_wanted && !m_cookie) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
        call << QStringLiteral("ZenvioPlayer") << tx(QStringLiteral("Video oynatılıyor"));
        // Switching off and on again before the reply sends nothing more: m_wanted is true when
        // the cookie arrives, so it is kept.
        m_pending = true;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusPendingReply<quint32> reply = *w;
            if (reply.isError())
                qCDebug(lcPlayer) << "screen saver inhibit unavailable:" << reply.error().name();
            onInhibitReply(reply.isError() ? std::nullopt : std::optional<quint32>(reply.value()));
        });
    } else if (!m_wanted && m_cookie) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        call << *m_cookie;
        // Forgotten at once, so that a later activation requests a new cookie.
        m_cookie.reset();
        // Nothing to wait for: a failed release leaves nothing we could do better.
        bus.call(call, QDBus::NoBlock);
    }
#endif
}

void ScreenWakeLock::onInhibitReply(std::optional<quint32> cookie)
{
    // Cleared first, because apply() returns early while a request is pending. After an error the
    // cookie is empty, and the next request waits until setActive() goes to false and back to
    // true.
    m_pending = false;
    m_cookie = cookie;
    // Playback may have stopped while the request travelled.
    if (!m_wanted && m_cookie)
        apply();
}
