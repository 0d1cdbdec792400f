/*
 * Checks the offset-calibration arithmetic with table-driven cases. SummarizeReadings turns raw
 * readings in tenths of a degree into a count, a fault count, a mean, a min, a max and a spread.
 * ProposeOffset adds the reference-minus-mean correction to the current offset, rounds it and
 * flags whether the result fits the module's offset range. Each case carries its expected figures,
 * so a new case is one more row.
 */
#include <gtest/gtest.h>

#include "core/Calibration.h"
#include "module/RegisterMap.h"

namespace vx {
namespace {

// Readings equal to this marker count as faults and stay out of the mean, min, max and spread.
constexpr int kOpen = kTemperatureFaultMarker;

struct StatsCase {
    std::vector<int> readings;
    std::size_t count;
    std::size_t faults;
    double mean;
    int min;
    int max;
    int spread;
};

TEST(Calibration, ReadingsGiveMeanMinMaxAndSpreadWithOpenSensorReadingsKeptApart)
{
    // First case: the ten readings sum to 2345, so the mean is 234.5 and the spread is 236 - 233 =
    // 3. An empty list and a list of only open sensors both give zeros; the only difference is the
    // fault count.
    const StatsCase cases[] = {
        {{234, 235, 233, 236, 234, 235, 234, 233, 236, 235}, 10, 0, 234.5, 233, 236, 3},
        {{-5, 5}, 2, 0, 0.0, -5, 5, 10},
        {{250}, 1, 0, 250.0, 250, 250, 0},
        // The open sensor's -204.8 would drag the mean far off: it is not a temperature.
        {{240, kOpen, 242}, 2, 1, 241.0, 240, 242, 2},
        {{kOpen, kOpen}, 0, 2, 0.0, 0, 0, 0},
        {{}, 0, 0, 0.0, 0, 0, 0},
    };
    for (const StatsCase& c : cases) {
        const ReadingStats s = SummarizeReadings(c.readings);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.faults, c.faults);
        EXPECT_DOUBLE_EQ(s.meanTenths, c.mean);
        EXPECT_EQ(s.minTenths, c.min);
        EXPECT_EQ(s.maxTenths, c.max);
        EXPECT_EQ(s.spreadTenths(), c.spread);
    }
}

struct ProposalCase {
    int current;
    double mean;
    int reference;
    int proposed;
    bool inRange;
};

TEST(Calibration, ProposedOffsetIsCurrentPlusReferenceMinusMeanRoundedHalfToEven)
{
    // In range means -128 to 127 tenths: 100 + (250 - 220) = 130 is refused, while 127 is
    // accepted. A proposal is still returned when it is out of range, so the caller can show it.
    // Halves round to even, so 15.5 becomes 16 and 14.5 becomes 14.
    const ProposalCase cases[] = {
        {0, 234.6, 250, 15, true},     // 0 + (250 - 234.6) = 15.4 → 1.5 °C
        {10, 251.0, 250, 9, true},     // reads 0.1 high with offset 1.0 → 0.9
        {0, 234.5, 250, 16, true},     // 15.5 → 16 (even)
        {0, 235.5, 250, 14, true},     // 14.5 → 14 (even)
        {-20, 1000.0, 1000, -20, true},  // already right
        {100, 230.0, 250, 120, true},
        {100, 220.0, 250, 130, false},  // 13.0 °C: beyond 12.7
        {-100, 260.0, 230, -130, false},
        {127, 250.0, 250, 127, true},
        {0, -500.0, 3000, 3500, false},
    };
    for (const ProposalCase& c : cases) {
        const OffsetProposal p = ProposeOffset(c.current, c.mean, c.reference);
        EXPECT_EQ(p.proposedTenths, c.proposed) << c.current << " " << c.mean << " " << c.reference;
        EXPECT_EQ(p.inModuleRange, c.inRange) << c.proposed;
        EXPECT_EQ(p.currentTenths, c.current);
        // The unrounded correction is kept alongside the rounded proposal, so a display can show
        // both.
        EXPECT_DOUBLE_EQ(p.correctionTenths, c.reference - c.mean);
    }
}

}  // namespace
}  // namespace vx
