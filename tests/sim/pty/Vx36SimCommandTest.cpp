// The vx36-sim command as a user runs it: a child process whose first line is a terminal path.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include "SerialTerminal.h"
#include "SimProcess.h"
#include "codec/FrameCodec.h"

namespace vx::sim {
namespace {

using test::SerialTerminal;
using test::SimProcess;
using Clock = std::chrono::steady_clock;

// Each reply wait gives up after this; SimProcess has its own 5000 ms default for waits on the
// process.
constexpr int kDeadlineMs = 5000;

// A template that BuildFrame rejects becomes an empty frame, so the test fails on a missing reply
// instead of throwing from value().
ByteFrame RtuFrame(const std::string& hexTemplate) { return BuildFrame(hexTemplate).value_or(ByteFrame{}); }

// EXPECT, not ASSERT: a failed send is reported, and the receive still runs, so the comparison
// shows whatever came.
std::string Exchange(SerialTerminal& terminal, const ByteFrame& request, std::size_t expected)
{
    EXPECT_TRUE(terminal.send(request)) << terminal.error();
    return GetHEXString(terminal.receive(expected, kDeadlineMs));
}

TEST(Vx36SimCommand, PrintsATerminalThatAnswersWritesAndStopsCleanlyOnSigterm)
{
    // The process id in the name keeps concurrent runs of the suite from sharing one link.
    const std::string link = ::testing::TempDir() + "vx36-sim-link-" + std::to_string(::getpid());
    SimProcess sim({"--steady", "--address", "5", "--offsets", "0,0,0,0,0,0,0,-1.5", "--link", link});
    ASSERT_TRUE(sim.started()) << sim.error();
    const std::string path = sim.firstLine();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << "first line: \"" << path << "\"";

    char target[256] = {};
    // readlink writes no terminator; reading at most 255 bytes into the zeroed buffer always
    // leaves one.
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0) << link;
    EXPECT_EQ(std::string(target), path);

    // Opened through the link, not the printed path, so the link itself is shown to work.
    SerialTerminal terminal(link);
    ASSERT_GE(terminal.fd(), 0) << terminal.error();
    ASSERT_TRUE(terminal.setLine(B9600)) << terminal.error();
    // Its own address 5 with 06, then station 0 with 16.
    EXPECT_EQ(Exchange(terminal, RtuFrame("05 06 01 F4 00 0C"), 8), GetHEXString(RtuFrame("05 06 01 F4 00 0C")));
    EXPECT_EQ(Exchange(terminal, RtuFrame("00 10 02 58 00 08 10 00 01 00 01 00 00 00 00 00 00 00 00 00 00 00 01"), 8),
              GetHEXString(RtuFrame("00 10 02 58 00 08")));
    // The first register is the 0C just written to 01F4; the last is the -1.5 offset in tenths,
    // -15, which is FF F1.
    EXPECT_EQ(Exchange(terminal, RtuFrame("00 03 01 F4 00 08"), 21),
              GetHEXString(RtuFrame("00 03 10 00 0C 00 00 00 00 00 00 00 00 00 00 00 00 FF F1")));
    // Reads back three of the eight registers the 10 request wrote: 1, 1 and 0.
    EXPECT_EQ(Exchange(terminal, RtuFrame("00 03 02 58 00 03"), 11), GetHEXString(RtuFrame("00 03 06 00 01 00 01 00 00")));
    terminal.close();

