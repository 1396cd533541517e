#pragma once

#include "services/database_service.h"
#include "services/secret_box.h"

#include <QTemporaryDir>

#include <memory>

namespace test_support {

// A real store and secret key in a fresh temporary folder, opened and ready.
class TempStore
{
public:
    TempStore();
    // Reopens the same folder with a new service (as a restarted process would).
    void reopen();

    [[nodiscard]] QString dir() const { return m_dir.path(); }
    [[nodiscard]] QString storePath() const { return m_dir.filePath(QStringLiteral("prefs.sqlite")); }
    [[nodiscard]] QString keyPath() const { return m_dir.filePath(QStringLiteral("secret.key")); }
    DatabaseService &db() { return *m_db; }
    SecretBox &secrets() { return *m_secrets; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SecretBox> m_secrets;
    std::unique_ptr<DatabaseService> m_db;
};

// Points the process-wide store at a fresh folder inside `home` and opens it; panel calls a
// screen makes go to a closed port on this machine. For tests that drive real screens.
void useFreshProcessStore(const QTemporaryDir &home);

// Replaces the clock for the lifetime of the object.
class TestClock
{
public:
    explicit TestClock(qint64 startMs);
    ~TestClock();
    TestClock(const TestClock &) = delete;
    TestClock &operator=(const TestClock &) = delete;

    void set(qint64 ms) { m_now = ms; }
    void advance(qint64 ms) { m_now += ms; }
    [[nodiscard]] qint64 now() const { return m_now; }

private:
    qint64 m_now;
};

} // namespace test_support
