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
    m_db.reset();
    m_secrets = std::make_unique<SecretBox>(keyPath());
    m_db = std::make_unique<DatabaseService>(DatabaseService::Options{storePath(), dir(), m_secrets.get()});
    await(m_db->init());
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
