#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class DatabaseService;
class PlayerService;
class VpnService;

// The settings page: what each row shows (read from the value's owner at every change) and
// what each row does. The parental PIN flows ask for PINs through pinRequested; the page's
// dialog answers with submitPin or cancelPin.
class SettingsScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString audioLang READ audioLang NOTIFY changed FINAL)
    Q_PROPERTY(QString subLang READ subLang NOTIFY changed FINAL)
    Q_PROPERTY(QString liveBuffer READ liveBuffer NOTIFY changed FINAL)
    Q_PROPERTY(bool miniOnExit READ miniOnExit NOTIFY changed FINAL)
    Q_PROPERTY(bool hideAdult READ hideAdult NOTIFY changed FINAL)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY changed FINAL)
    Q_PROPERTY(bool smartRecs READ smartRecs NOTIFY changed FINAL)
    Q_PROPERTY(QString appLang READ appLang NOTIFY changed FINAL)
    Q_PROPERTY(int vpnState READ vpnState NOTIFY vpnChanged FINAL)
    Q_PROPERTY(bool vpnActive READ vpnActive NOTIFY vpnChanged FINAL)
    Q_PROPERTY(QString damagedKeyPath READ damagedKeyPath NOTIFY changed FINAL)
    Q_PROPERTY(bool clearingCache READ clearingCache NOTIFY busyChanged FINAL)
    Q_PROPERTY(bool pinPending READ pinPending NOTIFY pinPendingChanged FINAL)
    Q_PROPERTY(QVariantList audioChoices READ audioChoices CONSTANT FINAL)
    Q_PROPERTY(QVariantList subtitleChoices READ subtitleChoices CONSTANT FINAL)
    Q_PROPERTY(QVariantList bufferChoices READ bufferChoices CONSTANT FINAL)
    Q_PROPERTY(QVariantList languageChoices READ languageChoices CONSTANT FINAL)
    Q_PROPERTY(QString version READ version CONSTANT FINAL)

public:
    struct Services
    {
        AppState *state = nullptr;
        DatabaseService *store = nullptr;
        PlayerService *player = nullptr;
        VpnService *vpn = nullptr;
        // Where a damaged key file was kept aside ("" when none was).
        std::function<QString()> damagedKeyPath;
    };

    explicit SettingsScreenState(QObject *parent = nullptr);
    ~SettingsScreenState() override;
    // Tests hand in their own services; the page uses the process-wide ones.
    void setServices(Services services);

    // Choices as lists of { key, label } maps in the order shown; labels are Turkish keys of
    // the translation table except for the language names.
    static QVariantList audioChoices();
    static QVariantList subtitleChoices();
    static QVariantList bufferChoices();
    static QVariantList languageChoices();
    // The label of `key` among `choices` (translated when asked); an unknown key is shown as itself.
    Q_INVOKABLE static QString labelFor(const QVariantList &choices, const QString &key, bool translate);
    static QString version() { return QStringLiteral("1.0.0"); }

    [[nodiscard]] QString audioLang() const;
    [[nodiscard]] QString subLang() const;
    [[nodiscard]] QString liveBuffer() const;
    [[nodiscard]] bool miniOnExit() const;
    [[nodiscard]] bool hideAdult() const;
    [[nodiscard]] bool hasPin() const;
    [[nodiscard]] bool smartRecs() const;
    [[nodiscard]] QString appLang() const;
    [[nodiscard]] int vpnState() const;
    [[nodiscard]] bool vpnActive() const;
    [[nodiscard]] QString damagedKeyPath() const;
    [[nodiscard]] bool clearingCache() const { return m_clearingCache; }
    [[nodiscard]] bool pinPending() const { return m_pin != nullptr; }

    Q_INVOKABLE void chooseAudio(const QString &code);
    Q_INVOKABLE void chooseSubtitle(const QString &code);
    Q_INVOKABLE void chooseBuffer(const QString &seconds);
    Q_INVOKABLE void setMiniOnExit(bool on);
    Q_INVOKABLE void setSmartRecs(bool on);
    Q_INVOKABLE void chooseLanguage(const QString &code);
    Q_INVOKABLE void requestHideAdult(bool hide);
    Q_INVOKABLE void requestChangePin();
    Q_INVOKABLE void requestClearCache();
    // Called after the confirmation dialog's "Temizle".
    Q_INVOKABLE void confirmClearHistory();

    // The PIN dialog's answer: taken (true) only when it is exactly four digits.
    Q_INVOKABLE bool submitPin(const QString &pin);
    Q_INVOKABLE void cancelPin();
    static bool isPin(const QString &text);

    // The flows, awaitable for tests. Each gives whether it went through.
    QCoro::Task<bool> setHideAdult(bool hide);
    QCoro::Task<bool> verifyPin();
    QCoro::Task<bool> createPin();
    QCoro::Task<bool> changePin();
    QCoro::Task<void> clearCache();
    QCoro::Task<void> clearHistory();

signals:
    void changed();
    void vpnChanged();
    void busyChanged();
    void pinPendingChanged();
    // The page opens its PIN dialog with these (translated) texts.
    void pinRequested(const QString &title, const QString &help);
    // A short, translated message for the snack bar.
    void message(const QString &text);
    // The in-memory image cache is to be dropped (the page's window does it).
    void imageCacheClearRequested();

private:
    QCoro::Task<std::optional<QString>> askPin(QString title, QString help);
    void answerPin(std::optional<QString> pin);
    [[nodiscard]] AppState &state() const;
    [[nodiscard]] DatabaseService &store() const;
    [[nodiscard]] PlayerService &player() const;
    [[nodiscard]] VpnService &vpn() const;
    void watchVpn();

    Services m_services;
    std::shared_ptr<QPromise<std::optional<QString>>> m_pin;
    bool m_clearingCache = false;
    QMetaObject::Connection m_vpnWatch;
    QMetaObject::Connection m_localeWatch;
};