    sim.signal(SIGTERM);
    EXPECT_EQ(sim.exitCode(), 0);
    // SIGTERM must also remove the link, so access() no longer finds it.
    EXPECT_NE(::access(link.c_str(), F_OK), 0) << "the link should be gone";
}

// Several modules on one bus: every station is announced, and every one answers.
TEST(Vx36SimCommand, EveryStationOfABusIsAnnounced)
{
    // Three modules starting at address 3 take stations 3, 4 and 5.
    SimProcess sim({"--address", "3", "--stations", "3"});
    ASSERT_TRUE(sim.started()) << sim.error();
    const std::string path = sim.firstLine();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << "first line: \"" << path << "\"";
    SerialTerminal terminal(path);
    ASSERT_GE(terminal.fd(), 0) << terminal.error();
    ASSERT_TRUE(terminal.setLine(B9600)) << terminal.error();
    // Register 1 of each station holds its own address. The first 14 characters are the five bytes
    // before the CRC, which differs per station, for example "04 03 02 00 04".
    for (const char* station : {"03", "04", "05"})
        EXPECT_EQ(Exchange(terminal, RtuFrame(std::string(station) + " 03 00 01 00 01"), 7).substr(0, 14),
                  std::string(station) + " 03 02 00 " + station)
            << station;
    terminal.close();
    sim.signal(SIGTERM);
    std::string err;
    // The announcement is on standard error, which the process has fully written by the time it
    // exits.
    EXPECT_EQ(sim.exitCode(&err), 0);
    EXPECT_NE(err.find("vx36-sim: 3 modules on one bus, at stations 3, 4 and 5, 9600 bit/s 8N1 on " + path +
                       "; station 0 reaches station 3; Ctrl+C stops it"),
              std::string::npos)
        << err;
}

TEST(Vx36SimCommand, FaultOptionsReachTheWire)
{
    // One run with every fault on: a spoilt CRC, two noise bytes, a 60 ms delay and the second
    // sensor open.
    SimProcess sim({"--steady", "--bad-crc", "--noise", "2", "--delay", "60", "--temps",
                    "20,21,22,23,24,25,26,-5.5", "--open-circuit", "2"});
    ASSERT_TRUE(sim.started()) << sim.error();
    SerialTerminal terminal(sim.firstLine());
    ASSERT_GE(terminal.fd(), 0) << terminal.error();
    ASSERT_TRUE(terminal.setLine(B9600)) << terminal.error();
    const auto start = Clock::now();
    ASSERT_TRUE(terminal.send(RtuFrame("00 03 00 28 00 08")));
    // Two noise bytes come ahead of the 21-byte reply, so the wait asks for all 23 and the check
    // skips the first two.
    const ByteFrame bytes = terminal.receive(2 + 21, kDeadlineMs);
    // Timed from the send, so the 60 ms from --delay must have passed before the reply is
    // complete.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(60));
    ASSERT_EQ(bytes.size(), 23u);
    const ByteFrame reply(bytes.begin() + 2, bytes.end());
    // 20.0 open -204.8 22.0 ... 26.0 -5.5, its CRC spoilt.
    EXPECT_EQ(GetHEXString(ByteFrame(reply.begin(), reply.end() - 2)),
              "00 03 10 00 C8 F8 00 00 DC 00 E6 00 F0 00 FA 01 04 FF C9");
    // The other bytes match, so this failing check shows that --bad-crc touched only the CRC.
    EXPECT_FALSE(CheckCRC(reply, 21));
    sim.signal(SIGINT);
    EXPECT_EQ(sim.exitCode(), 0);
}

// A software slave on a virtual pair: it hears the request whatever rate the terminal is set to and
// hands over the whole reply at once, far sooner than 21 bytes would take on a wire at 300 bit/s
// (700 ms); with a jitter, every request still gets its own answer.
TEST(Vx36SimCommand, PromptAndJitteredSlavesAnswerEachRequest)
{
    SimProcess sim({"--steady", "--prompt", "--delay", "0", "--jitter", "40", "--seed", "9"});
    ASSERT_TRUE(sim.started()) << sim.error();
    SerialTerminal terminal(sim.firstLine());
    ASSERT_GE(terminal.fd(), 0) << terminal.error();
    ASSERT_TRUE(terminal.setLine(B300)) << terminal.error();
    const std::string temperatures =
        GetHEXString(RtuFrame("00 03 10 00 E7 00 E4 00 EB 00 E2 00 F0 00 DB 00 E9 00 E1"));
    // send() flushes unread input first, so each request is matched only against the reply that
    // follows it.
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        EXPECT_EQ(Exchange(terminal, RtuFrame("00 03 00 28 00 08"), 21), temperatures) << "request " << i;
        // 600 ms is under the 700 ms a wire-paced reply would take, yet leaves room for the 40 ms
        // jitter.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(600)) << "request " << i;
    }
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(Vx36SimCommand, HelpGoesToStandardOutput)
{
    SimProcess sim({"--help"});
    ASSERT_TRUE(sim.started()) << sim.error();
    EXPECT_EQ(sim.firstLine().rfind("Usage: vx36-sim", 0), 0u);
    EXPECT_EQ(sim.exitCode(), 0);
}

class Vx36SimBadOption : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Vx36SimBadOption, ExitsWith2AndSaysWhy)
{
    SimProcess sim(GetParam());
    ASSERT_TRUE(sim.started()) << sim.error();
    std::string message;
    EXPECT_EQ(sim.exitCode(&message), 2);
    EXPECT_EQ(message.rfind("vx36-sim: ", 0), 0u) << message;
    // The message names the option, without any "=value" glued to it.
    const std::string option = GetParam().front().substr(0, GetParam().front().find('='));
    EXPECT_NE(message.find(option), std::string::npos) << message;
}

// Each list must exit 2: rates 57600 and 7200, address 248, a missing value, only two
// temperatures, 8.25 which is finer than a tenth, an offset of 12.8, open circuit 9, malformed
// splits, values glued to flags, an unknown option, out-of-range jitter and seed, and --prompt
// with a gateway.
INSTANTIATE_TEST_SUITE_P(
    Vx36SimCommand, Vx36SimBadOption,
    ::testing::Values(std::vector<std::string>{"--baud", "57600"}, std::vector<std::string>{"--baud", "7200"},
                      std::vector<std::string>{"--address", "248"}, std::vector<std::string>{"--address"},
                      std::vector<std::string>{"--temps", "20,21"}, std::vector<std::string>{"--temps", "1,2,3,4,5,6,7,8.25"},
                      std::vector<std::string>{"--offsets", "0,0,0,0,0,0,0,12.8"},
                      std::vector<std::string>{"--open-circuit", "9"}, std::vector<std::string>{"--split", "3"},
                      std::vector<std::string>{"--split", "0:10"}, std::vector<std::string>{"--noise", "x"},
                      std::vector<std::string>{"--steady=1"}, std::vector<std::string>{"--frobnicate"},
                      std::vector<std::string>{"--jitter", "10001"}, std::vector<std::string>{"--seed", "-1"},
                      std::vector<std::string>{"--prompt", "--tcp", "0"}, std::vector<std::string>{"--prompt=1"}));

}  // namespace
}  // namespace vx::sim
