#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <time.h>
#include <vector>

namespace bench {

inline double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// CPU time the calling thread has used, in milliseconds: unlike the wall clock it does not
// count the time other threads and processes held the cores.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Turns the event loop for `ms` milliseconds.
inline void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Turns the event loop until done() or `ms` milliseconds have passed, looking again at least every
// `sliceMs`; false on the timeout.
template <typename Fn> bool waitFor(Fn done, int ms, int sliceMs = 10)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
    }
    return true;
}

// Resident memory right now (the peak above includes transient parse buffers).
inline double currentRssMb()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

struct Timing
{
    double coldMs = 0;
    double warmMedianMs = 0;
};

// Runs fn once cold (first touch of its memory in this process) and `warmRuns` more times.
// `reset` runs untimed before each run (freeing the previous result, say).
inline Timing measure(int warmRuns, const std::function<void()> &fn, const std::function<void()> &reset = {})
{
    QElapsedTimer t;
    if (reset)
        reset();
    t.start();
    fn();
    Timing result;
    result.coldMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    std::vector<double> warm;
    for (int i = 0; i < warmRuns; ++i) {
        if (reset)
            reset();
        t.restart();
        fn();
        warm.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(warm.begin(), warm.end());
    result.warmMedianMs = warm.empty() ? result.coldMs : warm[warm.size() / 2];
    return result;
}

inline void printRow(const char *what, const Timing &t)
{
    std::printf("| %-46s | %10.1f | %10.1f |\n", what, t.coldMs, t.warmMedianMs);
}

inline void printHeader()
{
    std::printf("| %-46s | %10s | %10s |\n", "step", "cold ms", "warm ms");
    std::printf("|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str());
}

} // namespace bench
