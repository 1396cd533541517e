#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class DatabaseService;
class LocaleNotifier;

// The first-run choices: language (applied at once), the mini player on leaving the player and
// hiding adult categories (both stored only on "Devam").
class WelcomeScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString language READ language NOTIFY languageChanged FINAL)
    Q_PROPERTY(bool mini READ mini WRITE setMini NOTIFY miniChanged FINAL)
    Q_PROPERTY(bool hideAdult READ hideAdult WRITE setHideAdult NOTIFY hideAdultChanged FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged FINAL)

public:
    // Stores the mini-player choice (the player service installs it); without it the setting
    // is written to the store directly.
    static std::function<QCoro::Task<void>(bool)> &setMiniOnExitHook();

    explicit WelcomeScreenState(QObject *parent = nullptr);
    void setStore(DatabaseService *store);
    // The owner of the application language (the process-wide one unless set).
    void setLocaleNotifier(LocaleNotifier *notifier) { m_locale = notifier; }

    [[nodiscard]] QString language() const;
    Q_INVOKABLE void chooseLanguage(const QString &code);

    [[nodiscard]] bool mini() const;
    void setMini(bool mini);
    [[nodiscard]] bool hideAdult() const;
    void setHideAdult(bool hide);
    [[nodiscard]] bool busy() const { return m_busy; }

    // "Devam": stores the choices and the onboarding mark, then asks for the next route.
    Q_INVOKABLE void continueOnward();
    QCoro::Task<void> runContinue();

signals:
    void languageChanged();
    void miniChanged();
    void hideAdultChanged();
    void busyChanged();
    // The whole navigation stack is to be replaced by this route ("/setup" or "/").
    void finished(const QString &route);
    void failed(const QString &message);

private:
    DatabaseService &store() const;
    void loadChoices() const;

    DatabaseService *m_store = nullptr;
    LocaleNotifier *m_locale = nullptr;
    // Read from their owners at the first read, then held here until "Devam".
    mutable bool m_loaded = false;
    mutable bool m_mini = true;
    mutable bool m_hideAdult = true;
    bool m_busy = false;
};
