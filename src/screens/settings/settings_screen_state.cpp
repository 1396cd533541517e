/*
 * Backs a settings page whose rows hold no copy of their values: each getter asks the store, the
 * player, the app state or the VPN service, and changed() or vpnChanged() makes the bindings read
 * again. Actions start a coroutine on the owning service and let it run detached. The PIN flows
 * are coroutines too: askPin() parks one on a promise kept in m_pin until submitPin(), cancelPin()
 * or the destructor answers it. Since the page can close during a wait, code that touches it after
 * a co_await first checks a QPointer.
 */
#include "screens/settings/settings_screen_state.h"

#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "player/player_service.h"
#include "providers/app_provider.h"
#include "services/database_service.h"
#include "services/secret_box.h"
#include "services/vpn_service.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <QCoroFuture>
#include <QPointer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QVariantMap choice(const QString &key, const QString &label)
{
    return {{u"key"_s, key}, {u"label"_s, label}};
}

QVariantList languageNames()
{
    return {choice(u"tr"_s, u"Türkçe"_s), choice(u"en"_s, u"İngilizce"_s), choice(u"de"_s, u"Almanca"_s),
            choice(u"fr"_s, u"Fransızca"_s), choice(u"ar"_s, u"Arapça"_s)};
}

} // namespace

SettingsScreenState::SettingsScreenState(QObject *parent)
    : QObject(parent)
{
    // With an empty set the accessors fall back to the process-wide instances. The call also makes
    // the first VPN and locale connections, so a page that never gets its own services still
    // follows both.
    setServices({});
}

SettingsScreenState::~SettingsScreenState()
{
    // A flow still waiting for a PIN ends as cancelled; it sees the page gone and stops.
    if (m_pin) {
        // The waiting flow reads a result when it resumes, so one has to be added before finish().
        auto pin = std::move(m_pin);
        pin->addResult(std::nullopt);
        pin->finish();
    }
}

void SettingsScreenState::setServices(Services services)
{
    // Stored before anything else, because watchVpn() and state() below look their service up in
    // m_services.
    m_services = std::move(services);
    watchVpn();
    // Drops the link to the former locale provider, which could otherwise still trigger changed().
    // On the first call the handle is empty and this does nothing.
    disconnect(m_localeWatch);
    if (LocaleNotifier *locale = state().localeProvider())
        m_localeWatch = connect(locale, &LocaleNotifier::localeChanged, this, &SettingsScreenState::changed);
    // The values now come from other owners, so both groups of properties have to be read again.
    emit changed();
    emit vpnChanged();
}

void SettingsScreenState::watchVpn()
{
    // Without this, a second setServices() would leave two connections, and a replaced VPN service
    // would still emit vpnChanged().
    disconnect(m_vpnWatch);
    m_vpnWatch = connect(&vpn(), &VpnService::changed, this, &SettingsScreenState::vpnChanged);
}

AppState &SettingsScreenState::state() const
{
    // The fallback is decided for each service on its own, so a set may replace just one of them.
    // The store, player and VPN accessors work the same way.
    return m_services.state ? *m_services.state : AppState::instance();
}

DatabaseService &SettingsScreenState::store() const
{
    return m_services.store ? *m_services.store : DatabaseService::instance();
}

PlayerService &SettingsScreenState::player() const
{
    return m_services.player ? *m_services.player : PlayerService::instance();
}

VpnService &SettingsScreenState::vpn() const
{
    return m_services.vpn ? *m_services.vpn : VpnService::instance();
}

// --- choices -------------------------------------------------------------------------------------

QVariantList SettingsScreenState::audioChoices()
{
    return languageNames();
}

QVariantList SettingsScreenState::subtitleChoices()
{
    QVariantList out = languageNames();
    out << choice(u"off"_s, u"Kapalı"_s);
    return out;
}

