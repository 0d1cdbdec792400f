#include "port/LineTiming.h"

#include <gtest/gtest.h>

#include <utility>

namespace vx {
namespace {

struct RateCase {
    std::int32_t rate;
    std::uint64_t silenceUs;     // 3.5 characters, or 1750 µs above 19200 bit/s
    std::uint32_t readAllLineMs;  // a read of eight: 8 bytes out, 21 back
    std::uint32_t readAllTimeoutMs;
};

class LineTimingAtRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(LineTimingAtRate, SilenceLineTimeAndTimeout)
{
    const RateCase& c = GetParam();
    EXPECT_EQ(LineTiming::FrameSilenceUs(c.rate), c.silenceUs);
    EXPECT_EQ(LineTiming::LineTimeMs(8 + 21, c.rate), c.readAllLineMs);
    EXPECT_EQ(LineTiming::ReplyTimeoutMs(8, 21, c.rate), c.readAllTimeoutMs);
    // Nothing a module sends for a request can start before the request and its silence are over.
    EXPECT_EQ(LineTiming::EarliestAnswerUs(8, c.rate), LineTiming::LineTimeUs(8, c.rate) + c.silenceUs);
}

// 300 bit/s: 35 bits = 116.7 ms; 8 bytes 266.7 → 267, 21 bytes 700; 267 + 117 + 500 + 700 + 50 = 1634.
// 9600: 3646 µs; 8.3 → 9, 21.9 → 22; 9 + 4 + 500 + 22 + 50 = 585.
// 19200: 1823 µs (still 3.5 characters); 5 + 2 + 500 + 11 + 50 = 568.
// 38400: fixed 1750 µs; 3 + 2 + 500 + 6 + 50 = 561. 1200: 67 + 30 + 500 + 175 + 50 = 822.
INSTANTIATE_TEST_SUITE_P(Rates, LineTimingAtRate,
                         ::testing::Values(RateCase{300, 116667, 967, 1634}, RateCase{1200, 29167, 242, 822},
                                           RateCase{9600, 3646, 31, 585}, RateCase{19200, 1823, 16, 568},
                                           RateCase{38400, 1750, 8, 561}, RateCase{115200, 1750, 3, 555}));

// Every opening's write time-out: 1000 / rate ms a bit, rounded, at least 1; three of them, at
// least 100 ms, and the floor on a line that reports no rate.
TEST(LineTiming, OpeningsWriteTimeOut)
{
    const std::pair<std::int32_t, std::int32_t> cases[] = {{9600, 100}, {300, 100}, {20, 150}, {10, 300}, {0, 100}};
    for (const auto& [rate, ms] : cases)
        EXPECT_EQ(LineTiming::OpenWriteTimeoutMs(rate), ms) << rate;
}

TEST(LineTiming, NoRateTakesNoTime)
{
    EXPECT_EQ(LineTiming::LineTimeUs(100, 0), 0u);
    EXPECT_EQ(LineTiming::FrameSilenceUs(-1), 0u);
}

TEST(LineTiming, QuietAfterAFailedAttemptCoversTheAllowance)
{
    EXPECT_EQ(LineTiming::QuietAfterFailureMs(9600), 500u + 4u + 50u);
    EXPECT_EQ(LineTiming::QuietAfterFailureMs(300, 2000, 50), 2000u + 117u + 50u);
    EXPECT_EQ(LineTiming::QuietAfterFailureMs(9600, -5, -5), 4u);
}

// The window's profile: its reply wait (a whole attempt and the quiet, at least 1 s) and its write
// time-out (two 256-byte frames at one bit a millisecond or slower), one row a rate.
struct WindowCase {
    std::int32_t rate;
    std::uint32_t readAllWaitMs;
    std::int32_t writeTimeoutMs;
};

class WindowProfileAtRate : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowProfileAtRate, ReplyWaitAndWriteTimeout)
{
    const WindowCase& c = GetParam();
    EXPECT_EQ(LineTiming::WindowReplyWaitMs(8, 21, c.rate), c.readAllWaitMs);
    EXPECT_EQ(LineTiming::WindowWriteTimeoutMs(c.rate), c.writeTimeoutMs);
}

// 300: 1634 + 100 = 1734, 3.33 ms a bit × 512 = 1706.7 → 1707; 600: 134 + 59 + 500 + 350 + 50 + 100 =
// 1193, 1.67 × 512 = 853; 1200: 822 + 100 = 922 → 1000, 0.83 → 1
// a bit: 512; 9600: 585 + 100 → 1000. No rate: the 1 s and the 512 ms floors.
INSTANTIATE_TEST_SUITE_P(Rates, WindowProfileAtRate,
                         ::testing::Values(WindowCase{300, 1734, 1707}, WindowCase{600, 1193, 853},
                                           WindowCase{1200, 1000, 512}, WindowCase{9600, 1000, 512},
                                           WindowCase{0, 1000, 512}));

TEST(LineTiming, WindowsBurstEndsOnTheFirstPollMoreThanItsQuietAfterItsLastByte)
{
    static_assert(LineTiming::BurstEndAfterReadMs(LineTiming::kWindow) == 150);
    static_assert(LineTiming::BurstEndAfterByteMs(LineTiming::kWindow) == 200);
    EXPECT_EQ(LineTiming::kWindow.settleMs, 300);
}

}  // namespace
}  // namespace vx
