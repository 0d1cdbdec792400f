// The trend's store: statistics over the visible span (an open sensor is a fault, not a value),
// gaps in the lines, and memory that stays bounded however long the run.

#include <gtest/gtest.h>

#include <vector>

#include "module/RegisterMap.h"
#include "monitor/TrendStore.h"

namespace vx {
namespace {

constexpr int kOpen = kTemperatureFaultMarker;

ChannelValues All(int tenths)
{
    ChannelValues values;
    values.fill(tenths);
    return values;
}

struct StatsCase {
    const char* name;
    std::vector<int> readings;  // channel 1, one a second
    std::int64_t fromMs;
    std::optional<int> current;
    bool currentFault;
    std::size_t count, faults;
    int min, max;
    double mean;
};

class TrendStatistics : public ::testing::TestWithParam<StatsCase> {};

TEST_P(TrendStatistics, OverTheVisibleSpan)
{
    const StatsCase& c = GetParam();
    TrendStore store;
    for (std::size_t i = 0; i < c.readings.size(); ++i) {
        ChannelValues values = All(200);
        values[0] = c.readings[i];
        store.add(static_cast<std::int64_t>(i) * 1000, values);
    }
    const ChannelSummary s = store.summary(1, c.fromMs);
    EXPECT_EQ(s.current, c.current);
    EXPECT_EQ(s.currentFault, c.currentFault);
    EXPECT_EQ(s.count, c.count);
    EXPECT_EQ(s.faults, c.faults);
    if (c.count > 0) {
        EXPECT_EQ(s.minTenths, c.min);
        EXPECT_EQ(s.maxTenths, c.max);
        EXPECT_EQ(s.spreadTenths(), c.max - c.min);
        EXPECT_DOUBLE_EQ(s.meanTenths, c.mean);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrendStatistics,
    ::testing::Values(
        StatsCase{"Empty", {}, 0, std::nullopt, false, 0, 0, 0, 0, 0},
        StatsCase{"Steady", {250, 250, 250}, 0, 250, false, 3, 0, 250, 250, 250},
        StatsCase{"Spread", {249, 252, 250, 251}, 0, 251, false, 4, 0, 249, 252, 250.5},
        StatsCase{"Negative", {-5, -15, 0}, 0, 0, false, 3, 0, -15, 0, -20.0 / 3},
        StatsCase{"OpenSensorIsAFaultNotAValue", {250, kOpen, 252}, 0, 252, false, 2, 1, 250, 252, 251},
        StatsCase{"OpenNow", {250, 252, kOpen}, 0, kOpen, true, 2, 1, 250, 252, 251},
        StatsCase{"OpenThroughout", {kOpen, kOpen}, 0, kOpen, true, 0, 2, 0, 0, 0},
        StatsCase{"OnlyTheVisibleSpanCounts", {100, 100, 250, 252}, 2000, 252, false, 2, 0, 250, 252, 251},
        StatsCase{"CurrentEvenWhenOutsideTheSpan", {250}, 5000, 250, false, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<StatsCase>& info) { return std::string(info.param.name); });

TEST(TrendStoreTest, AnOpenSensorAndAMissedPollAreGapsInTheLine)
{
    TrendStore store;
    ChannelValues open = All(230);
    open[2] = kOpen;
    store.add(0, All(230));
    store.add(1000, open);
    store.addGap(2000);
    store.add(3000, All(231));
    const std::vector<TrendPoint> ch3 = store.series(3, 0, 100);
    ASSERT_EQ(ch3.size(), 4u);
    EXPECT_TRUE(ch3[0].tenths.has_value());
    EXPECT_FALSE(ch3[1].tenths.has_value());
    EXPECT_FALSE(ch3[2].tenths.has_value());
    EXPECT_DOUBLE_EQ(*ch3[3].tenths, 231);
    const std::vector<TrendPoint> ch1 = store.series(1, 0, 100);
    EXPECT_TRUE(ch1[1].tenths.has_value());
    EXPECT_FALSE(ch1[2].tenths.has_value());
    // A missed poll is neither a reading nor a fault.
    EXPECT_EQ(store.summary(3, 0).faults, 1u);
    EXPECT_EQ(store.summary(1, 0).count, 3u);
}

TEST(TrendStoreTest, ADayAtOnePollASecondStaysWithinTheCapAndKeepsItsStatisticsExact)
{
    TrendStore store;
    std::int64_t sum = 0;
    int lowest = 1 << 30, highest = -(1 << 30);
    constexpr std::int64_t kDay = 24 * 3600;
    std::size_t mostPoints = 0;
    for (std::int64_t s = 0; s < kDay; ++s) {
        // A slow wave over the day, plus a step every 7 s.
        const int tenths = static_cast<int>(200 + (s % 3600) / 36 + (s % 7));
        sum += tenths;
        lowest = std::min(lowest, tenths);
        highest = std::max(highest, tenths);
        store.add(s * 1000, All(tenths));
        ASSERT_LE(store.memoryBytes(), TrendStore::MemoryCapBytes());
        mostPoints = std::max(mostPoints, store.pointCount());
    }
    // 2 min raw (120) + the hour before in seconds (3600) + the rest in minutes (1378).
    EXPECT_LT(store.pointCount(), 5200u);
    const ChannelSummary all = store.summary(5, 0);
    EXPECT_EQ(all.count, static_cast<std::size_t>(kDay));
    EXPECT_EQ(all.minTenths, lowest);
    EXPECT_EQ(all.maxTenths, highest);
    EXPECT_DOUBLE_EQ(all.meanTenths, static_cast<double>(sum) / kDay);
    // The last minute is still exact, reading by reading.
    const ChannelSummary minute = store.summary(5, (kDay - 60) * 1000);
    EXPECT_EQ(minute.count, 60u);
    EXPECT_EQ(store.series(5, 0, 1000).size(), 1000u);
}

TEST(TrendStoreTest, FastPollsForLongerThanTheOldTierHoldsMergeItsBuckets)
{
    TrendStore store;
    // Four days at 40 polls a second would be 13.8 million readings; every tenth second is enough
    // to fill the minute tier past its capacity.
    for (std::int64_t t = 0; t < 4LL * 24 * 3600 * 1000; t += 100)
        store.add(t, All(static_cast<int>(t / 1000 % 100)));
    EXPECT_LE(store.memoryBytes(), TrendStore::MemoryCapBytes());
    EXPECT_GT(store.oldBucketWidthMs(), TrendStore::kOldWidthMs);
    EXPECT_EQ(store.summary(1, 0).count, 4u * 24 * 3600 * 10);
}

TEST(TrendStoreTest, ClearForgetsEverything)
{
    TrendStore store;
    store.add(0, All(1));
    store.clear();
    EXPECT_TRUE(store.empty());
    EXPECT_FALSE(store.summary(1, 0).current.has_value());
}

}  // namespace
}  // namespace vx