QVariantList SettingsScreenState::bufferChoices()
{
    // The keys are whole seconds as text, the form liveBuffer() returns and chooseBuffer() parses.
    // A key written as "06" would no longer match a buffer of 6 seconds.
    return {choice(u"2"_s, u"Hızlı · 2 sn"_s), choice(u"6"_s, u"Normal · 6 sn"_s), choice(u"12"_s, u"Yüksek · 12 sn"_s),
            choice(u"20"_s, u"En yüksek · 20 sn"_s)};
}

QVariantList SettingsScreenState::languageChoices()
{
    QVariantList out;
    for (const auto &[code, name] : I18n::appLanguages())
        out << choice(code, name);
    return out;
}

// Returns at the first matching key. With bufferChoices(), "12" gives "Yüksek · 12 sn", while "15"
// is not in the list and comes back as "15".
QString SettingsScreenState::labelFor(const QVariantList &choices, const QString &key, bool translate)
{
    for (const QVariant &c : choices) {
        const QVariantMap m = c.toMap();
        if (m.value(u"key"_s).toString() == key) {
            const QString label = m.value(u"label"_s).toString();
            return translate ? tx(label) : label;
        }
    }
    return key;
}

// --- values --------------------------------------------------------------------------------------

QString SettingsScreenState::audioLang() const
{
    return store().getSetting(u"audio_lang"_s, u"tr"_s);
}

QString SettingsScreenState::subLang() const
{
    return store().getSetting(u"sub_lang"_s, u"tr"_s);
}

QString SettingsScreenState::liveBuffer() const
{
    return QString::number(player().liveBufferSecs());
}

bool SettingsScreenState::miniOnExit() const
{
    return store().getSetting(u"mini_on_exit"_s, true);
}

bool SettingsScreenState::hideAdult() const
{
    return store().hideAdultContent();
}

bool SettingsScreenState::hasPin() const
{
    return store().hasParentalPin();
}

bool SettingsScreenState::smartRecs() const
{
    return state().smartRecs();
}

QString SettingsScreenState::appLang() const
{
    const LocaleNotifier *locale = state().localeProvider();
    // Without a locale provider the row shows the language I18n is using at the moment.
    return locale ? locale->lang() : I18n::lang();
}

int SettingsScreenState::vpnState() const
{
    return vpn().stateValue();
}

bool SettingsScreenState::vpnActive() const
{
    // Derived from the proxy the VPN service offers to mpv, not from stateValue(): an empty proxy
    // means inactive.
    return !vpn().mpvProxy().isEmpty();
}

QString SettingsScreenState::damagedKeyPath() const
{
    return m_services.damagedKeyPath ? m_services.damagedKeyPath() : SecretBox::instance().damagedKeyPath();
}

// --- simple rows ---------------------------------------------------------------------------------

void SettingsScreenState::chooseAudio(const QString &code)
{
    // A QCoro task starts running at once, so the player has already worked up to its first
    // suspension when changed() is emitted. Nothing emits again when the task ends, so the row
    // relies on the new value being readable by then.
    runDetached(player().setPreferredLanguages(code, std::nullopt), lcState(), "audio language");
    emit changed();
}

void SettingsScreenState::chooseSubtitle(const QString &code)
{
    runDetached(player().setPreferredLanguages(std::nullopt, code), lcState(), "subtitle language");
    emit changed();
}

void SettingsScreenState::chooseBuffer(const QString &seconds)
{
    bool ok = false;
    // Text that is not a whole number, such as "" or "6s", is dropped without touching the player.
    const int value = seconds.toInt(&ok);
    if (!ok)
        return;
    runDetached(player().setLiveBufferSecs(value), lcState(), "live buffer");
    emit changed();
}

void SettingsScreenState::setMiniOnExit(bool on)
{
    runDetached(player().setMiniOnExit(on), lcState(), "mini player on exit");
    emit changed();
}

