/*
 * Answers nowMs() from a replacement function held in one process-wide static, or from the system
 * clock while that is empty.
 */
#include "utils/clock.h"

#include <QDateTime>

namespace {
Clock::NowFn &overrideFn()
{
    static Clock::NowFn fn;
    return fn;
}
} // namespace

qint64 Clock::nowMs()
{
    const auto &fn = overrideFn();
    return fn ? fn() : QDateTime::currentMSecsSinceEpoch();
}

void Clock::setOverride(NowFn fn)
{
    overrideFn() = std::move(fn);
}
