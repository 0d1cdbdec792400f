// Times as log rows and records write them.

#include <gtest/gtest.h>

#include "monitor/TimeText.h"

namespace vx {
namespace {

struct TimeCase {
    std::int64_t epochMs;
    int offset;
    const char* iso;
    const char* local;
};

TEST(TimeTextTest, IsoTimeHasMillisecondsAndTheOffset)
{
    const TimeCase cases[] = {
        {0, 0, "1970-01-01T00:00:00.000+00:00", "1970-01-01 00:00:00"},
        {1709618829042, 480, "2024-03-05T14:07:09.042+08:00", "2024-03-05 14:07:09"},
        // Across midnight and a leap day, west of Greenwich, with a half-hour offset.
        {1709251199999, -150, "2024-02-29T21:29:59.999-02:30", "2024-02-29 21:29:59"},
        {951782400000, 0, "2000-02-29T00:00:00.000+00:00", "2000-02-29 00:00:00"},
        {-1, 0, "1969-12-31T23:59:59.999+00:00", "1969-12-31 23:59:59"},
        {4102444800000, 60, "2100-01-01T01:00:00.000+01:00", "2100-01-01 01:00:00"},
    };
    for (const TimeCase& c : cases) {
        EXPECT_EQ(IsoTime(WallTime{c.epochMs, c.offset}), c.iso);
        EXPECT_EQ(LocalDateTimeText(WallTime{c.epochMs, c.offset}), c.local);
    }
    EXPECT_EQ(FileStampText(WallTime{1709618829042, 480}), "20240305-140709");
}

}  // namespace
}  // namespace vx
