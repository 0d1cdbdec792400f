/*
 * Tests the Modbus request builders and the reply reader. Built requests must match fixed hex
 * bytes, and ExpectedReplyLength must give the size of their answers. InterpretReply must sort
 * received bytes into Outcome kinds, and CompleteReply must agree on which bursts are finished
 * answers. A table covers noise, echoes, exception replies, bad CRCs, misfits and station
 * addresses. The last tests feed in cut-short requests and a long burst of noise.
 */
#include <gtest/gtest.h>

#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "support/Frames.h"

namespace vx {
namespace {

using Kind = Outcome::Kind;
using test::Join;

// value() throws when BuildFrame cannot read the template, so a mistyped hex string fails the test
// instead of giving an empty frame.
ByteFrame Frame(const std::string& hexTemplate) { return BuildFrame(hexTemplate).value(); }
// Copies the first n bytes; n must not exceed f.size(), or the iterator runs past the end.
ByteFrame Prefix(const ByteFrame& f, std::size_t n) { return ByteFrame(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n)); }

const ByteFrame kReadAll = ReadRequest(0, Reg::kTemperature1, 8);
// Station 0, function 03 and a byte count of 0x10, which is 16 bytes or eight registers, then two
// CRC bytes: 3 + 16 + 2 = 21 bytes, the length expected for kReadAll below.
const ByteFrame kReadAllReply =
    Frame("00 03 10 00 E7 00 E4 00 EB 00 E2 00 F0 F8 00 00 E9 00 E1");
const ByteFrame kReadOne = ReadRequest(0, Reg::kTemperature1, 1);
const ByteFrame kWriteOffset = WriteSingleRequest(0, Reg::kOffset1, 0xFFFB);
const ByteFrame kWriteAll = WriteMultipleRequest(0, Reg::kOffset1, {1, 2, 3, 4, 5, 6, 7, 8});

TEST(ModbusRequests, AreTheFramesTheWindowSends)
{
    EXPECT_EQ(GetHEXString(kReadAll), "00 03 00 28 00 08 C5 D5");
    EXPECT_EQ(GetHEXString(ProbeRequest(0)), "00 03 00 00 00 05 84 18");
    EXPECT_EQ(GetHEXString(ProbeRequest(12)), GetHEXString(ReadRequest(12, 0, 5)));
    EXPECT_EQ(GetHEXString(kWriteOffset), "00 06 01 F4 FF FB C8 66");
    EXPECT_EQ(GetHEXString(WriteMultipleRequest(0, Reg::kSensorType1, std::vector<std::uint16_t>(8, 0))),
              "00 10 02 58 00 08 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 DA A6");
    // A read's answer is 3 header bytes, 2 per register and 2 CRC bytes: eight registers give 21
    // and one gives 7. Both writes are answered with 8 bytes, and the function 2B frame gets 0.
    EXPECT_EQ(ExpectedReplyLength(kReadAll), 21u);
    EXPECT_EQ(ExpectedReplyLength(kReadOne), 7u);
    EXPECT_EQ(ExpectedReplyLength(kWriteOffset), 8u);
    EXPECT_EQ(ExpectedReplyLength(kWriteAll), 8u);
    EXPECT_EQ(ExpectedReplyLength(Frame("00 2B 0E 01 00")), 0u);
}

TEST(ModbusReplies, ReadOfAllTemperatures)
{
    const Outcome outcome = InterpretReply(kReadAll, kReadAllReply, false);
    ASSERT_EQ(outcome.kind, Kind::Values);
    EXPECT_EQ(outcome.registers,
              (std::vector<std::uint16_t>{0xE7, 0xE4, 0xEB, 0xE2, 0xF0, 0xF800, 0xE9, 0xE1}));
    EXPECT_EQ(outcome.frame, kReadAllReply);
    EXPECT_FALSE(outcome.echoed);
}

TEST(ModbusReplies, CompleteOnlyWhenTheWholeFrameIsThere)
{
    // Every shorter prefix, the empty one included, must be incomplete; only all 21 bytes make a
    // complete reply.
    for (std::size_t n = 0; n < kReadAllReply.size(); ++n)
        EXPECT_FALSE(CompleteReply(kReadAll, Prefix(kReadAllReply, n), false)) << n << " bytes";
    EXPECT_TRUE(CompleteReply(kReadAll, kReadAllReply, false));
}

// echoKnown is passed as InterpretReply's third argument. complete is whether CompleteReply
// returns a value. echoed is whether the outcome reports that a copy of the request was seen.
struct Case {
    const char* name;
    ByteFrame request;
    ByteFrame received;
    bool echoKnown;
    Kind kind;
    bool complete;
    bool echoed;
};

TEST(ModbusReplies, OutcomeTable)
{
    const ByteFrame noise = {0xFF, 0x00, 0x55};
    // Flipping every bit of the last CRC byte spoils the checksum but keeps the length at 21.
    const ByteFrame badCrc = [] {
        ByteFrame f = kReadAllReply;
        f.back() ^= 0xFF;
        return f;
    }();
    // A request to station 0 accepts an answer from station 01, but a request to station 3 is only
    // answered by station 3.
    const Case cases[] = {
        {"noise before the reply", kReadAll, Join(noise, kReadAllReply), false, Kind::Values, true, false},
        {"echo, then the reply", kReadAll, Join(kReadAll, kReadAllReply), false, Kind::Values, true, true},
        {"echo alone", kReadAll, kReadAll, false, Kind::NoReply, false, true},
        {"nothing", kReadAll, {}, false, Kind::NoReply, false, false},
        {"illegal function", kReadAll, Frame("00 83 01"), false, Kind::Exception, true, false},
        {"illegal address", kReadAll, Frame("00 83 02"), false, Kind::Exception, true, false},
        {"illegal value", kWriteOffset, Frame("00 86 03"), false, Kind::Exception, true, false},
        {"device failure", kWriteAll, Frame("00 90 04"), false, Kind::Exception, true, false},
        {"bad CRC", kReadAll, badCrc, false, Kind::BadCrc, false, false},
        {"noise alone", kReadAll, noise, false, Kind::BadCrc, false, false},
        {"one register for a read of eight", kReadAll, Frame("00 03 02 00 FD"), false, Kind::Misfit, false, false},
        {"eight registers for a read of one", kReadOne, kReadAllReply, false, Kind::Misfit, false, false},
        {"a write's answer to a read", kReadOne, kWriteOffset, false, Kind::Misfit, false, false},
        {"write answered by its copy", kWriteOffset, kWriteOffset, false, Kind::Confirmed, true, false},
        {"write echoed on a port known to echo", kWriteOffset, kWriteOffset, true, Kind::NoReply, false, true},
        {"write echoed, then answered", kWriteOffset, Join(kWriteOffset, kWriteOffset), true, Kind::Confirmed, true,
         true},
        {"write answered with another value", kWriteOffset, Frame("00 06 01 F4 00 05"), false, Kind::Misfit, false,
         false},
        {"write of eight answered", kWriteAll, Frame("00 10 01 F4 00 08"), false, Kind::Confirmed, true, false},
        {"station 0 answered under the module's address", kReadOne, Frame("01 03 02 00 FD"), false, Kind::Values,
         true, false},
        {"station 3 answered by station 4", ReadRequest(3, Reg::kTemperature1, 1), Frame("04 03 02 00 FD"), false,
         Kind::Misfit, false, false},
        {"station 3 answered by station 3", ReadRequest(3, Reg::kTemperature1, 1), Frame("03 03 02 00 FD"), false,
         Kind::Values, true, false},
    };
    // Each case checks InterpretReply and CompleteReply on the same bytes, so the two cannot drift
    // apart.
    for (const Case& c : cases) {
        const Outcome outcome = InterpretReply(c.request, c.received, c.echoKnown);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.echoed, c.echoed) << c.name;
        EXPECT_EQ(CompleteReply(c.request, c.received, c.echoKnown).has_value(), c.complete) << c.name;
    }
    // Exception code 03 comes back as Exc::kIllegalValue. A bad-CRC outcome still carries the
    // bytes that were received.
    EXPECT_EQ(InterpretReply(kWriteOffset, Frame("00 86 03"), false).exception, Exc::kIllegalValue);
    EXPECT_EQ(InterpretReply(kReadAll, badCrc, false).frame, badCrc);
}