void SettingsScreenState::setSmartRecs(bool on)
{
    // The page and the app state get separate guards, because the page may close during the write
    // while the app state must still take the new value.
    QPointer<SettingsScreenState> self(this);
    AppState *app = &state();
    QPointer<AppState> appGuard(app);
    // Everything is passed as a parameter and nothing is captured. Parameters are kept in the
    // coroutine's own frame, while captures would die with the lambda object when setSmartRecs()
    // returns.
    auto run = [](QPointer<SettingsScreenState> self, QPointer<AppState> app, DatabaseService *db,
                  bool on) -> QCoro::Task<void> {
        co_await db->setSmartRecs(on);
        if (app)
            app->setSmartRecs(on);
        // Comes after the app state has changed, since smartRecs() reads from there; an earlier
        // signal would show the old value.
        if (self)
            emit self->changed();
    };
    runDetached(run(self, appGuard, &store(), on), lcState(), "smart recommendations");
}

void SettingsScreenState::chooseLanguage(const QString &code)
{
    if (LocaleNotifier *locale = state().localeProvider())
        locale->setLocale(code);
    emit changed();
}

// --- PIN -----------------------------------------------------------------------------------------

bool SettingsScreenState::isPin(const QString &text)
{
    static const QRegularExpression fourDigits(u"^[0-9]{4}$"_s);
    return fourDigits.match(text).hasMatch();
}

bool SettingsScreenState::submitPin(const QString &pin)
{
    // A malformed PIN leaves the question open, so the dialog can stay up for another try. With no
    // question pending the answer is refused as well.
    if (!m_pin || !isPin(pin))
        return false;
    answerPin(pin);
    return true;
}

void SettingsScreenState::cancelPin()
{
    if (m_pin)
        answerPin(std::nullopt);
}

void SettingsScreenState::answerPin(std::optional<QString> pin)
{
    // Needs a pending question; both callers check for one. Moving the promise out empties m_pin
    // first, so pinPending() already reads false when the signal fires, and the resumed flow can
    // ask its next question without meeting the old one.
    auto promise = std::move(m_pin);
    emit pinPendingChanged();
    promise->addResult(std::move(pin));
    promise->finish();
}

QCoro::Task<std::optional<QString>> SettingsScreenState::askPin(QString title, QString help)
{
    QPointer<SettingsScreenState> self(this);
    // A new question replaces an unanswered one (which ends as cancelled).
    cancelPin();
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> answer = promise->future();
    // Stored before the signals, so that a handler of pinRequested that answers straight away
    // finds the promise. The co_await below then simply gets a finished future.
    m_pin = promise;
    emit pinPendingChanged();
    emit pinRequested(title, help);
    std::optional<QString> pin = co_await answer;
    if (!self)
        co_return std::nullopt;
    co_return pin;
}

QCoro::Task<bool> SettingsScreenState::verifyPin()
{
    QPointer<SettingsScreenState> self(this);
    const auto pin = co_await askPin(tx(u"Ebeveyn PIN'i"_s), tx(u"PIN'i gir"_s));
    if (!self || !pin)
        co_return false;
    // One try per call: a wrong PIN gives a message and ends the flow, while a cancelled dialog
    // ends it silently.
    if (store().verifyParentalPin(*pin))
        co_return true;
    emit message(tx(u"PIN hatalı"_s));
    co_return false;
}

QCoro::Task<bool> SettingsScreenState::createPin()
{
    QPointer<SettingsScreenState> self(this);
    const auto first =
        co_await askPin(tx(u"Yeni ebeveyn PIN'i"_s), tx(u"Çocukların bilmediği 4 haneli bir PIN belirle"_s));
    if (!self || !first)
        co_return false;
    const auto second = co_await askPin(tx(u"PIN'i tekrar gir"_s), tx(u"Onaylamak için aynı PIN'i gir"_s));
    if (!self || !second)
        co_return false;
    // Nothing is stored until both entries agree. "1234" followed by "1243" gives the message and
    // leaves any earlier PIN in place.
    if (*first != *second) {
        emit message(tx(u"PIN'ler eşleşmedi"_s));
        co_return false;
    }
    co_await store().setParentalPin(*first);
    // Emitted after the write so that hasPin is read with the PIN stored. The flow still counts as
    // successful if the page closed meanwhile.
    if (self)
        emit self->changed();
    co_return true;
}

