#pragma once
// How long bytes take on a serial line, for the hosts that serve the simulated module in real
// time (a pseudo-terminal, a network gateway's serial side).

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "port/LineTiming.h"

namespace vx::sim {

using LineClock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

// A request ends after the end-of-frame silence (port/LineTiming.h): 3.6 ms at 9600 bit/s, 117 ms
// at 300. Hosts hand bytes over with scheduling jitter, so never less than 5 ms.
constexpr Micros kMinSilence{5000};

inline Micros WireTime(std::size_t bytes, std::int32_t rate)
{
    return Micros(static_cast<std::int64_t>(LineTiming::LineTimeUs(bytes, std::max(rate, 1))));
}

inline Micros Silence(std::int32_t rate)
{
    return std::max(kMinSilence, Micros(static_cast<std::int64_t>(LineTiming::FrameSilenceUs(std::max(rate, 1)))));
}

// Milliseconds for poll(), rounded up so that it never wakes before the deadline.
inline int PollTimeout(LineClock::time_point now, LineClock::time_point deadline)
{
    if (deadline <= now)
        return 0;
    const auto us = std::chrono::duration_cast<Micros>(deadline - now).count();
    return static_cast<int>(std::min<std::int64_t>((us + 999) / 1000, 60 * 60 * 1000));
}

}  // namespace vx::sim
