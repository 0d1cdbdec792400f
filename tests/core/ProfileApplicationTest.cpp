// Applying a profile to the simulated module in virtual time: the order of the writes, what is left
// alone, and where a failure stops it.

#include <gtest/gtest.h>

#include "core/Await.h"
#include "core/ProfileApplication.h"
#include "module/Modbus.h"
#include "sim/SimLine.h"
#include "support/VirtualEventLoop.h"
#include "support/VirtualScheduler.h"

namespace vx {
namespace {

using State = ApplyStep::State;
using sim::ModuleConfig;

// The one port the module is attached to and the engine opens.
constexpr int kPort = 1;

// Fails the test on text that does not parse, but still hands back an empty Profile so that the
// caller goes on running.
Profile Parse(const std::string& text)
{
    const ProfileParse parse = ParseProfile(text);
    EXPECT_TRUE(parse.profile) << parse.error;
    return parse.profile.value_or(Profile{});
}

class ProfileApplicationTest : public ::testing::Test {
protected:
    // The module is not realistic, and the engine opens its port at 9600 bit/s, the rate that the
    // expected details below start from.
    ProfileApplicationTest()
    {
        ModuleConfig config;
        config.realistic = false;
        module = &line.attachModule(kPort, config);
        EXPECT_TRUE(engine.open(kPort, 9600).opened());
    }

    // Runs ApplyProfile in virtual time and hands back the report that it gives to its callback.
    ApplyReport apply(const Profile& profile)
    {
        return Await<ApplyReport>(loop, [&](auto then) { ApplyProfile(client, profile, then); }).value();
    }

    // The registers written, in order.
    std::vector<std::uint16_t> writes() const
    {
        std::vector<std::uint16_t> regs;
        // Every request frame put on the port but the reads of holding registers is a write. Bytes
        // 2 and 3 of the frame are its first register, high byte first.
        for (const ByteFrame& frame : line.written(kPort)) {
            if (frame[1] != Fn::kReadHolding)
                regs.push_back(static_cast<std::uint16_t>((frame[2] << 8) | frame[3]));
        }
        return regs;
    }

