/*
 * Tests the simulated Modbus temperature module one frame at a time. Requests are built with their
 * CRC by the codec and passed to SimModule::handle. The Answer's replied flag, reply bytes and any
 * new baud code are then compared with expected frames. Further tests check that writes persist
 * into later reads, that readings repeat for a given seed and time, and that pins and open-circuit
 * flags override readings. The last group checks how PlanReply turns an Answer and the fault
 * switches into the delayed, split, noisy or CRC-spoilt pieces that go on the line.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "codec/FrameCodec.h"
#include "module/Modbus.h"
#include "sim/SimModule.h"

namespace vx::sim {
namespace {

// A template with its CRC appended, as the console builds requests.
ByteFrame CheckedFrame(const std::string& hexTemplate)
{
    // If BuildFrame rejects the template, the EXPECT records a failure that names it and an empty
    // frame comes back, so the test goes on rather than aborting.
    const auto frame = BuildFrame(hexTemplate);
    EXPECT_TRUE(frame.has_value()) << hexTemplate;
    return frame.value_or(ByteFrame{});
}

// Parses space-separated hex without appending a CRC, for frames whose CRC bytes are already
// written out or deliberately absent.
ByteFrame Bytes(const std::string& hex) { return GetByteArrForHexString(hex, " ").bytes; }

ModuleConfig SteadyModule()
{
    ModuleConfig config;
    // With realistic off, the temperature registers hold fixed values regardless of time, which
    // the byte-exact expected replies in this file depend on.
    config.realistic = false;
    return config;
}

// ---- every function and exception, on a module as it leaves the factory ------------------------

struct ExchangeCase {
    // Printed as the case name by PrintTo, so a failing case shows this description instead of raw
    // bytes.
    std::string what;
    std::string request;  // template, CRC appended
    std::string reply;    // template, CRC appended; empty: no reply
};

// gtest calls this overload to print a parameter, so failure output names the case rather than
// dumping the struct.
void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.what; }

class ModuleExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(ModuleExchange, RequestGetsItsReply)
{
    // Each case builds its own module and asks at time 0, so a write accepted in one case never
    // changes what another case reads.
    SimModule module(SteadyModule());
    const Answer answer = module.handle(CheckedFrame(GetParam().request), 0);
    if (GetParam().reply.empty()) {
        EXPECT_FALSE(answer.replied);
        EXPECT_TRUE(answer.reply.empty());
    } else {
        EXPECT_TRUE(answer.replied);
        // Hex strings are compared rather than byte vectors, so a mismatch prints both frames
        // readably.
        EXPECT_EQ(GetHEXString(answer.reply), GetHEXString(CheckedFrame(GetParam().reply)));
    }
}

// Temperatures 23.1 22.8 23.5 22.6 24.0 21.9 23.3 22.5 = 00E7 00E4 00EB 00E2 00F0 00DB 00E9 00E1.
INSTANTIATE_TEST_SUITE_P(
    Reads, ModuleExchange,
    ::testing::Values(
        ExchangeCase{"probe of 0000 to 0004", "00 03 00 00 00 05", "00 03 0A 00 24 00 01 01 00 00 05 00 08"},
        ExchangeCase{"module temperature 31.2", "00 03 00 05 00 01", "00 03 02 01 38"},
        ExchangeCase{"whole head 0000 to 0005", "00 03 00 00 00 06", "00 03 0C 00 24 00 01 01 00 00 05 00 08 01 38"},
        ExchangeCase{"eight temperatures", "00 03 00 28 00 08",
                     "00 03 10 00 E7 00 E4 00 EB 00 E2 00 F0 00 DB 00 E9 00 E1"},
        ExchangeCase{"last temperature", "00 03 00 2F 00 01", "00 03 02 00 E1"},
        ExchangeCase{"eight offsets", "00 03 01 F4 00 08",
                     "00 03 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        ExchangeCase{"last sensor type", "00 03 02 5F 00 01", "00 03 02 00 00"},
        ExchangeCase{"own address answered with it", "01 03 00 01 00 01", "01 03 02 00 01"},
        ExchangeCase{"other station ignored", "02 03 00 01 00 01", ""},
        ExchangeCase{"broadcast-like FF ignored", "FF 03 00 01 00 01", ""},
        ExchangeCase{"0006 is past the head", "00 03 00 00 00 07", "00 83 02"},
        ExchangeCase{"0027 is before the temperatures", "00 03 00 27 00 01", "00 83 02"},
        ExchangeCase{"0030 is past the temperatures", "00 03 00 2F 00 02", "00 83 02"},
        ExchangeCase{"0260 is past the sensor types", "00 03 02 5F 00 02", "00 83 02"},
        ExchangeCase{"range past FFFF", "00 03 FF FF 00 02", "00 83 02"},
        ExchangeCase{"count 125 is a count, but of unmapped registers", "00 03 00 06 00 7D", "00 83 02"},
        ExchangeCase{"count 0", "00 03 00 00 00 00", "00 83 03"},
        ExchangeCase{"count 126", "00 03 00 00 00 7E", "00 83 03"},
        ExchangeCase{"read one byte short", "00 03 00 00 00", "00 83 03"},
        ExchangeCase{"read one byte long", "00 03 00 00 00 01 00", "00 83 03"},
        ExchangeCase{"function 04", "00 04 00 00 00 01", "00 84 01"},
        ExchangeCase{"function 01", "00 01 00 00 00 01", "00 81 01"},
        ExchangeCase{"function 83", "00 83 00 00 00 01", "00 83 01"},
        ExchangeCase{"own address, exception", "01 2B 0E 01 00", "01 AB 01"}));

// Function 06 echoes the request on success. The boundary pairs pin the accepted ranges: station
// address 247 is taken while 0 and 248 are refused, baud code 7 is taken while 8 is refused,
// offsets run from -128 to +127 tenths, and sensor types 0 and 1 are taken while 2 is refused. A
// read-only or unmapped register gives exception 02 even when its value is also bad, so the
// address is checked before the value.
INSTANTIATE_TEST_SUITE_P(
    WriteOne, ModuleExchange,
    ::testing::Values(
        ExchangeCase{"address 247", "00 06 00 01 00 F7", "00 06 00 01 00 F7"},
        ExchangeCase{"address 0", "00 06 00 01 00 00", "00 86 03"},
        ExchangeCase{"address 248", "00 06 00 01 00 F8", "00 86 03"},
        ExchangeCase{"baud code 7 (38400)", "00 06 00 03 00 07", "00 06 00 03 00 07"},
        ExchangeCase{"baud code 8 (43000)", "00 06 00 03 00 08", "00 86 03"},
        ExchangeCase{"baud code 11 (115200)", "00 06 00 03 00 0B", "00 86 03"},
        ExchangeCase{"baud code 12", "00 06 00 03 00 0C", "00 86 03"},
        ExchangeCase{"offset +12.7", "00 06 01 F4 00 7F", "00 06 01 F4 00 7F"},
        ExchangeCase{"offset -12.8", "00 06 01 FB FF 80", "00 06 01 FB FF 80"},
        ExchangeCase{"offset +12.8", "00 06 01 F4 00 80", "00 86 03"},
        ExchangeCase{"offset -12.9", "00 06 01 F4 FF 7F", "00 86 03"},
        ExchangeCase{"sensor PT1000", "00 06 02 5F 00 01", "00 06 02 5F 00 01"},
        ExchangeCase{"sensor type 2", "00 06 02 58 00 02", "00 86 03"},
        ExchangeCase{"sensor type FF (empty choice)", "00 06 02 58 00 FF", "00 86 03"},
        ExchangeCase{"device type is read-only", "00 06 00 00 00 24", "00 86 02"},
        ExchangeCase{"firmware is read-only", "00 06 00 02 01 00", "00 86 02"},
        ExchangeCase{"a temperature is read-only", "00 06 00 28 00 00", "00 86 02"},
        ExchangeCase{"unknown register", "00 06 00 06 00 00", "00 86 02"},
        ExchangeCase{"past the sensor types", "00 06 02 60 00 00", "00 86 02"},
        ExchangeCase{"read-only before a bad value", "00 06 00 05 FF FF", "00 86 02"},
        ExchangeCase{"write one byte short", "00 06 01 F4 00", "00 86 03"}));

// Function 10 replies with its start and count only when the whole run is valid. For example, 01FA
// with count 3 covers 01FA to 01FC, but the eight offsets end at 01FB, so the run is refused with
// 02. The byte count must be exactly twice the register count and must match the bytes that
// follow, or the reply is exception 03.
INSTANTIATE_TEST_SUITE_P(
    WriteSeveral, ModuleExchange,
    ::testing::Values(
        ExchangeCase{"eight offsets", "00 10 01 F4 00 08 10 00 01 00 02 00 03 00 04 FF FF FF FE 00 7F FF 80",
                     "00 10 01 F4 00 08"},
        ExchangeCase{"eight sensor types", "00 10 02 58 00 08 10 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01",
                     "00 10 02 58 00 08"},
        ExchangeCase{"baud code alone", "00 10 00 03 00 01 02 00 06", "00 10 00 03 00 01"},
        ExchangeCase{"one bad value of two", "00 10 01 F4 00 02 04 00 01 00 80", "00 90 03"},
        ExchangeCase{"through a read-only register", "00 10 00 01 00 03 06 00 01 00 02 00 05", "00 90 02"},
        ExchangeCase{"running past the offsets", "00 10 01 FA 00 03 06 00 00 00 00 00 00", "00 90 02"},
        ExchangeCase{"unknown registers", "00 10 00 10 00 01 02 00 00", "00 90 02"},
        ExchangeCase{"count 0", "00 10 01 F4 00 00 00", "00 90 03"},
        ExchangeCase{"count 124", "00 10 01 F4 00 7C F8", "00 90 03"},
        ExchangeCase{"byte count not twice the count", "00 10 01 F4 00 02 03 00 01 00 02", "00 90 03"},
        ExchangeCase{"more bytes than the byte count", "00 10 01 F4 00 01 02 00 01 00", "00 90 03"},
        ExchangeCase{"fewer bytes than the byte count", "00 10 01 F4 00 02 04 00 01", "00 90 03"},
        ExchangeCase{"no byte count", "00 10 01 F4 00 01", "00 90 03"}));

// The frames on the wire byte for byte, CRC low byte first, worked out apart from the codec.
TEST(SimModule, RepliesCarryTheCrcLowByteFirst)
{
    SimModule module(SteadyModule());
    // The request carries a hand-written CRC, so this checks both that handle accepts it and that
    // the reply ends with its CRC appended low byte first.
    EXPECT_EQ(GetHEXString(module.handle(Bytes("00 03 00 00 00 05 84 18"), 0).reply),
              "00 03 0A 00 24 00 01 01 00 00 05 00 08 8D E0");
    // Register 0006 lies past the head block, so station 1's read gets exception 02, and the reply
    // still carries address 01.
    EXPECT_EQ(GetHEXString(module.handle(Bytes("01 03 00 06 00 01 64 0B"), 0).reply), "01 83 02 C0 F1");
    // 0x0080 is 128 tenths, one past the largest offset, so the reply is exception 03.
    EXPECT_EQ(GetHEXString(module.handle(CheckedFrame("00 06 01 F4 00 80"), 0).reply), "00 86 03 53 A1");
}

TEST(SimModule, DamagedShortAndOversizedFramesAreIgnored)
{
    SimModule module(SteadyModule());
    ByteFrame badCrc = CheckedFrame("00 03 00 00 00 05");
    // Flipping the lowest bit of the last byte spoils only the CRC.
    badCrc.back() ^= 0x01;
    ByteFrame badByte = CheckedFrame("00 03 00 00 00 05");
    // Changing a data byte leaves the old CRC stale, so this frame too must fail the check.
    badByte[3] ^= 0x10;
    // Three bytes whose CRC is right are still too short to be a request.
    const ByteFrame threeBytes = CheckedFrame("00");
    // 300 bytes with function 03 and a correct CRC, so its length is the only reason left to
    // ignore it.
    ByteFrame oversized(300, 0x00);
    oversized[1] = 0x03;
    // Writes the CRC of the first 298 bytes into the last two bytes.
    GetCRC(oversized, 298, oversized[298], oversized[299]);
    // The empty frame and the two-byte frame without a CRC are also ignored, not answered with an
    // exception.
    for (const ByteFrame& frame : {badCrc, badByte, threeBytes, ByteFrame{}, Bytes("00 03"), oversized}) {
        const Answer answer = module.handle(frame, 0);
        EXPECT_FALSE(answer.replied) << GetHEXString(frame);
        EXPECT_TRUE(answer.reply.empty()) << GetHEXString(frame);
    }
}

TEST(SimModule, WritesAreReadBackAndChangeTheReadings)
{
    SimModule module(SteadyModule());
    ASSERT_TRUE(module.handle(CheckedFrame("00 06 01 F6 FF FB"), 0).replied);  // channel 3: -0.5
    // Sensor types 1, 0, 0, 0, 0, 0, 0, 1 go to 0258 to 025F, so channels 1 and 8 become type 1.
    ASSERT_TRUE(module.handle(CheckedFrame("00 10 02 58 00 08 10 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 01"), 0).replied);
    // offsetTenths counts channels from 1, so channel 3 is register kOffset1 + 2, and FFFB reads
    // back as -5.
    EXPECT_EQ(module.offsetTenths(3), -5);
    EXPECT_EQ(module.readRegister(Reg::kOffset1 + 2, 0), 0xFFFB);
    // With realistic off, channel 3 reads its fixed 235 shifted by the stored -5 tenths, giving
    // 230.
    EXPECT_EQ(module.readRegister(Reg::kTemperature1 + 2, 0), 235 - 5);
    EXPECT_EQ(module.sensorType(1), 1);
    EXPECT_EQ(module.sensorType(2), 0);
    EXPECT_EQ(module.sensorType(8), 1);
    // Reading three offsets from 01F4 returns 0, 0 and then channel 3's FFFB.
    EXPECT_EQ(GetHEXString(module.handle(CheckedFrame("00 03 01 F4 00 03"), 0).reply),
              GetHEXString(CheckedFrame("00 03 06 00 00 00 00 FF FB")));
}

TEST(SimModule, RefusedSeveralWriteChangesNothing)
{
    SimModule module(SteadyModule());
    // Sets offsets 1 and 2 to 000A and 0014, that is 10 and 20 tenths.
    ASSERT_TRUE(module.handle(CheckedFrame("00 10 01 F4 00 02 04 00 0A 00 14"), 0).replied);
    // The second value (12.8) is out of range: the first (-1.0) must not be kept either.
    EXPECT_EQ(GetHEXString(module.handle(CheckedFrame("00 10 01 F4 00 02 04 FF F6 00 80"), 0).reply),
              GetHEXString(CheckedFrame("00 90 03")));
    // Both offsets keep the first write's values, so a run is checked whole before any register
    // changes.
    EXPECT_EQ(module.offsetTenths(1), 10);
    EXPECT_EQ(module.offsetTenths(2), 20);
}

TEST(SimModule, NewStationAddressIsAnsweredAndTheOldOneIgnored)
{
    SimModule module(SteadyModule());
    // Addressed as 0, the reply carries 0 even though the module now has address 7.
    EXPECT_EQ(GetHEXString(module.handle(CheckedFrame("00 06 00 01 00 07"), 0).reply), GetHEXString(CheckedFrame("00 06 00 01 00 07")));
    EXPECT_EQ(module.stationAddress(), 7);
    EXPECT_EQ(GetHEXString(module.handle(CheckedFrame("07 03 00 01 00 01"), 0).reply), GetHEXString(CheckedFrame("07 03 02 00 07")));
    // The old address 1 no longer answers.
    EXPECT_FALSE(module.handle(CheckedFrame("01 03 00 01 00 01"), 0).replied);
    // Station 0 is still answered after the change, as in every steady case here that addresses 0.
    EXPECT_TRUE(module.handle(CheckedFrame("00 03 00 01 00 01"), 0).replied);
}

TEST(SimModule, BaudWriteNamesTheNewCodeAndTheModuleListensAtIt)
{
    SimModule module(SteadyModule());
    // A new module listens at 9600. The tests map code 0 to 300, 4 to 4800, 6 to 19200 and 7 to
    // 38400.
    EXPECT_EQ(module.listeningBaud(), 9600);
    const Answer single = module.handle(CheckedFrame("00 06 00 03 00 06"), 0);
    // newModuleBaudCode tells the caller to move the line, and the register reads back the same
    // code.
    EXPECT_EQ(single.newModuleBaudCode, 6);
    EXPECT_EQ(module.listeningBaud(), 19200);
    EXPECT_EQ(module.readRegister(Reg::kModuleBaudCode, 0), 6);

    const Answer several = module.handle(CheckedFrame("00 10 00 03 00 01 02 00 00"), 0);
    EXPECT_EQ(several.newModuleBaudCode, 0);
    EXPECT_EQ(module.listeningBaud(), 300);

    // Code 9 is refused, so no code is reported and the listening rate stays at 300.
    const Answer refused = module.handle(CheckedFrame("00 06 00 03 00 09"), 0);
    EXPECT_FALSE(refused.newModuleBaudCode.has_value());
    EXPECT_EQ(module.listeningBaud(), 300);
    // A write to any other register never reports a baud code.
    EXPECT_FALSE(module.handle(CheckedFrame("00 06 01 F4 00 01"), 0).newModuleBaudCode.has_value());
}

TEST(SimModule, RateForThePowerUpIsStoredAndTakenOnlyWhenPowerCycled)
{
    ModuleConfig config = SteadyModule();
    config.newRateAtPowerUp = true;
    SimModule module(config);
    const Answer answer = module.handle(CheckedFrame("00 06 00 03 00 06"), 0);
    EXPECT_TRUE(answer.replied);
    // With newRateAtPowerUp the code is stored but not reported, because the module keeps its old
    // rate until powerCycle.
    EXPECT_FALSE(answer.newModuleBaudCode.has_value());
    EXPECT_EQ(module.readRegister(Reg::kModuleBaudCode, 0), 6);
    // The second write replaces the stored 6 with 7, and powerCycle takes the latest stored code,
    // giving 38400.
    module.handle(CheckedFrame("00 06 00 03 00 07"), 0);
    EXPECT_EQ(module.listeningBaud(), 9600);
    module.powerCycle();
    EXPECT_EQ(module.listeningBaud(), 38400);
}

TEST(SimModule, SilentModuleKeepsWritesButDoesNotReply)
{
    SimModule module(SteadyModule());
    // silent suppresses only the reply; the request is still processed.
    module.faults().silent = true;
    const Answer answer = module.handle(CheckedFrame("00 06 00 03 00 04"), 0);
    EXPECT_FALSE(answer.replied);
    // The write is applied and its code reported even though nothing is sent back.
    EXPECT_EQ(answer.newModuleBaudCode, 4);
    EXPECT_EQ(module.listeningBaud(), 4800);
    // PlanReply produces no pieces for a silent module.
    EXPECT_TRUE(PlanReply(answer, module.config(), module.faults()).pieces.empty());
}

TEST(SimModule, ExceptionSwitchRefusesEveryRequestAndWritesNothing)
{
    SimModule module(SteadyModule());
    // While exceptionCode is set, every request to this module gets that exception instead of
    // being processed.
    module.faults().exceptionCode = Exc::kDeviceFailure;
    EXPECT_EQ(GetHEXString(module.handle(CheckedFrame("00 03 00 28 00 08"), 0).reply), GetHEXString(CheckedFrame("00 83 04")));
    EXPECT_EQ(GetHEXString(module.handle(CheckedFrame("00 06 01 F4 00 05"), 0).reply), GetHEXString(CheckedFrame("00 86 04")));
    // The refused write left channel 1's offset at its initial 0.
    EXPECT_EQ(module.offsetTenths(1), 0);
    // Another station's requests are still not its business.
    EXPECT_FALSE(module.handle(CheckedFrame("07 03 00 28 00 08"), 0).replied);
}

// ---- readings ---------------------------------------------------------------------------------

std::int16_t Reading(const SimModule& module, int channel, std::uint64_t ms)
{
    // Channels count from 1, so channel n is kTemperature1 + n - 1. The unsigned register is cast
    // to int16 to recover signed tenths, and the dereference assumes the register is mapped.
    return static_cast<std::int16_t>(*module.readRegister(static_cast<std::uint16_t>(Reg::kTemperature1 + channel - 1), ms));
}

TEST(SimModule, RealisticReadingsDriftSlowlyAroundTheBaseWithinATenthOfNoise)
{
    // realistic is on by default, so readings depend on the time passed in.
    SimModule module;  // realistic by default
    const std::int16_t base = module.config().baseTenths[0];
    // Start at the opposite extremes so the first reading sets both.
    std::int16_t lowest = 32767;
    std::int16_t highest = -32768;
    int steps = 0;
    int bigSteps = 0;
    std::int16_t previous = Reading(module, 1, 0);
    // Twenty minutes, a reading every second.
    for (std::uint64_t ms = 0; ms <= 20 * 60 * 1000; ms += 1000) {
        const std::int16_t t = Reading(module, 1, ms);
        lowest = std::min(lowest, t);
        highest = std::max(highest, t);
        steps += t != previous;
        // Noise can swing from -1 to +1 (2 tenths) while the drift turns over its rounding (1).
        bigSteps += std::abs(t - previous) > 3;
        previous = t;
    }
    // Drift of ±3 and noise of ±1 around 23.1.
    EXPECT_GE(lowest, base - 4);
    EXPECT_LE(highest, base + 4);
    // A spread of at least 5 tenths shows that drift, not only noise, moves the reading over 20
    // minutes.
    EXPECT_GE(highest - lowest, 5) << "the reading should drift over minutes";
    // Across 1201 readings, more than 100 of them change.
    EXPECT_GT(steps, 100) << "noise should move the last digit";
    EXPECT_EQ(bigSteps, 0) << "a second apart, readings differ by noise and a little drift only";
    // At 90 s the module's own temperature stays within 0.3 degrees of 31.2.
    const std::int16_t module31 = static_cast<std::int16_t>(*module.readRegister(Reg::kModuleTemperature, 90000));
    EXPECT_NEAR(module31, 312, 3);
}

TEST(SimModule, ReadingsRepeatForTheSameSeedAndTime)
{
    SimModule first;
    // Default configs share a seed, so first and second must agree exactly.
    SimModule second;
    ModuleConfig otherSeed;
    otherSeed.seed = 99;
    SimModule third(otherSeed);
    int differences = 0;
    for (std::uint64_t ms = 0; ms < 60000; ms += 250) {
        for (int channel = 1; channel <= 8; ++channel) {
            // ASSERT stops at the first mismatch instead of flooding 1920 failures.
            ASSERT_EQ(Reading(first, channel, ms), Reading(second, channel, ms));
            differences += Reading(first, channel, ms) != Reading(third, channel, ms);
        }
    }
    // With seed 99 at least one of the 240 times × 8 channels differs.
    EXPECT_GT(differences, 0);
}

TEST(SimModule, PinnedOpenAndSteadyReadings)
{
    // This config keeps realistic on, so the pins are shown to hold against drift and noise.
    ModuleConfig config;
    // offsetTenths is indexed from 0 here: index 1 is channel 2 and index 2 is channel 3.
    config.offsetTenths[1] = 7;
    config.offsetTenths[2] = -9;
    SimModule module(config);
    module.pinTemperature(2, 1000);
    module.setOpenCircuit(3, true);
    // Times up to an hour show that a pinned or open channel ignores time.
    for (std::uint64_t ms : {0ULL, 123456ULL, 3600000ULL}) {
        // The pinned 1000 still gets channel 2's offset of +7.
        EXPECT_EQ(Reading(module, 2, ms), 1000 + 7);
        EXPECT_EQ(Reading(module, 3, ms), kTemperatureFaultMarker);
    }
    // The open-circuit marker also wins over a pinned value.
    module.pinTemperature(3, 500);
    // Channel 3 is both open and pinned, yet the register holds the open-circuit marker.
    EXPECT_EQ(*module.readRegister(Reg::kTemperature1 + 2, 0), 0xF800);
    module.setOpenCircuit(3, false);
    // Clearing the open circuit reveals the pin, shifted by channel 3's offset of -9.
    EXPECT_EQ(Reading(module, 3, 0), 500 - 9);
    module.pinTemperature(2, std::nullopt);
    module.config().realistic = false;
    // Unpinned and steady, channel 2 reads its fixed 228 plus its offset, at any time.
    EXPECT_EQ(Reading(module, 2, 98765), 228 + 7);
    // Below zero: -12.5 travels as FF83.
    module.pinTemperature(4, -125);
    EXPECT_EQ(*module.readRegister(Reg::kTemperature1 + 3, 0), 0xFF83);
}

TEST(SimModule, ChannelOutsideOneToEightIsAnError)
{
    SimModule module;
    // Channels outside 1 to 8 throw std::out_of_range from setters and getters alike.
    EXPECT_THROW(module.setOpenCircuit(0, true), std::out_of_range);
    EXPECT_THROW(module.pinTemperature(9, 0), std::out_of_range);
    EXPECT_THROW((void)module.offsetTenths(9), std::out_of_range);
}

// ---- the bytes on the line --------------------------------------------------------------------

struct PlanCase {
    std::string what;
    // Switches handed straight to PlanReply; the module's own faults stay default.
    FaultSwitches faults;
    // Expected total delay before the first piece.
    int delayMs;
    std::vector<std::size_t> pieceSizes;
    // Whether the reply bytes after any noise pass the CRC check.
    bool crcGood;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.what; }

class ReplyPlanning : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ReplyPlanning, FaultSwitchesShapeTheBytes)
{
    SimModule module(SteadyModule());
    // The eight-channel reply is 3 header bytes, 16 data bytes and 2 CRC bytes.
    const Answer answer = module.handle(CheckedFrame("00 03 00 28 00 08"), 0);  // 21 bytes
    ASSERT_EQ(answer.reply.size(), 21u);
    const PlanCase& c = GetParam();
    const ReplyPlan plan = PlanReply(answer, module.config(), c.faults);
    EXPECT_EQ(plan.delayMs, c.delayMs);
    // The gap between pieces is passed through unchanged from the switches.
    EXPECT_EQ(plan.gapMs, c.faults.splitGapMs);
    std::vector<std::size_t> sizes;
    ByteFrame all;
    for (const auto& piece : plan.pieces) {
        sizes.push_back(piece.size());
        all.insert(all.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(sizes, c.pieceSizes);
    const std::size_t noise = c.faults.noiseBefore.size();
    ASSERT_EQ(all.size(), noise + 21);
    // The noise must come first, byte for byte, ahead of the reply.
    EXPECT_TRUE(std::equal(c.faults.noiseBefore.begin(), c.faults.noiseBefore.end(), all.begin()));
    const ByteFrame reply(all.begin() + static_cast<std::ptrdiff_t>(noise), all.end());
    EXPECT_EQ(CheckCRC(reply, 21), c.crcGood);
    // All but the last two bytes match the Answer, so badCrc touches only the CRC.
    EXPECT_TRUE(std::equal(reply.begin(), reply.end() - 2, answer.reply.begin()));
}

// Builds FaultSwitches from a lambda so a case can set just the fields it needs inline.
FaultSwitches Faults(std::function<void(FaultSwitches&)> set)
{
    FaultSwitches f;
    set(f);
    return f;
}

// The plain reply is delayed 5 ms, and replyDelayMs adds to that (200 gives 205). A split gives
// any remainder to the first piece: 21 bytes in 4 pieces is 6, 5, 5, 5, and more pieces than bytes
// gives 21 single bytes. Noise is prepended to the first piece, so one noise byte and 2 pieces
// turn 11 + 10 into 12 + 10.
INSTANTIATE_TEST_SUITE_P(
    SimModule, ReplyPlanning,
    ::testing::Values(PlanCase{"none", {}, 5, {21}, true},
                      PlanCase{"delay", Faults([](auto& f) { f.replyDelayMs = 200; }), 205, {21}, true},
                      PlanCase{"bad CRC", Faults([](auto& f) { f.badCrc = true; }), 5, {21}, false},
                      PlanCase{"three pieces", Faults([](auto& f) { f.splitPieces = 3, f.splitGapMs = 20; }), 5, {7, 7, 7}, true},
                      PlanCase{"four pieces", Faults([](auto& f) { f.splitPieces = 4; }), 5, {6, 5, 5, 5}, true},
                      PlanCase{"more pieces than bytes", Faults([](auto& f) { f.splitPieces = 50; }), 5,
                               std::vector<std::size_t>(21, 1), true},
                      PlanCase{"noise", Faults([](auto& f) { f.noiseBefore = {0xAA, 0x55, 0x00}; }), 5, {24}, true},
                      PlanCase{"noise, split, bad CRC",
                               Faults([](auto& f) {
                                   f.noiseBefore = {0xFF};
                                   f.splitPieces = 2;
                                   f.splitGapMs = 3;
                                   f.badCrc = true;
                               }),
                               5, {12, 10}, false}));

TEST(PlanReply, NothingGoesOutWithoutAReply)
{
    SimModule module(SteadyModule());
    FaultSwitches faults;
    faults.noiseBefore = {0xAA};
    // Station 5 is not this module, so there is no reply and the noise byte is not sent either.
    EXPECT_TRUE(PlanReply(module.handle(CheckedFrame("05 03 00 00 00 01"), 0), module.config(), faults).pieces.empty());
    faults.silent = true;
    // Silent also sends nothing, even with noise configured.
    EXPECT_TRUE(PlanReply(module.handle(CheckedFrame("00 03 00 00 00 01"), 0), module.config(), faults).pieces.empty());
}

}  // namespace
}  // namespace vx::sim
