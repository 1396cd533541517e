/*
 * Opens real stores for tests, in a temporary folder or process-wide, and swaps the clock. Both
 * store paths wait for init(), so callers get an opened store.
 */
#include "support/temp_store.h"

#include "support/await.h"
#include "utils/clock.h"

namespace test_support {

TempStore::TempStore()
{
    reopen();
}

void TempStore::reopen()
{
    // The service holds a raw pointer to the SecretBox, so it goes first and is rebuilt last.
    m_db.reset();
    m_secrets = std::make_unique<SecretBox>(keyPath());
    m_db = std::make_unique<DatabaseService>(DatabaseService::Options{storePath(), dir(), m_secrets.get()});
    await(m_db->init());
}

void useFreshProcessStore(const QTemporaryDir &home)
{
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("ZENVIO_DEMO_PANEL", "http://127.0.0.1:9");
    await(DatabaseService::instance().init());
}

TestClock::TestClock(qint64 startMs)
    : m_now(startMs)
{
    Clock::setOverride([this] { return m_now; });
}

TestClock::~TestClock()
{
    Clock::setOverride({});
}

} // namespace test_support
