/*
 * Keeps a constant-size summary of one channel's readings. add folds in one reading, merge folds
 * in another summary, and stats turns the sums into a ReadingStats. SummarizeReadings runs add
 * over a list.
 */
#include "core/ReadingStats.h"

#include <algorithm>

#include "module/Values.h"

namespace vx {

static_assert(sizeof(RunningStats) == 24, "the trend store's memory cap counts on 24 bytes a channel a bucket");

void RunningStats::add(int tenths)
{
    // An open-sensor reading only counts as a fault. It never touches the minimum, maximum or sum.
    if (IsSensorFault(tenths)) {
        ++m_faults;
        return;
    }
    // A value that does not fit 16 bits is taken at the nearest end: 40000 becomes 32767.
    const auto value = static_cast<std::int16_t>(std::clamp(tenths, -32768, 32767));
    // The first reading sets both ends, since the zeroed fields were never a reading.
    m_min = m_count == 0 ? value : std::min(m_min, value);
    m_max = m_count == 0 ? value : std::max(m_max, value);
    m_sum += value;
    ++m_count;
}

void RunningStats::merge(const RunningStats& other)
{
    m_faults += other.m_faults;
    // A summary with no temperatures adds only its faults.
    if (other.m_count == 0)
        return;
    m_min = m_count == 0 ? other.m_min : std::min(m_min, other.m_min);
    m_max = m_count == 0 ? other.m_max : std::max(m_max, other.m_max);
    m_sum += other.m_sum;
    m_count += other.m_count;
}

double RunningStats::meanTenths() const
{
    return m_count == 0 ? 0.0 : static_cast<double>(m_sum) / static_cast<double>(m_count);
}

ReadingStats RunningStats::stats() const
{
    ReadingStats stats;
    stats.count = static_cast<std::size_t>(m_count);
    stats.faults = m_faults;
    // With no temperatures, the minimum, maximum and mean stay 0.
    if (m_count > 0) {
        stats.minTenths = m_min;
        stats.maxTenths = m_max;
        stats.meanTenths = meanTenths();
    }
    return stats;
}

ReadingStats SummarizeReadings(const std::vector<int>& tenths)
{
    RunningStats running;
    for (const int value : tenths)
        running.add(value);
    return running.stats();
}

}  // namespace vx
