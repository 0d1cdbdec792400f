#pragma once
#include <cstdint>

#include "platform/WallClock.h"
#include "support/VirtualScheduler.h"

namespace vx::test {

// A wall clock that follows the virtual one: 2024-03-05 14:07:09.000 in Beijing at the start.
class VirtualWallClock : public WallClock {
public:
    explicit VirtualWallClock(VirtualScheduler& clock) : m_clock(clock) {}
    WallTime now() override { return WallTime{kStartEpochMs + static_cast<std::int64_t>(m_clock.elapsed()), 480}; }
    static constexpr std::int64_t kStartEpochMs = 1709618829000;  // 2024-03-05T06:07:09Z

private:
    VirtualScheduler& m_clock;
};

}  // namespace vx::test
