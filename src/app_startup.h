#pragma once

#include <QCoroTask>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class PlayerService;
class QQmlApplicationEngine;
class QQuickWindow;

// What went wrong when the application could not start, and what the user can do about it.
struct StartupFailure
{
    // The cause in a line, for the window and the log.
    QString detail;
    // Set when the preferences store could not be read or written: it can be moved aside so
    // that the next start begins afresh (it is never deleted).
    QString storePath;
};

class StartupError : public std::runtime_error
{
public:
    explicit StartupError(StartupFailure failure)
        : std::runtime_error(failure.detail.toStdString())
        , m_failure(std::move(failure))
    {}
    [[nodiscard]] const StartupFailure &failure() const { return m_failure; }

private:
    StartupFailure m_failure;
};

// Brings the services up in their fixed order, then shows the window. Each step is awaited
// before the next; later services slot into their place in this sequence. Throws StartupError
// when a step the application cannot run without fails.
QCoro::Task<void> startApplication(QQmlApplicationEngine &engine);

// The language the user reads the system in: the first display language (uiLanguages), not
// the regional format, which Windows reports as the system locale's language.
QLocale displayLocale(const QStringList &uiLanguages, const QLocale &fallback);

// Moves the store file (and SQLite's companion files beside it) aside under a dated name in
// the same folder. Returns the new name of the store file, or none with `error` set.
std::optional<QString> moveStoreAside(const QString &storePath, QString *error);

// A plain window with the failure and what the user can do: move a damaged store aside and
// start again, or close. Created on `engine`; the caller shows it.
QQuickWindow *createStartupFailureWindow(QQmlApplicationEngine &engine, const StartupFailure &failure);

// The first-run screen stores the mini-player choice through the player service, which tells
// everyone who shows the preference.
void connectFirstRunToPlayer(PlayerService &player);