    // Declared in the order they are built in: the loop and the line use the clock, the engine
    // uses the line and the clock, and the client uses the engine.
    test::VirtualScheduler clock;
    test::VirtualEventLoop loop{clock};
    sim::SimLine line{clock, &clock};
    TransactionEngine engine{line, clock, clock};
    ModuleClient client{engine};
    sim::SimModule* module = nullptr;
};

// Touches every step: station address 7, 19200 bit/s, PT1000 on CH2, and offsets on CH1 and CH8.
const char* const kFull = "[Module]\nAddress = 7\nBaudRate = 19200\n[SensorTypes]\nCH2 = PT1000\n[Offsets]\nCH1 = 1.5\nCH8 = -0.3\n";

TEST_F(ProfileApplicationTest, AConfirmedAddressWriteThatCannotBeReadBackIsSaidAsConfirmedNeverNotWritten)
{
    // The module confirms the new address, then is not heard at it (a module that takes it only
    // after a moment, or a line that drops out).
    Subscription sub = engine.OnSent.subscribe([&](const ByteFrame& frame) {
        // Once the address is confirmed, every request to station 7 goes unanswered, so the
        // read-back at the new address fails, while the write itself went to the old address and
        // was answered.
        module->faults().silent = frame[0] == 7;
    });
    const ApplyReport report = apply(Parse(kFull));
    ASSERT_FALSE(report.ok());
    EXPECT_TRUE(report.failure->written);
    // Steps run in the order types, offsets, address, rate: the address is index 2, and the rate,
    // never tried, is index 3.
    EXPECT_EQ(report.steps[2].state, State::Confirmed);
    EXPECT_EQ(report.steps[3].state, State::NotWritten);
    EXPECT_NE(report.failure->text.find("the station address write was confirmed"), std::string::npos)
        << report.failure->text;
    EXPECT_NE(report.failure->text.find("the module may now hold address 7"), std::string::npos) << report.failure->text;
    EXPECT_EQ(module->stationAddress(), 7);
}

TEST_F(ProfileApplicationTest, TypesAndOffsetsFirstThenTheAddressThenTheRateEachVerified)
{
    const ApplyReport report = apply(Parse(kFull));
    ASSERT_TRUE(report.ok()) << report.failure->text;
    // The writes come in the profile's order of steps, each once: the types, the offsets as one
    // block, the address, then the rate.
    EXPECT_EQ(writes(), (std::vector<std::uint16_t>{Reg::kSensorType1, Reg::kOffset1, Reg::kStationAddress, Reg::kModuleBaudCode}));
    ASSERT_EQ(report.steps.size(), 4u);
    for (const ApplyStep& step : report.steps)
        EXPECT_EQ(step.state, State::Written) << step.name;
    EXPECT_EQ(report.steps[0].detail, "CH2 PT100 → PT1000");
    EXPECT_EQ(report.steps[1].detail, "CH1 0.0 → 1.5, CH8 0.0 → -0.3");
    EXPECT_EQ(report.steps[2].detail, "1 → 7");
    EXPECT_EQ(report.steps[3].detail, "9600 → 19200");
    ASSERT_TRUE(report.before && report.after && report.temperatures);
    EXPECT_EQ(report.before->address, 1);
    EXPECT_EQ(*report.after, Parse(kFull).appliedTo(*report.before));
    // The module's base reading for channel 1 of 231 tenths plus the new offset of 1.5 °C, which
    // is 15 tenths.
    EXPECT_EQ((*report.temperatures)[0], 231 + 15);
    EXPECT_EQ(report.baud, 19200);
    EXPECT_EQ(module->offsetTenths(8), -3);
}

TEST_F(ProfileApplicationTest, WhatTheModuleHoldsAlreadyIsNotWrittenAgain)
{
    // The profile names only what the module already holds after attachModule (address 1, 9600
    // bit/s, CH1 offset 0). It has no [SensorTypes] section, so that step is NotInProfile and not
    // Unchanged.
    const ApplyReport report = apply(Parse("[Module]\nAddress = 1\nBaudRate = 9600\n[Offsets]\nCH1 = 0\n"));
    ASSERT_TRUE(report.ok());
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(report.steps[0].state, State::NotInProfile);
    EXPECT_EQ(report.steps[1].state, State::Unchanged);
    EXPECT_EQ(report.steps[2].state, State::Unchanged);
    EXPECT_EQ(report.steps[3].state, State::Unchanged);
}

TEST_F(ProfileApplicationTest, FirstFailureStopsItAndTheReportSaysWhatWasAndWasNotWritten)
{
    // The module fails once the types are written.
    Subscription sub = engine.OnSent.subscribe([&](const ByteFrame& request) {
        // The fault is set when the offsets request is sent, before the module answers it, so the
        // offsets write itself is refused while the types written before stand.
        if (request[1] == Fn::kWriteMultiple && request[3] == (Reg::kOffset1 & 0xFF))
            module->faults().exceptionCode = Exc::kDeviceFailure;
    });
    const ApplyReport report = apply(Parse(kFull));
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.failure->kind, Failure::Kind::Refused);
    EXPECT_EQ(report.failure->text, "writing the offsets: the module refused: exception 04 (device failure)");
    EXPECT_EQ(report.steps[0].state, State::Written);
    EXPECT_EQ(report.steps[1].state, State::Failed);
    EXPECT_EQ(report.steps[2].state, State::NotWritten);
    EXPECT_EQ(report.steps[3].state, State::NotWritten);
    EXPECT_EQ(writes(), (std::vector<std::uint16_t>{Reg::kSensorType1, Reg::kOffset1}));
    EXPECT_EQ(module->stationAddress(), 1);
    // No settings are read back after a failure, so after stays empty.
    EXPECT_FALSE(report.after);
}

TEST_F(ProfileApplicationTest, ModuleThatDoesNotAnswerIsReportedBeforeAnythingIsWritten)
{
    // With the module silent from the start, the first read of its settings fails, so before stays
    // empty and no write is tried.
    module->faults().silent = true;
    const ApplyReport report = apply(Parse(kFull));
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.failure->kind, Failure::Kind::NoReply);
    EXPECT_FALSE(report.before);
    for (const ApplyStep& step : report.steps)
        EXPECT_EQ(step.state, State::NotWritten);
    EXPECT_TRUE(writes().empty());
}

}  // namespace
}  // namespace vx
