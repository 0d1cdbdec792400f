#pragma once
// The summary of a channel's readings as they come, in constant memory: count, open-sensor
// readings, minimum, maximum and mean. A watch left running for weeks keeps four numbers a
// channel, not every reading.

#include <cstdint>

#include "core/Calibration.h"

namespace vx {

class RunningStats {
public:
    // A reading in tenths; an open sensor's marker is counted as a fault, not a temperature.
    void add(int tenths);
    // As SummarizeReadings gives it for the same readings.
    ReadingStats stats() const;

private:
    std::size_t m_count = 0;
    std::size_t m_faults = 0;
    std::int64_t m_sum = 0;
    int m_min = 0;
    int m_max = 0;
};

}  // namespace vx
