#pragma once
// A channel's readings summed up: count, open-sensor readings, minimum, maximum, mean and spread.
// One type computes them for the whole tree (the calibration, the commissioning record, watch's
// summary and the monitor's trend store): RunningStats, in constant memory, readings added one at
// a time or runs merged. ReadingStats is what it gives, as the record and the windows show it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx {

// Readings in tenths. An open sensor's reading (-2048) is counted apart and kept out of the rest.
struct ReadingStats {
    std::size_t count = 0;   // readings that are temperatures
    std::size_t faults = 0;  // open-sensor readings
    double meanTenths = 0;
    int minTenths = 0;
    int maxTenths = 0;
    int spreadTenths() const { return maxTenths - minTenths; }
};

// The summary as readings come, in 24 bytes: the trend store keeps one a channel in each of its
// thousands of buckets, watch one a channel for weeks. The mean is the exact sum over the count.
// A reading is one of the module's 16-bit registers (a wider value is taken at the nearest end).
class RunningStats {
public:
    void add(int tenths);
    // As if `other`'s readings had been added here.
    void merge(const RunningStats& other);

    std::uint64_t count() const { return m_count; }
    double meanTenths() const;  // 0 when there is no temperature
    ReadingStats stats() const;

private:
    std::int64_t m_sum = 0;
    std::uint64_t m_count = 0;
    std::uint32_t m_faults = 0;
    std::int16_t m_min = 0;
    std::int16_t m_max = 0;
};

ReadingStats SummarizeReadings(const std::vector<int>& tenths);

}  // namespace vx
