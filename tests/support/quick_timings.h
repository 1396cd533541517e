#pragma once

#include "services/net_fetch.h"

#include <chrono>

namespace test_support {

// Patient-download limits short enough for tests against local servers that never stall.
inline void useQuickPatientTimings()
{
    using namespace std::chrono_literals;
    PatientTimings t;
    t.slice = 20ms;
    t.headSilence = 500ms;
    t.headCap = 2s;
    t.bodySilence = 500ms;
    PatientTimings::setCurrent(t);
}

} // namespace test_support
