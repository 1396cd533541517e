#pragma once

#include <QCoroTask>
#include <QLoggingCategory>

#include <exception>

// Starts a task that nobody awaits. Whatever it throws is caught and logged here: an exception
// escaping an unawaited task would otherwise vanish without a trace.
template <typename T> void runDetached(QCoro::Task<T> task, const QLoggingCategory &category, const char *what)
{
    [](QCoro::Task<T> t, const QLoggingCategory *cat, const char *label) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            qCWarning((*cat)) << label << "failed:" << e.what();
        } catch (...) {
            qCWarning((*cat)) << label << "failed";
        }
    }(std::move(task), &category, what);
}
