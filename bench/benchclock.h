#pragma once

#include <cstdint>
#include <time.h>

namespace klb {

// The one clock of every benchmark: CLOCK_MONOTONIC, shared by all processes on the machine, so the
// driver's stamps and what the programs print compare.
inline std::int64_t monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

inline void sleepMs(int ms)
{
    const timespec span{ms / 1000, (ms % 1000) * 1000000L};
    ::nanosleep(&span, nullptr);
}

} // namespace klb
