// The one summary of readings: runs merged (the trend store's buckets) give what the whole run
// gives, reading by reading, whatever the cut. The figures themselves are tabled in CalibrationTest.

#include <gtest/gtest.h>

#include "core/ReadingStats.h"
#include "module/RegisterMap.h"

namespace vx {
namespace {

TEST(RunningStats, RunsMergedSummariseAsTheWholeRun)
{
    const std::vector<int> readings = {231, kTemperatureFaultMarker, 229, -15, 400, kTemperatureFaultMarker, 230};
    const ReadingStats whole = SummarizeReadings(readings);
    ASSERT_EQ(whole.count, 5u);
    for (std::size_t cut = 0; cut <= readings.size(); ++cut) {
        RunningStats first;
        RunningStats second;
        for (std::size_t i = 0; i < readings.size(); ++i)
            (i < cut ? first : second).add(readings[i]);
        first.merge(second);
        const ReadingStats got = first.stats();
        EXPECT_EQ(got.count, whole.count) << cut;
        EXPECT_EQ(got.faults, whole.faults) << cut;
        EXPECT_EQ(got.minTenths, whole.minTenths) << cut;
        EXPECT_EQ(got.maxTenths, whole.maxTenths) << cut;
        EXPECT_DOUBLE_EQ(got.meanTenths, whole.meanTenths) << cut;
    }
    EXPECT_EQ(RunningStats().stats().count, 0u);
}

}  // namespace
}  // namespace vx
