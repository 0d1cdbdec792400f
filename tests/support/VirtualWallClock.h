#pragma once
// The calendar clock in virtual time: a fixed start (1 May 2024, 14:03:22.120) plus the time the
// scheduler has advanced.

#include "platform/WallClock.h"
#include "support/VirtualScheduler.h"

namespace vx::test {

class VirtualWallClock : public WallClock {
public:
    static constexpr int kStartMsOfDay = ((14 * 60 + 3) * 60 + 22) * 1000 + 120;
    static constexpr int kMsPerDay = 24 * 60 * 60 * 1000;

    explicit VirtualWallClock(VirtualScheduler& scheduler) : m_scheduler(scheduler) {}

    LocalTime now() override
    {
        const std::uint64_t ms = kStartMsOfDay + m_scheduler.elapsed();
        // Days are counted within May, which is as far as any test runs.
        return LocalTime{2024, 5, 1 + static_cast<int>(ms / kMsPerDay), static_cast<int>(ms % kMsPerDay)};
    }

private:
    VirtualScheduler& m_scheduler;
};

}  // namespace vx::test
