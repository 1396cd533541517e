#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent>

#include <exception>
#include <optional>
#include <type_traits>

// Runs fn on a background worker and awaits its result on the calling thread. An exception
// thrown by fn is rethrown to the awaiting coroutine as it was thrown (QtConcurrent alone would
// wrap anything that is not a QException into QUnhandledException and lose its message).
// fn gets copies of what it needs; nothing is shared with the caller while it runs.
namespace worker {

namespace detail {
template <typename R> struct Outcome
{
    std::optional<R> value;
    std::exception_ptr error;
};

template <> struct Outcome<void>
{
    std::exception_ptr error;
};
} // namespace detail

template <typename Fn> QCoro::Task<std::invoke_result_t<Fn>> runOn(QThreadPool *pool, Fn fn)
{
    using R = std::invoke_result_t<Fn>;
    auto job = [fn = std::move(fn)]() mutable {
        detail::Outcome<R> out;
        try {
            if constexpr (std::is_void_v<R>)
                fn();
            else
                out.value.emplace(fn());
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    };
    // Bound to a name before awaiting: g++ 12 mishandles temporaries inside co_await.
    QFuture<detail::Outcome<R>> future;
    if (pool)
        future = QtConcurrent::run(pool, std::move(job));
    else
        future = QtConcurrent::run(std::move(job));
    detail::Outcome<R> out = co_await future;
    if (out.error)
        std::rethrow_exception(out.error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*out.value);
}

template <typename Fn> QCoro::Task<std::invoke_result_t<Fn>> run(Fn fn)
{
    return runOn(QThreadPool::globalInstance(), std::move(fn));
}

} // namespace worker
