#pragma once
#include <cstdint>

namespace vx {

// The system's millisecond tick counter: 32 bits, only grows, wraps after about 49.7 days.
// Elapsed time is always `now - then` in unsigned 32-bit arithmetic, which the wrap leaves right.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual std::uint32_t GetTickCount() = 0;
};

inline std::uint32_t ElapsedMs(std::uint32_t now, std::uint32_t then) { return now - then; }

}  // namespace vx
