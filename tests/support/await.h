#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Runs the event loop until a task finishes and gives its result, rethrowing its exception.
// QCoro::waitFor() hangs on a task that throws; this wrapper catches inside the coroutine.
namespace test_support {

struct AwaitTimeout : std::runtime_error
{
    AwaitTimeout()
        : std::runtime_error("task did not finish in time")
    {}
};

namespace detail {
// What a capture coroutine reports. Shared with it: after a timeout the test moves on, and a task
// that finishes later still writes into live memory.
template <typename T> struct Outcome
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
};

template <> struct Outcome<void>
{
    std::exception_ptr error;
    bool done = false;
};

template <typename T> QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out->result = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

inline void spin(const bool &done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!done) {
        if (deadline.hasExpired())
            throw AwaitTimeout();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}
} // namespace detail

template <typename T> T await(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    auto out = std::make_shared<detail::Outcome<T>>();
    auto runner = detail::capture<T>(std::move(task), out);
    detail::spin(out->done, timeout);
    if (out->error)
        std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out->result);
}

} // namespace test_support