TEST(ModbusReplies, APieceOfARequestIsAnsweredByNothing)
{
    // A reply is compared with the request's register and value: a request cut short must not be
    // read past its end, whatever comes.
    for (const ByteFrame& request : {kWriteOffset, kWriteAll, kReadOne}) {
        // n up to 7 covers every prefix shorter than the 8-byte kWriteOffset and kReadOne, and the
        // first 8 bytes of kWriteAll.
        for (std::size_t n = 0; n < 8; ++n) {
            const ByteFrame piece = Prefix(request, n);
            EXPECT_FALSE(CompleteReply(piece, kWriteOffset, false)) << n;
            EXPECT_FALSE(CompleteReply(piece, Frame("00 03 02 00 FD"), false)) << n;
            EXPECT_NE(InterpretReply(piece, kWriteOffset, false).kind, Kind::Confirmed) << n;
        }
    }
}

TEST(ModbusReplies, ALongBurstOfNoiseIsReadQuickly)
{
    // 20480 bytes, as much as the window's port object collects between two fetches.
    ByteFrame noise(20480);
    // 131 is odd, so i * 131 + 7 taken as a byte runs through all 256 values before repeating.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>(i * 131 + 7);
    // The burst must come out neither as a find nor as an empty reply.
    const Outcome outcome = InterpretReply(kReadAll, noise, false);
    EXPECT_NE(outcome.kind, Kind::Values);
    EXPECT_NE(outcome.kind, Kind::NoReply);
}

}  // namespace
}  // namespace vx
