#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>

// `co_await OwnedSleep(owner, duration)`: waits `duration`, or until `owner` is destroyed,
// whichever comes first. A coroutine that sleeps on behalf of an object (QCoro::sleepFor's timer
// belongs to nobody) would otherwise stay suspended for good once that object is gone, its frame
// never freed. After the wait, check a QPointer to the owner before touching it.
class OwnedSleep
{
public:
    OwnedSleep(QObject *owner, std::chrono::milliseconds duration)
        : m_owner(owner)
        , m_duration(duration)
    {}

    [[nodiscard]] bool await_ready() const noexcept { return m_owner.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        // The timer is the owner's child: it goes with the owner, and its end wakes the waiter.
        auto *timer = new QTimer(m_owner.data());
        timer->setSingleShot(true);
        auto woken = std::make_shared<bool>(false);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, waiting, woken] {
            *woken = true;
            timer->deleteLater();
            waiting.resume();
        });
        QObject::connect(timer, &QObject::destroyed, [waiting, woken] {
            if (*woken)
                return;
            *woken = true;
            waiting.resume();
        });
        timer->start(m_duration);
    }

    void await_resume() const noexcept {}

private:
    QPointer<QObject> m_owner;
    std::chrono::milliseconds m_duration;
};
