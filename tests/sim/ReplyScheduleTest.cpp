// When the simulated module's reply goes out, piece by piece: the one schedule the in-process line,
// the pseudo-terminal and the network gateway share.

#include <gtest/gtest.h>

#include "sim/ReplySchedule.h"

namespace vx::sim {
namespace {

TEST(ReplySchedule, DelayFromTheRequestsEndNotBeforeItWasNoticedPiecesInLineTime)
{
    // At 10000 bit/s a byte takes 1 ms on the wire.
    ReplyPlan plan;
    plan.delayMs = 2;
    plan.pieces = {ByteFrame{1, 2, 3}, ByteFrame{4, 5}};
    plan.gapMs = 5;
    struct Case {
        std::int64_t noticedUs;
        bool onWire;
        std::int64_t expected[4];  // first piece's start and end, second's start and end
    };
    const Case cases[] = {
        {0, true, {2000, 5000, 10000, 12000}},     // the delay counts from the request's last byte
        {4000, true, {4000, 7000, 12000, 14000}},  // noticed after the delay: at once then
        {0, false, {2000, 2000, 7000, 7000}},      // a prompt line hands each piece over whole
    };
    for (const Case& c : cases) {
        const auto times = ScheduleReply(plan, Micros(0), Micros(c.noticedUs), 10000, c.onWire);
        ASSERT_EQ(times.size(), 2u);
        EXPECT_EQ(times[0].start.count(), c.expected[0]) << c.noticedUs << " " << c.onWire;
        EXPECT_EQ(times[0].end.count(), c.expected[1]) << c.noticedUs << " " << c.onWire;
        EXPECT_EQ(times[1].start.count(), c.expected[2]) << c.noticedUs << " " << c.onWire;
        EXPECT_EQ(times[1].end.count(), c.expected[3]) << c.noticedUs << " " << c.onWire;
    }
    // The real-time hosts' clock gives the same schedule.
    const LineClock::time_point end = LineClock::now();
    const auto real = ScheduleReply(plan, end, end, 10000, true);
    EXPECT_EQ(real[1].end - end, Micros(12000));
}

}  // namespace
}  // namespace vx::sim