QCoro::Task<bool> SettingsScreenState::changePin()
{
    QPointer<SettingsScreenState> self(this);
    // The new PIN is not asked for until the current one has been accepted.
    const bool verified = co_await verifyPin();
    if (!self || !verified)
        co_return false;
    co_return co_await createPin();
}

QCoro::Task<bool> SettingsScreenState::setHideAdult(bool hide)
{
    QPointer<SettingsScreenState> self(this);
    if (!hide) {
        // Hiding needs no permission, showing does. When no PIN exists yet the user has to create
        // one, and completing that counts as the permission.
        const bool allowed = store().hasParentalPin() ? co_await verifyPin() : co_await createPin();
        if (!self)
            co_return false;
        if (!allowed) {
            // The switch flipped on screen; read the unchanged value back.
            emit changed();
            co_return false;
        }
    }
    AppState *app = &state();
    // Taken before the write, while the page still exists. Afterwards the page may be gone, but
    // the channel lists must be reloaded all the same, so that step depends on this guard and not
    // on self.
    QPointer<AppState> appGuard(app);
    // The store answers with the new value at once; the switch shows it before the write ends.
    auto write = store().setHideAdultContent(hide);
    emit changed();
    co_await std::move(write);
    if (self)
        emit self->changed();
    // The category lists follow the new value.
    if (appGuard && appGuard->activePlaylist())
        co_await appGuard->channelsProvider()->loadFromPlaylist(*appGuard->activePlaylist());
    co_return true;
}

void SettingsScreenState::requestHideAdult(bool hide)
{
    runDetached(setHideAdult(hide), lcState(), "adult content switch");
}

void SettingsScreenState::requestChangePin()
{
    runDetached(changePin(), lcState(), "parental PIN change");
}

// --- cache and history ---------------------------------------------------------------------------

QCoro::Task<void> SettingsScreenState::clearCache()
{
    QPointer<SettingsScreenState> self(this);
    // The flag is set before the first suspension, so a second press during a run returns here
    // without clearing or reloading again.
    if (m_clearingCache)
        co_return;
    m_clearingCache = true;
    emit busyChanged();
    AppState *app = &state();
    QPointer<AppState> appGuard(app);
    co_await store().clearAllChannelCaches();
    if (self)
        emit self->imageCacheClearRequested();
    auto outcome = ChannelsNotifier::LoadOutcome::Loaded;
    QString error;
    if (appGuard && appGuard->activePlaylist()) {
        outcome = co_await appGuard->channelsProvider()->loadFromPlaylist(*appGuard->activePlaylist());
        // Checked again because the app state may have gone away during the reload.
        if (appGuard)
            error = appGuard->channelsProvider()->errorMessage();
    }
    if (!self)
        co_return;
    // Cleared before the message is chosen, so the row is usable again whatever the outcome. An
    // outcome that is neither Failed nor Loaded ends without a message.
    m_clearingCache = false;
    emit busyChanged();
    // Only a list that really came back is reported as renewed.
    if (outcome == ChannelsNotifier::LoadOutcome::Failed)
        emit message(error.isEmpty() ? tx(u"Önbellek temizlendi, liste yenilenemedi"_s)
                                     : txf(u"Önbellek temizlendi, liste yenilenemedi: {error}"_s, {{"error", error}}));
    else if (outcome == ChannelsNotifier::LoadOutcome::Loaded)
        emit message(tx(u"Önbellek temizlendi, liste yenilendi"_s));
}

void SettingsScreenState::requestClearCache()
{
    runDetached(clearCache(), lcState(), "cache clearing");
}

QCoro::Task<void> SettingsScreenState::clearHistory()
{
    AppState *app = &state();
    // No guard for the page is needed here: after the wait the coroutine uses nothing but this
    // pointer. The version is bumped once the clearing has finished, so a reader reacting to it
    // does not run ahead of the store.
    QPointer<AppState> appGuard(app);
    co_await store().clearWatchHistory();
    if (appGuard)
        appGuard->bumpHistoryVersion();
}

void SettingsScreenState::confirmClearHistory()
{
    runDetached(clearHistory(), lcState(), "history clearing");
}
