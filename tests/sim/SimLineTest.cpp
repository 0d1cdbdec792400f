/*
 * Drives a simulated serial line and the modules attached to it through the sio_* port calls, all
 * in virtual time. The fixture opens a port, writes a frame and collects the answer by stepping
 * the virtual clock one millisecond at a time, noting when each byte first becomes readable. Reply
 * timing is built from the request's time on the wire, the end-of-frame silence, the module's
 * answer delay and the reply's own time on the wire, and the tests check it at several rates. The
 * rest covers prompt and echoing ports, which rate and framing a module hears, fault switches,
 * several modules sharing one port, and the result codes of the port calls.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "codec/FrameCodec.h"
#include "sim/SimLine.h"
#include "support/VirtualScheduler.h"

namespace vx::sim {
namespace {

using test::VirtualScheduler;

// As the settings test shows, line code 0 reads back as 50 bit/s, 12 as 9600, 14 as 38400 and 19
// as 921600; codes outside 0 to 19 are refused.
constexpr int kCode9600 = 12;  // line baud codes
constexpr int kCode19200 = 13;
// Mode bits as the hearing cases name them: 3 in the low bits gives 8 data bits and 2 gives 7, 4
// adds a second stop bit, and 0x18 selects even parity.
constexpr int k8N1 = 3;
constexpr int k8E1 = 0x18 | 3;

// Falls back to an empty frame when the template does not build, so a mistyped template shows up
// as a failed comparison instead of an exception.
ByteFrame Frame(const std::string& hexTemplate) { return BuildFrame(hexTemplate).value_or(ByteFrame{}); }

// Eight registers from 0x28; the answer is address, function, a byte count of 0x10, 16 data bytes
// and a 2-byte CRC.
const ByteFrame kReadAll = Frame("00 03 00 28 00 08");  // 8 bytes; the reply is 21

// Module codes run on their own numbering, paired in these tests as module 0 with line code 5
// (300), 5 with 12 (9600), 6 with 13 (19200) and 7 with 14 (38400).
ModuleConfig Steady(int moduleBaudCode = 5, int delayMs = 5)
{
    ModuleConfig config;
    config.realistic = false;
    config.moduleBaudCode = moduleBaudCode;
    config.answerDelayMs = delayMs;
    return config;
}

class SimLineTest : public ::testing::Test {
protected:
    // ASSERT_* inside a helper only leaves the helper, so the test goes on after a failed open and
    // its later checks fail as well.
    void open(int port, int baudCode = kCode9600, int mode = k8N1)
    {
        ASSERT_EQ(line.sio_open(port), Sio::kOk);
        ASSERT_EQ(line.sio_ioctl(port, baudCode, mode), Sio::kOk);
    }
    void write(int port, const ByteFrame& frame)
    {
        // Anything short of the whole frame counts as a failure.
        ASSERT_EQ(line.sio_write(port, frame.data(), static_cast<int>(frame.size())), static_cast<int>(frame.size()));
    }
    ByteFrame read(int port)
    {
        std::uint8_t buf[512];
        const int n = line.sio_read(port, buf, sizeof buf);
        // Zero and the negative error codes both come back as an empty frame.
        return n > 0 ? ByteFrame(buf, buf + n) : ByteFrame{};
    }
    // Reads once a millisecond for `ms`; arrivalMs[i] is when byte i was first seen.
    ByteFrame collect(int port, std::uint32_t ms, std::vector<std::uint32_t>* arrivalMs = nullptr)
    {
        ByteFrame all;
        for (std::uint32_t t = 0; t <= ms; ++t) {
            if (t != 0)
                clock.advance(1);
            for (std::uint8_t b : read(port)) {
                all.push_back(b);
                if (arrivalMs)
                    arrivalMs->push_back(t);
            }
        }
        return all;
    }

    VirtualScheduler clock;
    // Built without the second scheduler argument, so this line has no timers and cannot announce
    // readiness; collect polls it.
    SimLine line{clock};
};

// ---- time on the wire -------------------------------------------------------------------------

struct TimingCase {
    int lineCode;
    int moduleCode;
    int delayMs;
    std::uint32_t firstByteMs;  // the ms at which the first reply byte is first readable
    // The ms at which the last of the 21 reply bytes is first readable, on the same scale as
    // firstByteMs.
    std::uint32_t lastByteMs;
};

class SimLineTiming : public SimLineTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(SimLineTiming, ReplyBytesArriveAtWireSpeedAfterRequestAndDelay)
{
    const TimingCase c = GetParam();
    line.attachModule(1, Steady(c.moduleCode, c.delayMs));
    // 4990 ms in, 10 ms before the tick counter wraps: the exchange runs across it.
    clock.advance(4990);
    open(1, c.lineCode);
    write(1, kReadAll);
    std::vector<std::uint32_t> arrival;
    // Collecting 50 ms past the last byte confirms, through the size check, that nothing else
    // follows the reply.
    const ByteFrame reply = collect(1, c.lastByteMs + 50, &arrival);
    ASSERT_EQ(reply.size(), 21u);
    EXPECT_TRUE(CheckCRC(reply, 21));
    EXPECT_EQ(arrival.front(), c.firstByteMs);
    EXPECT_EQ(arrival.back(), c.lastByteMs);
}

// 9600: request 8 × 10 / 9600 = 8.33 ms, + 5 ms delay (longer than the 3.65 ms silence) = 13.33 ms;
// the first byte has passed at 13.33 + 1.04 = 14.38 ms (readable at 15), all 21 at
// 13.33 + 21.88 = 35.21 ms (readable at 36).
// 300: the module waits the end-of-frame silence, longer than its delay: 266.67 + 116.67 + 33.33 =
// 416.67, 266.67 + 116.67 + 700 = 1083.33.
// 38400 with no delay, after the 1.75 ms silence: 2.08 + 1.75 + 0.26 = 4.09, 2.08 + 1.75 + 5.47 = 9.30.
INSTANTIATE_TEST_SUITE_P(SimLine, SimLineTiming,
                         ::testing::Values(TimingCase{kCode9600, 5, 5, 15, 36}, TimingCase{5, 0, 5, 417, 1084},
                                           TimingCase{14, 7, 0, 5, 10}, TimingCase{kCode9600, 5, 100, 110, 131}));

TEST(SimLineReadiness, SaysWhenBytesComeInVirtualTimeAndNeverFromInsideACall)
{
    VirtualScheduler clock;
    // Passing the clock as the second argument gives the line timers, which whenReadable needs
    // before it can report anything.
    SimLine line{clock, &clock};
    line.attachModule(1, Steady());
    ASSERT_EQ(line.sio_open(1), Sio::kOk);
    std::vector<std::uint64_t> calls;
    bool inside = false;
    Subscription readable = line.whenReadable(1, [&] {
        // The flag is set only around sio_write, so a call made from inside the write trips this
        // check.
        EXPECT_FALSE(inside);
        calls.push_back(clock.elapsed());
    });
    ASSERT_TRUE(readable.active());
    clock.advance(100);
    EXPECT_TRUE(calls.empty()) << "nothing came";
    const std::uint64_t start = clock.elapsed();
    inside = true;
    // The write itself takes no virtual time, so the callback times are measured from start.
    ASSERT_EQ(line.sio_write(1, kReadAll.data(), static_cast<int>(kReadAll.size())), 8);
    inside = false;
    clock.advance(100);
    // The first reply byte is readable at 15 ms (8.33 + 5 + 1.04), the last at 36 ms.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front() - start, 15u);
    EXPECT_EQ(calls.back() - start, 36u);
    // Ends the subscription before reading; all 21 bytes are still waiting in one read.
    readable.reset();
    std::uint8_t buffer[64];
    EXPECT_EQ(line.sio_read(1, buffer, sizeof buffer), 21);
    // Without timers the line cannot tell: its readers poll.
    SimLine polled{clock};
    polled.attachModule(1, Steady());
    ASSERT_EQ(polled.sio_open(1), Sio::kOk);
    // Without timers the subscription comes back inactive, and callers have to poll.
    EXPECT_FALSE(polled.whenReadable(1, [] {}).active());
}

TEST_F(SimLineTest, BackToBackWritesQueueOnTheWire)
{
    line.attachModule(1, Steady());
    open(1);
    // Writes 1 to register 0x1F4 and 2 to 0x1F5.
    const ByteFrame both[] = {Frame("00 06 01 F4 00 01"), Frame("00 06 01 F5 00 02")};
    write(1, both[0]);
    // The second write starts when the first has gone out: the module is answering the first
    // (8.33 + 5 + 8.33 = 21.7 ms) when the second ends at 16.7 ms, and does not hear it.
    write(1, both[1]);
    // A write answer repeats the request, so the only bytes that come back are the answer to the
    // first write.
    EXPECT_EQ(GetHEXString(collect(1, 100)), GetHEXString(both[0]));
    // The first write reached the module and the second was lost: offsetTenths(1) holds the 1 and
    // offsetTenths(2) is still 0.
    EXPECT_EQ(line.module(1)->offsetTenths(1), 1);
    EXPECT_EQ(line.module(1)->offsetTenths(2), 0);
}

TEST_F(SimLineTest, EchoingAdapterHandsBackTheRequestAsItPassesThenTheReply)
{
    line.attachModule(1, Steady());
    line.setEcho(1, true);
    open(1);
    write(1, kReadAll);
    std::vector<std::uint32_t> arrival;
    const ByteFrame all = collect(1, 100, &arrival);
    // The echo comes in front of the reply and adds its 8 bytes to the count.
    ASSERT_EQ(all.size(), 8u + 21u);
    EXPECT_EQ(ByteFrame(all.begin(), all.begin() + 8), kReadAll);
    EXPECT_TRUE(CheckCRC(ByteFrame(all.begin() + 8, all.end()), 21));
    // The echo's last byte has passed at 8.33 ms (readable at 9), the reply's at 35.21 ms.
    EXPECT_EQ(arrival[7], 9u);
    EXPECT_EQ(arrival.back(), 36u);
}

// ---- a prompt port: a software slave on a virtual pair ------------------------------------------

struct PromptCase {
    std::string what;
    int lineCode;  // the rate the console sets; a virtual pair carries the bytes whatever it is
    int mode;
    int delayMs;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.what; }

class SimLinePrompt : public SimLineTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(SimLinePrompt, WholeReplyComesAfterTheDelayAloneWithNoLineTimeOrSilence)
{
    // On a prompt port only the delay counts: neither the module's code 5 nor the line rate set
    // below adds any time.
    line.attachModule(1, Steady(5, GetParam().delayMs));
    line.setPrompt(1, true);
    open(1, GetParam().lineCode, GetParam().mode);
    write(1, kReadAll);
    std::vector<std::uint32_t> arrival;
    const ByteFrame all = collect(1, 50, &arrival);
    ASSERT_EQ(all.size(), 21u);
    EXPECT_TRUE(CheckCRC(all, 21));
    // With a delay of 0 the bytes are already readable on collect's first read, at 0, before the
    // clock moves.
    EXPECT_EQ(arrival.front(), static_cast<std::uint32_t>(GetParam().delayMs));
    // All 21 bytes become readable in the same millisecond, as one piece.
    EXPECT_EQ(arrival.back(), arrival.front());
}

INSTANTIATE_TEST_SUITE_P(SimLine, SimLinePrompt,
                         ::testing::Values(PromptCase{"at once", kCode9600, k8N1, 0},
                                           PromptCase{"after 3 ms", kCode9600, k8N1, 3},
                                           PromptCase{"300 bit/s set", 5, k8N1, 0},
                                           PromptCase{"another rate and parity", kCode19200, k8E1, 1}));

TEST_F(SimLineTest, PromptPortEchoesAtOnceAndAWirePortStillKeepsLineTime)
{
    line.attachModule(1, Steady(5, 0));
    line.attachModule(2, Steady(5, 0));
    line.setPrompt(1, true);
    line.setEcho(1, true);
    open(1);
    open(2);
    write(1, kReadAll);
    write(2, kReadAll);
    std::uint8_t buf[64];
    // No clock step comes before this read: the prompt port has already handed over both the echo
    // and the whole reply.
    const int n = line.sio_read(1, buf, sizeof buf);
    ASSERT_EQ(n, 8 + 21);
    EXPECT_EQ(ByteFrame(buf, buf + 8), kReadAll);
    // Port 2 is a wire port, so at time 0 it has nothing yet; the prompt setting on port 1 does
    // not carry over to it.
    EXPECT_EQ(line.sio_read(2, buf, sizeof buf), 0);
    std::vector<std::uint32_t> arrival;
    EXPECT_EQ(collect(2, 100, &arrival).size(), 21u);
    // 8.33 ms out, 3.65 ms of silence, 21.9 ms back.
    EXPECT_EQ(arrival.back(), 34u);
}

TEST_F(SimLineTest, AModuleThatDoesNotWaitForTheSilenceAnswersWithinACharacterAtLineSpeed)
{
    // Module code 0 pairs with line code 5, 300 bit/s, so the request alone takes 266.7 ms on the
    // wire.
    ModuleConfig config = Steady(0, 20);  // 300 bit/s: a character is 33.3 ms, the silence 117 ms
    config.waitsForSilence = false;
    line.attachModule(1, config);
    open(1, 5);
    write(1, kReadAll);
    std::vector<std::uint32_t> arrival;
    ASSERT_EQ(collect(1, 2000, &arrival).size(), 21u);
    // The request's last byte has passed at 266.7 ms; the answer starts 20 ms later, its first
    // byte has passed 33.3 ms after that and its last at 986.7 ms.
    EXPECT_GE(arrival.front(), 320u);
    EXPECT_LE(arrival.front(), 321u);
    // 266.67 + 20 + 700 = 986.67, readable at 987.
    EXPECT_EQ(arrival.back(), 987u);
}

TEST_F(SimLineTest, JitteredAnswerTimesSpreadOverTheRangeAndRepeatForTheSeed)
{
    auto answerTimes = [this](int port, std::uint32_t seed) {
        ModuleConfig config = Steady(5, 0);
        config.answerJitterMs = 700;
        config.seed = seed;
        line.attachModule(port, config);
        // On a prompt port the arrival time is the jittered answer time alone, with no line time
        // added.
        line.setPrompt(port, true);
        open(port);
        std::vector<std::uint32_t> times;
        for (int i = 0; i < 40; ++i) {
            write(port, kReadAll);
            std::vector<std::uint32_t> arrival;
            // Each collect runs 710 ms, longer than the 700 ms jitter range, so every answer is in
            // before the next write goes out.
            EXPECT_EQ(collect(port, 710, &arrival).size(), 21u);
            // 9999 marks a missing reply and pushes the range checks below to fail.
            times.push_back(arrival.empty() ? 9999 : arrival.front());
        }
        return times;
    };
    const auto first = answerTimes(1, 7);
    // Ports 1, 2 and 3 each get a module of their own; the same seed must give the same 40 times
    // and a different seed must not.
    EXPECT_EQ(answerTimes(2, 7), first);
    EXPECT_NE(answerTimes(3, 8), first);
    EXPECT_LE(*std::max_element(first.begin(), first.end()), 700u);
    // At least one time in the lowest quarter and one in the highest quarter of 0 to 700 shows the
    // times cover the range.
    EXPECT_LT(*std::min_element(first.begin(), first.end()), 175u);
    EXPECT_GT(*std::max_element(first.begin(), first.end()), 525u);
}

// ---- what the module hears --------------------------------------------------------------------

struct HearingCase {
    std::string what;
    int lineCode;
    int mode;
    bool answered;
};

void PrintTo(const HearingCase& c, std::ostream* os) { *os << c.what; }

class SimLineHearing : public SimLineTest, public ::testing::WithParamInterface<HearingCase> {};

TEST_P(SimLineHearing, ModuleAnswersOnlyAtItsRateIn8N1)
{
    line.attachModule(1, Steady());
    open(1, GetParam().lineCode, GetParam().mode);
    write(1, kReadAll);
    // Steady's module code 5 matches only line code 12 in 8N1; each case that differs in rate,
    // parity, data bits or stop bits gets no answer at all.
    EXPECT_EQ(collect(1, 1000).size(), GetParam().answered ? 21u : 0u);
}

INSTANTIATE_TEST_SUITE_P(SimLine, SimLineHearing,
                         ::testing::Values(HearingCase{"9600 8N1", kCode9600, k8N1, true},
                                           HearingCase{"4800 8N1", 10, k8N1, false},
                                           HearingCase{"19200 8N1", kCode19200, k8N1, false},
                                           HearingCase{"9600 8E1", kCode9600, k8E1, false},
                                           HearingCase{"9600 7N1", kCode9600, 2, false},
                                           HearingCase{"9600 8N2", kCode9600, 3 | 4, false}));

TEST_F(SimLineTest, BaudWriteIsAnsweredAtTheOldRateThenTheModuleListensAtTheNew)
{
    line.attachModule(1, Steady());
    open(1);
    // Writes 6 to register 3, which moves the module to code 6, 19200 bit/s, as the steps below
    // show.
    const ByteFrame toNineteen = Frame("00 06 00 03 00 06");
    write(1, toNineteen);
    std::vector<std::uint32_t> arrival;
    // The echo at 9600: 8.33 + 5 + 8.33 = 21.67 ms.
    EXPECT_EQ(GetHEXString(collect(1, 100, &arrival)), GetHEXString(toNineteen));
    EXPECT_EQ(arrival.back(), 22u);

    write(1, kReadAll);
    // The module answers the baud write at the old rate, and only after that listens at the new
    // one.
    EXPECT_TRUE(collect(1, 500).empty()) << "still at 9600, the module listens at 19200 now";

    // The line has to follow to 19200 before the module hears it again.
    ASSERT_EQ(line.sio_ioctl(1, kCode19200, k8N1), Sio::kOk);
    write(1, kReadAll);
    EXPECT_EQ(collect(1, 500).size(), 21u);

    // The module keeps its rate when the port is closed and opened again.
    ASSERT_EQ(line.sio_close(1), Sio::kOk);
    open(1, kCode19200);
    write(1, kReadAll);
    EXPECT_EQ(collect(1, 500).size(), 21u);
}

// ---- fault switches on the wire ---------------------------------------------------------------

TEST_F(SimLineTest, SplitReplyArrivesInPiecesSeparatedByTheGap)
{
    line.attachModule(1, Steady()).faults() = [] {
        FaultSwitches f;
        // 21 bytes in 3 pieces gives pieces of 7 bytes.
        f.splitPieces = 3;
        f.splitGapMs = 40;
        return f;
    }();
    open(1);
    write(1, kReadAll);
    std::vector<std::uint32_t> arrival;
    const ByteFrame reply = collect(1, 300, &arrival);
    ASSERT_EQ(reply.size(), 21u);
    EXPECT_TRUE(CheckCRC(reply, 21));
    // Within a piece a byte every 1.04 ms; between pieces the gap and one byte time.
    for (std::size_t i = 1; i < 21; ++i) {
        const std::uint32_t step = arrival[i] - arrival[i - 1];
        // Bytes 7 and 14 start a new piece; the step is the 40 ms gap plus a byte time of 1.04 ms,
        // and rounding to whole ms widens it up to 42.
        if (i % 7 == 0) {
            EXPECT_GE(step, 40u) << i;
            EXPECT_LE(step, 42u) << i;
        } else {
            EXPECT_LE(step, 2u) << i;
        }
    }
    // Three pieces of 7 bytes (7.29 ms each) and two gaps of 40 ms after 13.33 ms: 115.2 ms.
    EXPECT_EQ(arrival.back(), 116u);
}

TEST_F(SimLineTest, NoiseComesBeforeTheReplyAndBadCrcSpoilsIt)
{
    SimModule& module = line.attachModule(1, Steady());
    module.faults().noiseBefore = {0xFF, 0x00, 0x7E};
    module.faults().badCrc = true;
    open(1);
    write(1, kReadAll);
    const ByteFrame bytes = collect(1, 200);
    // 3 noise bytes ahead of the 21-byte reply.
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(GetHEXString(ByteFrame(bytes.begin(), bytes.begin() + 3)), "FF 00 7E");
    const ByteFrame reply(bytes.begin() + 3, bytes.end());
    EXPECT_EQ(GetHEXString(ByteFrame(reply.begin(), reply.begin() + 3)), "00 03 10");
    // The reply still begins with a correct header; only its CRC has been spoiled.
    EXPECT_FALSE(CheckCRC(reply, 21));
}

TEST_F(SimLineTest, SilentModuleAndSilentPortSayNothing)
{
    line.attachModule(1, Steady()).faults().silent = true;
    line.addSilentPort(2);
    for (int port : {1, 2}) {
        open(port);
        write(port, Frame("00 06 01 F4 00 05"));
        EXPECT_TRUE(collect(port, 1000).empty()) << port;
    }
    // The silent module heard the write all the same.
    EXPECT_EQ(line.module(1)->offsetTenths(1), 5);
    // A silent port has no module behind it at all.
    EXPECT_EQ(line.module(2), nullptr);
}


// ---- several modules on one bus ------------------------------------------------------------------

TEST_F(SimLineTest, OnABusEachModuleAnswersItsStationAndStationZeroCollides)
{
    ModuleConfig first = Steady();
    first.stationAddress = 3;
    ModuleConfig second = Steady();
    second.stationAddress = 12;
    SimModule& three = line.attachModule(1, first);
    // addModule puts a second module on port 1, while module(1) still returns the first one
    // attached.
    SimModule& twelve = line.addModule(1, second);
    ASSERT_EQ(line.modules(1), (std::vector<SimModule*>{&three, &twelve}));
    ASSERT_EQ(line.module(1), &three);
    open(1);

    // Registers 0 to 4 hold the station address (register 1): each answer names its module.
    for (const std::uint8_t station : {3, 12}) {
        // Builds the address byte 03 or 0C from the station number.
        write(1, Frame("0" + std::string(station == 3 ? "3" : "C") + " 03 00 00 00 05"));
        const ByteFrame reply = collect(1, 100);
        // Five registers make 3 header bytes, 10 data bytes and a 2-byte CRC, 15 in all; byte 6 is
        // the low byte of register 1.
        ASSERT_EQ(reply.size(), 15u) << int{station};
        EXPECT_TRUE(CheckCRC(reply, 15));
        EXPECT_EQ(reply[0], station);
        EXPECT_EQ(reply[6], station);
    }
    write(1, Frame("05 03 00 00 00 05"));
    EXPECT_TRUE(collect(1, 100).empty()) << "no module has station 5";

    // Both answer station 0 at once: one garbled burst of the answer's length, with no good CRC.
    write(1, Frame("00 03 00 00 00 05"));
    // Both answers have the same length, so the collision still comes to 15 bytes, each made by
    // ANDing the two modules' bytes.
    const ByteFrame garbled = collect(1, 100);
    ASSERT_EQ(garbled.size(), 15u);
    EXPECT_FALSE(CheckCRC(garbled, 15));
    // 3 & 12 = 0.
    EXPECT_EQ(garbled[6], 3 & 12) << "a driven 0 wins";

    // A module that is not at the line's rate takes no part.
    twelve.config().moduleBaudCode = 6;
    write(1, Frame("00 03 00 00 00 05"));
    const ByteFrame alone = collect(1, 100);
    ASSERT_EQ(alone.size(), 15u);
    EXPECT_TRUE(CheckCRC(alone, 15));
    EXPECT_EQ(alone[6], 3);
}
// ---- ports --------------------------------------------------------------------------------------

TEST_F(SimLineTest, ClosingDropsBytesInFlightBothWays)
{
    line.attachModule(1, Steady());
    open(1);
    write(1, kReadAll);
    // The reply starts at 13.33 ms, so by 20 ms some of it is on the wire; closing the port drops
    // the rest, and reopening the port does not bring it back.
    clock.advance(20);  // the reply is half way
    ASSERT_EQ(line.sio_close(1), Sio::kOk);
    open(1);
    EXPECT_TRUE(collect(1, 200).empty());

    // A write cut off at 4 ms, before its last byte passed at 8.33 ms, is never heard.
    write(1, Frame("00 06 01 F4 00 09"));
    clock.advance(4);
    ASSERT_EQ(line.sio_close(1), Sio::kOk);
    clock.advance(100);
    // The write of 9 never took effect, so the register still reads 0.
    EXPECT_EQ(line.module(1)->offsetTenths(1), 0);
}

struct OpenCase {
    std::string what;
    int port;
    int result;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.what; }

class SimLineOpening : public SimLineTest, public ::testing::WithParamInterface<OpenCase> {
protected:
    SimLineOpening()
    {
        line.attachModule(1);
        line.addSilentPort(2);
        line.addBusyPort(3);
        line.attachModule(4);
        // A port that is removed after being attached then behaves as if it had never been there.
        line.removePort(4);
    }
};

TEST_P(SimLineOpening, PortOpensOrSaysWhyNot)
{
    EXPECT_EQ(line.sio_open(GetParam().port), GetParam().result);
    EXPECT_EQ(line.isOpen(GetParam().port), GetParam().result == Sio::kOk);
}

INSTANTIATE_TEST_SUITE_P(SimLine, SimLineOpening,
                         ::testing::Values(OpenCase{"module", 1, Sio::kOk}, OpenCase{"silent", 2, Sio::kOk},
                                           OpenCase{"busy", 3, Sio::kBusy}, OpenCase{"removed", 4, Sio::kBadPort},
                                           OpenCase{"never there", 5, Sio::kBadPort}));

TEST_F(SimLineTest, PortOpenTwiceIsBusyAndAfterCloseOpensAgain)
{
    line.attachModule(1);
    EXPECT_EQ(line.sio_open(1), Sio::kOk);
    EXPECT_EQ(line.sio_open(1), Sio::kBusy);
    EXPECT_EQ(line.sio_close(1), Sio::kOk);
    EXPECT_EQ(line.sio_open(1), Sio::kOk);
}

TEST_F(SimLineTest, EveryCallOnAPortThatIsNotOpenFails)
{
    line.attachModule(1);
    std::int32_t timeout = 0;
    std::uint8_t buf[4] = {1, 2, 3, 4};
    // Port 1 exists but is not open, and port 7 does not exist; every call refuses both with
    // kNotOpen, and a read only has to come back as zero or an error.
    for (int port : {1, 7}) {
        EXPECT_EQ(line.sio_close(port), Sio::kNotOpen);
        EXPECT_EQ(line.sio_ioctl(port, kCode9600, k8N1), Sio::kNotOpen);
        EXPECT_EQ(line.sio_flowctrl(port, 0), Sio::kNotOpen);
        EXPECT_EQ(line.sio_DTR(port, 1), Sio::kNotOpen);
        EXPECT_EQ(line.sio_RTS(port, 1), Sio::kNotOpen);
        EXPECT_EQ(line.sio_getbaud(port), Sio::kNotOpen);
        EXPECT_EQ(line.sio_GetWriteTimeouts(port, timeout), Sio::kNotOpen);
        EXPECT_EQ(line.sio_SetWriteTimeouts(port, 100), Sio::kNotOpen);
        EXPECT_EQ(line.sio_write(port, buf, 4), Sio::kNotOpen);
        EXPECT_LE(line.sio_read(port, buf, 4), 0);
    }
    // The write that was refused leaves no record.
    EXPECT_TRUE(line.written(1).empty());
}

TEST_F(SimLineTest, RemovedOpenPortReadsNothingAndFailsWrites)
{
    line.attachModule(1, Steady());
    open(1);
    write(1, kReadAll);
    clock.advance(20);
    line.removePort(1);
    // Removal does not close the port: it stays open, reads give nothing and writes fail until it
    // is closed.
    EXPECT_TRUE(line.isOpen(1));
    EXPECT_TRUE(collect(1, 200).empty());
    EXPECT_EQ(line.sio_write(1, kReadAll.data(), 8), Sio::kIoError);
    EXPECT_EQ(line.sio_close(1), Sio::kOk);
    // Once closed, a removed port cannot be opened again.
    EXPECT_EQ(line.sio_open(1), Sio::kBadPort);
}

struct SettingCase {
    std::string what;
    std::function<int(SimLine&)> call;
    int result;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.what; }

class SimLineSettings : public SimLineTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SimLineSettings, ValuesTheLibraryKnowsAreTakenOthersRefused)
{
    line.addSilentPort(1);
    ASSERT_EQ(line.sio_open(1), Sio::kOk);
    EXPECT_EQ(GetParam().call(line), GetParam().result);
}

// Each helper names its case for PrintTo and binds a single call on port 1.
SettingCase Ioctl(int baud, int mode, int result)
{
    return {"ioctl " + std::to_string(baud) + " " + std::to_string(mode),
            [=](SimLine& l) { return l.sio_ioctl(1, baud, mode); }, result};
}
SettingCase Flow(int mode, int result)
{
    return {"flow " + std::to_string(mode), [=](SimLine& l) { return l.sio_flowctrl(1, mode); }, result};
}
SettingCase Dtr(int mode, int result)
{
    return {"DTR " + std::to_string(mode), [=](SimLine& l) { return l.sio_DTR(1, mode); }, result};
}
SettingCase Rts(int mode, int result)
{
    return {"RTS " + std::to_string(mode), [=](SimLine& l) { return l.sio_RTS(1, mode); }, result};
}

// Line codes 0 to 19 are accepted; parity fields 0x00, 0x08, 0x18, 0x28 and 0x38 are taken and
// 0x10 to 0x40 refused; flow modes 0, 3, 12 and 15 are taken; DTR and RTS take only 0 or 1.
INSTANTIATE_TEST_SUITE_P(
    SimLine, SimLineSettings,
    ::testing::Values(Ioctl(0, k8N1, Sio::kOk), Ioctl(19, k8N1, Sio::kOk), Ioctl(-1, k8N1, Sio::kBadParam),
                      Ioctl(20, k8N1, Sio::kBadParam), Ioctl(kCode9600, 0x00, Sio::kOk), Ioctl(kCode9600, 0x08 | 3, Sio::kOk),
                      Ioctl(kCode9600, 0x18 | 3, Sio::kOk), Ioctl(kCode9600, 0x28 | 3, Sio::kOk),
                      Ioctl(kCode9600, 0x38 | 3 | 4, Sio::kOk), Ioctl(kCode9600, 0x10 | 3, Sio::kBadParam),
                      Ioctl(kCode9600, 0x20 | 3, Sio::kBadParam), Ioctl(kCode9600, 0x30 | 3, Sio::kBadParam),
                      Ioctl(kCode9600, 0x40 | 3, Sio::kBadParam), Ioctl(kCode9600, -1, Sio::kBadParam),
                      Flow(0, Sio::kOk), Flow(3, Sio::kOk), Flow(12, Sio::kOk), Flow(15, Sio::kOk),
                      Flow(1, Sio::kBadParam), Flow(4, Sio::kBadParam), Flow(16, Sio::kBadParam), Dtr(0, Sio::kOk),
                      Dtr(1, Sio::kOk), Dtr(2, Sio::kBadParam), Dtr(-1, Sio::kBadParam), Rts(0, Sio::kOk),
                      Rts(1, Sio::kOk), Rts(2, Sio::kBadParam)));

TEST_F(SimLineTest, SpeedAndWriteTimeoutAreReportedBack)
{
    line.addSilentPort(1);
    ASSERT_EQ(line.sio_open(1), Sio::kOk);
    const std::pair<int, std::int32_t> rates[] = {{0, 50}, {kCode9600, 9600}, {14, 38400}, {19, 921600}};
    for (const auto& [code, rate] : rates) {
        ASSERT_EQ(line.sio_ioctl(1, code, k8N1), Sio::kOk);
        EXPECT_EQ(line.sio_getbaud(1), rate);
    }
    // A refused setting leaves the rate as it was.
    EXPECT_EQ(line.sio_ioctl(1, 25, k8N1), Sio::kBadParam);
    EXPECT_EQ(line.sio_getbaud(1), 921600);

    std::int32_t timeout = -1;
    ASSERT_EQ(line.sio_SetWriteTimeouts(1, 512), Sio::kOk);
    ASSERT_EQ(line.sio_GetWriteTimeouts(1, timeout), Sio::kOk);
    EXPECT_EQ(timeout, 512);
}

TEST_F(SimLineTest, WrittenFramesAreRecordedPerPort)
{
    // A write to a silent port is recorded all the same, even though nothing answers it.
    line.addSilentPort(1);
    line.attachModule(2, Steady());
    open(1);
    open(2);
    write(1, Frame("00 03 00 01 00 01"));
    write(2, kReadAll);
    write(1, Frame("00 03 00 03 00 01"));
    ASSERT_EQ(line.written(1).size(), 2u);
    EXPECT_EQ(line.written(1)[1], Frame("00 03 00 03 00 01"));
    EXPECT_EQ(line.written(2), std::vector<ByteFrame>{kReadAll});
    // A port that was never used gives an empty list, not an error.
    EXPECT_TRUE(line.written(9).empty());
    // Clears the record of every port at once.
    line.clearWritten();
    EXPECT_TRUE(line.written(1).empty());
    EXPECT_TRUE(line.written(2).empty());
}

TEST_F(SimLineTest, ReadGivesAtMostWhatWasAsked)
{
    line.attachModule(1, Steady());
    open(1);
    write(1, kReadAll);
    clock.advance(100);
    std::uint8_t buf[21];
    EXPECT_EQ(line.sio_read(1, buf, 5), 5);
    EXPECT_EQ(line.sio_read(1, buf + 5, 16), 16);
    // Once the two partial reads have taken all 21 bytes, a third read finds nothing left.
    EXPECT_EQ(line.sio_read(1, buf, 21), 0);
    EXPECT_TRUE(CheckCRC(ByteFrame(buf, buf + 21), 21));
}

}  // namespace
}  // namespace vx::sim
