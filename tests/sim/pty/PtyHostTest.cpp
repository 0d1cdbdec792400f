// Real time over a real pseudo-terminal: the few tests that prove the path the console and other
// Modbus tools take. Every wait is a poll() with a deadline.

#include <gtest/gtest.h>

#include <chrono>

#include "SerialTerminal.h"
#include "codec/FrameCodec.h"
#include "sim/pty/PtyHost.h"

namespace vx::sim {
namespace {

using test::SerialTerminal;

ByteFrame Frame(const std::string& hexTemplate) { return BuildFrame(hexTemplate).value_or(ByteFrame{}); }

const ByteFrame kReadAll = Frame("00 03 00 28 00 08");
// Generous for a loaded two-core machine; a reply normally takes ~40 ms.
constexpr int kReplyDeadlineMs = 3000;
// Long enough for an answer that would come (~40 ms), short enough to keep the suite quick.
constexpr int kNoReplyWaitMs = 400;

class PtyHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModuleConfig config;
        config.realistic = false;
        std::string error;
        host = PtyHost::start(config, &error);
        ASSERT_NE(host, nullptr) << "no pseudo-terminal could be made: " << error;
        terminal = std::make_unique<SerialTerminal>(host->slavePath());
        ASSERT_GE(terminal->fd(), 0) << terminal->error();
        ASSERT_TRUE(terminal->setLine(B9600)) << terminal->error();
    }

    std::string transact(const ByteFrame& request, std::size_t expected, int deadlineMs = kReplyDeadlineMs)
    {
        EXPECT_TRUE(terminal->send(request)) << terminal->error();
        return GetHEXString(terminal->receive(expected, deadlineMs));
    }

    std::unique_ptr<PtyHost> host;
    std::unique_ptr<SerialTerminal> terminal;
};

TEST_F(PtyHostTest, ReadAtTheModulesSpeedIsAnsweredNoSoonerThanTheWireAllows)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(transact(kReadAll, 21), GetHEXString(Frame("00 03 10 00 E7 00 E4 00 EB 00 E2 00 F0 00 DB 00 E9 00 E1")));
    // The request's own 8.33 ms on the wire, the 5 ms answer delay and the reply's 21.9 ms on the
    // wire come first.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(35200));
    EXPECT_EQ(host->requestsAnswered(), 1u);
}

// A Linux pseudo-terminal keeps no parity and no other character size than 8 bits (the kernel
// clears PARENB and refuses CS7), so only the speed can be wrong here; framing is covered by the
// in-process line's tests.
TEST_F(PtyHostTest, WrongSpeedGetsNoReply)
{
    for (const speed_t speed : {B4800, B19200, B1200}) {
        ASSERT_TRUE(terminal->setLine(speed)) << terminal->error();
        EXPECT_EQ(transact(kReadAll, 1, kNoReplyWaitMs), "") << "speed code " << speed;
    }
    ASSERT_TRUE(terminal->setLine(B9600, CS8));
    EXPECT_EQ(transact(kReadAll, 21).size(), 21u * 3 - 1);
    EXPECT_EQ(host->requestsAnswered(), 1u);
}

TEST_F(PtyHostTest, WritesReachTheModuleAndABadValueGetsException03)
{
    EXPECT_EQ(transact(Frame("00 06 01 F4 00 80"), 5), "00 86 03 53 A1");
    EXPECT_EQ(transact(Frame("00 06 01 F4 FF FB"), 8), GetHEXString(Frame("00 06 01 F4 FF FB")));
    std::int16_t offset = 0;
    host->withModule([&](SimModule& module) {
        offset = module.offsetTenths(1);
        module.pinTemperature(2, 555);
    });
    EXPECT_EQ(offset, -5);
    EXPECT_EQ(transact(Frame("00 03 00 29 00 01"), 7), GetHEXString(Frame("00 03 02 02 2B")));
}

TEST_F(PtyHostTest, BaudWriteIsAnsweredAtTheOldSpeedThenHeardOnlyAtTheNew)
{
    EXPECT_EQ(transact(Frame("00 06 00 03 00 06"), 8), GetHEXString(Frame("00 06 00 03 00 06")));
    EXPECT_EQ(transact(kReadAll, 1, kNoReplyWaitMs), "");
    ASSERT_TRUE(terminal->setLine(B19200)) << terminal->error();
    EXPECT_EQ(transact(kReadAll, 21).size(), 21u * 3 - 1);
}

TEST_F(PtyHostTest, ModuleStillServesAfterTheConsoleClosesAndReopens)
{
    EXPECT_EQ(transact(kReadAll, 21).size(), 21u * 3 - 1);
    terminal->close();
    terminal = std::make_unique<SerialTerminal>(host->slavePath());
    ASSERT_GE(terminal->fd(), 0) << terminal->error();
    // The terminal kept its settings (9600 8N1) while nobody had it open.
    EXPECT_EQ(transact(kReadAll, 21).size(), 21u * 3 - 1);
}

TEST_F(PtyHostTest, HangUpEndsTheConsolesReads)
{
    host->hangUp();
    pollfd p{terminal->fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, kReplyDeadlineMs), 1) << "the slave saw no hang-up";
    std::uint8_t byte = 0;
    const ssize_t n = ::read(terminal->fd(), &byte, 1);
    const int readError = errno;
    EXPECT_TRUE(n == 0 || (n < 0 && readError == EIO)) << "read gave " << n << ", " << std::strerror(readError);
    // The module outlives the line.
    int address = 0;
    host->withModule([&](SimModule& module) { address = module.stationAddress(); });
    EXPECT_EQ(address, 1);
}

}  // namespace
}  // namespace vx::sim
