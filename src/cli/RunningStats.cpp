/*
 * add puts an open-sensor reading into the fault count and any other into the count, sum, minimum
 * and maximum; the first such reading seeds both extremes. stats leaves min, max and mean unset
 * when no reading counted.
 */
#include "cli/RunningStats.h"

#include <algorithm>

#include "module/Values.h"

namespace vx {

void RunningStats::add(int tenths)
{
    if (IsSensorFault(tenths)) {
        ++m_faults;
        return;
    }
    m_min = m_count == 0 ? tenths : std::min(m_min, tenths);
    m_max = m_count == 0 ? tenths : std::max(m_max, tenths);
    m_sum += tenths;
    ++m_count;
}

ReadingStats RunningStats::stats() const
{
    ReadingStats stats;
    stats.count = m_count;
    stats.faults = m_faults;
    if (m_count > 0) {
        stats.minTenths = m_min;
        stats.maxTenths = m_max;
        stats.meanTenths = static_cast<double>(m_sum) / static_cast<double>(m_count);
    }
    return stats;
}

}  // namespace vx
