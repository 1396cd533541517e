#pragma once

#include <QtGlobal>

#include <functional>

// The one source of "now" for every time-dependent rule. Tests replace it.
class Clock
{
public:
    using NowFn = std::function<qint64()>;

    // Milliseconds since the Unix epoch.
    static qint64 nowMs();

    // Replaces the time source; an empty function restores the system clock.
    static void setOverride(NowFn fn);
};
