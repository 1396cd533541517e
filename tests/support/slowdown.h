#pragma once

#include <chrono>

// Sanitizer builds run several times slower, and a loaded machine slower still. Tests that
// shorten the product's time-outs to a fraction of a second stretch them, and the delays they
// measure against, by this factor there, so they check behaviour and not the instrumentation's
// speed.
namespace test_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSlowdown = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kSlowdown = 5;
#else
inline constexpr int kSlowdown = 1;
#endif
#else
inline constexpr int kSlowdown = 1;
#endif

constexpr std::chrono::milliseconds slow(std::chrono::milliseconds d)
{
    return d * kSlowdown;
}

} // namespace test_support
