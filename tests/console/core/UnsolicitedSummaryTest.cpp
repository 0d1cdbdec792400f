// Bursts that answer no request of the window, in a flood: the first of a second is logged in full,
// the rest are counted in one line a second; their values still reach the controls, an answer to the
// window's own request is logged as ever, and a burst after a quiet second is shown in full again.

#include <gtest/gtest.h>

#include <regex>

#include "support/Frames.h"
#include "support/RecordingPComm.h"
#include "support/WindowEngineHarness.h"

namespace vx {
namespace {

using test::WithCrc;

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

class UnsolicitedSummaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib.openablePorts = {1};
        ASSERT_TRUE(h.open(1, 9600));
        h.click("Command8");  // CH1, answered: nothing is awaited afterwards
        burst(0xFD, 600);
        h.log.clear();
    }
    // A reply to CH1's read that nobody asked for again, then `waitMs` of the line.
    void burst(std::uint8_t low, std::uint32_t waitMs)
    {
        lib.incoming.push_back(WithCrc({0, 3, 2, 0x00, low}));
        clock.advance(waitMs);
    }

    test::RecordingPComm lib;
    test::VirtualScheduler clock;
    SharedLine line{lib, clock};
    test::WindowEngineHarness h{line, clock};
};

TEST_F(UnsolicitedSummaryTest, AFloodIsOneLineASecondWithItsCount)
{
    // 50 bursts, 600 ms apart: 30 s of another master's traffic.
    for (int i = 0; i < 50; ++i)
        burst(static_cast<std::uint8_t>(0xC0 + i % 32), 600);
    clock.advance(2000);
    EXPECT_EQ(Count(h.log, "接收: "), 1u) << h.log;
    std::uint64_t counted = 0;
    std::size_t lines = 0;
    const std::regex summary("1 秒内另收到 (\\d+) 次未请求的数据, 未逐一显示");
    for (std::sregex_iterator it(h.log.begin(), h.log.end(), summary), end; it != end; ++it) {
        counted += std::stoull((*it)[1]);
        ++lines;
    }
    EXPECT_EQ(counted, 49u) << h.log;
    EXPECT_GE(lines, 28u);
    EXPECT_LE(lines, 31u);
    // Every burst was still decoded: the last one's value is in the box.
    EXPECT_EQ(h.text("CH1"), TenthsText(0xC0 + 49 % 32));

    // After a quiet second the next one is shown in full again.
    h.log.clear();
    burst(0xFD, 600);
    EXPECT_EQ(Count(h.log, "接收: "), 1u) << h.log;
    EXPECT_EQ(Count(h.log, "未逐一显示"), 0u);
}

TEST_F(UnsolicitedSummaryTest, TheWindowsOwnAnswerIsLoggedInTheMidstOfAFlood)
{
    for (int i = 0; i < 4; ++i)
        burst(0xC0, 600);
    h.click("Command8");
    burst(0xFA, 600);
    // The request and its answer, with the value read.
    EXPECT_EQ(Count(h.log, "发送: "), 1u) << h.log;
    EXPECT_NE(h.log.find("发送: \r\n00 03 00 28 00 01 05 D3"), std::string::npos) << h.log;
    EXPECT_NE(h.log.find("接收: \r\n00 03 02 00 FA"), std::string::npos) << h.log;
    EXPECT_NE(h.log.find("读取成功: CH1=25℃"), std::string::npos) << h.log;
}

}  // namespace
}  // namespace vx
