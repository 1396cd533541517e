// A sleep on behalf of an object ends when the time is up, or when the object goes first.
#include "utils/owned_sleep.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

QCoro::Task<void> sleepThenMark(QObject *owner, std::chrono::milliseconds duration, bool *woke)
{
    co_await OwnedSleep(owner, duration);
    *woke = true;
}

} // namespace

class TestOwnedSleep : public QObject
{
    Q_OBJECT

private slots:
    void wakesWhenTheTimeIsUp()
    {
        QObject owner;
        bool woke = false;
        QElapsedTimer clock;
        clock.start();
        auto task = sleepThenMark(&owner, 50ms, &woke);
        QVERIFY(!woke);
        QTRY_VERIFY(woke);
        QVERIFY(clock.elapsed() >= 45);
        // The timer is gone once it has fired.
        QTRY_COMPARE(owner.findChildren<QTimer *>().size(), 0);
    }

    void wakesAtOnceWhenTheOwnerGoes()
    {
        auto owner = std::make_unique<QObject>();
        bool woke = false;
        auto task = sleepThenMark(owner.get(), 1h, &woke);
        QVERIFY(!woke);
        owner.reset();
        // Woken inside the owner's destruction, not an hour later.
        QVERIFY(woke);
    }

    void anOwnerAlreadyGoneDoesNotWait()
    {
        auto owner = std::make_unique<QObject>();
        QPointer<QObject> gone(owner.get());
        owner.reset();
        bool woke = false;
        auto task = sleepThenMark(gone.data(), 1h, &woke);
        QVERIFY(woke);
    }
};

QTEST_GUILESS_MAIN(TestOwnedSleep)
#include "tst_owned_sleep.moc"
