#pragma once

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace test_support {

// A task started now and checked later, for tests that act while it waits (open a gate, count
// requests). Unlike a lambda coroutine, it owns everything it touches: a lambda's captures
// dangle once the lambda temporary is gone, at the first suspension.
//
//   Pending<std::optional<QString>> call(service.failover(id));
//   QTRY_COMPARE(server.requestCount(), 1);
//   gate->open();
//   QTRY_VERIFY(call.done());
//   QCOMPARE(call.result(), expected);
template <typename T> class Pending
{
public:
    explicit Pending(QCoro::Task<T> task)
        : m_state(std::make_shared<State>())
        , m_runner(run(std::move(task), m_state))
    {}

    [[nodiscard]] bool done() const { return m_state->done; }
    // The result; rethrows the task's exception. Only after done().
    [[nodiscard]] const T &result() const
    {
        if (!m_state->done)
            throw std::logic_error("task still running");
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return *m_state->value;
    }

private:
    struct State
    {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
    };

    static QCoro::Task<void> run(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            state->value = co_await std::move(task);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }

    std::shared_ptr<State> m_state;
    QCoro::Task<void> m_runner;
};

} // namespace test_support
