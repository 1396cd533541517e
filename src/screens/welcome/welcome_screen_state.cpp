/*
 * Holds two first-run switches in memory and writes them out in one run, while a language choice
 * goes straight to the locale owner. The first getter or setter call fills the switches from the
 * store, and later edits touch the cached copies alone. continueOnward guards against a second run
 * and catches failures; runContinue does the awaited writes and then emits the next route.
 */
#include "screens/welcome/welcome_screen_state.h"

#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "services/database_service.h"
#include "services/store_keys.h"
#include "utils/log.h"

#include <QPointer>
#include <QQmlEngine>

#include <exception>

std::function<QCoro::Task<void>(bool)> &WelcomeScreenState::setMiniOnExitHook()
{
    static std::function<QCoro::Task<void>(bool)> hook;
    return hook;
}

WelcomeScreenState::WelcomeScreenState(QObject *parent)
    : QObject(parent)
{}

// Dropping the loaded mark makes the next access read both switches from the new store, discarding
// unsaved edits.
void WelcomeScreenState::setStore(DatabaseService *store)
{
    m_store = store;
    m_loaded = false;
}

DatabaseService &WelcomeScreenState::store() const
{
    return m_store ? *m_store : DatabaseService::instance();
}

void WelcomeScreenState::loadChoices() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_mini = store().miniOnExit();
    m_hideAdult = store().hideAdultContent();
}

QString WelcomeScreenState::language() const
{
    return I18n::lang();
}

void WelcomeScreenState::chooseLanguage(const QString &code)
{
    if (!I18n::isAppLanguage(code) || code == I18n::lang())
        return;
    // Stores "app_lang" and retranslates the whole interface at once.
    (m_locale ? *m_locale : LocaleNotifier::instance()).setLocale(code);
    emit languageChanged();
}

bool WelcomeScreenState::mini() const
{
    loadChoices();
    return m_mini;
}

void WelcomeScreenState::setMini(bool mini)
{
    // Load before assigning: otherwise the first later read would overwrite the new value with the
    // stored one.
    loadChoices();
    if (mini == m_mini)
        return;
    m_mini = mini;
    emit miniChanged();
}

bool WelcomeScreenState::hideAdult() const
{
    loadChoices();
    return m_hideAdult;
}

void WelcomeScreenState::setHideAdult(bool hide)
{
    loadChoices();
    if (hide == m_hideAdult)
        return;
    m_hideAdult = hide;
    emit hideAdultChanged();
}

void WelcomeScreenState::continueOnward()
{
    if (m_busy)
        return;
    // The pointer is a parameter, not a capture, because parameters are copied into the coroutine
    // frame while captures die with the temporary lambda.
    [](QPointer<WelcomeScreenState> self) -> QCoro::Task<void> {
        try {
            auto run = self->runContinue();
            co_await std::move(run);
        } catch (const std::exception &e) {
            qCWarning(lcStore) << "could not store the first-run choices:" << e.what();
            if (self) {
                self->m_busy = false;
                emit self->busyChanged();
                emit self->failed(QString::fromUtf8(e.what()));
            }
        }
    }(this);
}

QCoro::Task<void> WelcomeScreenState::runContinue()
{
    QPointer<WelcomeScreenState> self(this);
    DatabaseService &db = store();
    loadChoices();
    // Copied before the first await, so a switch flipped during the writes does not alter this
    // run.
    const bool mini = m_mini;
    const bool hideAdult = m_hideAdult;
    m_busy = true;
    emit busyChanged();

    if (const auto &hook = setMiniOnExitHook()) {
        auto write = hook(mini);
        co_await std::move(write);
    } else {
        auto write = db.setSetting(Settings::miniOnExit, mini);
        co_await std::move(write);
    }
    auto adult = db.setHideAdultContent(hideAdult);
    co_await std::move(adult);
    // Marked last: if an earlier write throws, onboarding stays unmarked by this run.
    auto onboarded = db.setOnboarded();
    co_await std::move(onboarded);

    // The object may have been destroyed during an await; members and signals are off limits then.
    if (!self)
        co_return;
    m_busy = false;
    emit busyChanged();
    emit finished(db.playlistsSync().isEmpty() ? QStringLiteral("/setup") : QStringLiteral("/"));
}
