#pragma once
// The share of wall time this process spent on a CPU since construction: near 1 (or above, with
// several threads) for a busy loop, near 0 for a program that waits.

#include <ctime>

namespace vx::test {

class CpuUse {
public:
    CpuUse() : m_cpuStart(now(CLOCK_PROCESS_CPUTIME_ID)), m_wallStart(now(CLOCK_MONOTONIC)) {}

    double fraction() const
    {
        const double wall = now(CLOCK_MONOTONIC) - m_wallStart;
        return wall > 0 ? (now(CLOCK_PROCESS_CPUTIME_ID) - m_cpuStart) / wall : 0.0;
    }

private:
    static double now(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }

    double m_cpuStart;
    double m_wallStart;
};

}  // namespace vx::test
