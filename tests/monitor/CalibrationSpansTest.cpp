// The record's two spans of readings, on the simulated module in virtual time: all readings while
// no calibration step was kept; then those before the first step's proposal and those from the
// last step's confirmed write on, so that a channel calibrated from 23.4 to 25.0 °C shows no spread
// in either (over the last minute it showed 1.6 °C and looked unstable).

#include <gtest/gtest.h>

#include "monitor/CalibrationAssistant.h"
#include "monitor/CalibrationSpans.h"
#include "monitor/MonitorFixture.h"

namespace vx {
namespace {

using Refusal = CalibrationAssistant::Refusal;
using Phase = CalibrationAssistant::Phase;

class CalibrationSpansTest : public test::MonitorFixture {
protected:
    void SetUp() override
    {
        module->pinTemperature(1, 234);
        module->setOpenCircuit(6, true);
        session.setIntervalMs(500);
        openAndStart();
        ASSERT_TRUE(clock.advanceUntil([&] { return readings.size() >= 20; }, 60000));
    }

    void calibrate(const char* reference)
    {
        ASSERT_EQ(assistant.propose(1, reference), Refusal::None);
        ASSERT_TRUE(clock.advanceUntil([&] { return assistant.phase() != Phase::ReadingOffset; }, 2000));
        if (assistant.phase() == Phase::Proposed) {
            ASSERT_TRUE(assistant.confirm());
            ASSERT_TRUE(clock.advanceUntil([&] { return assistant.phase() == Phase::Finished; }, 10000));
        }
    }

    CalibrationAssistant assistant{session, wallClock};
    CalibrationSpans spans{session, assistant, wallClock};
};

TEST_F(CalibrationSpansTest, WithoutAStepEveryReadingIsInOneSpan)
{
    const ReadingSpan& all = spans.before();
    EXPECT_FALSE(spans.after().has_value());
    EXPECT_EQ(all.polls, readings.size());
    EXPECT_EQ(all.channels[0].count, readings.size());
    EXPECT_DOUBLE_EQ(all.channels[0].meanTenths, 234);
    EXPECT_EQ(all.channels[0].spreadTenths(), 0);
    EXPECT_EQ(all.channels[5].count, 0u);
    EXPECT_EQ(all.channels[5].faults, readings.size());
    EXPECT_EQ(all.lengthMs(), readings.back().timeMs - readings.front().timeMs);

    // A dropped proposal is no step.
    ASSERT_EQ(assistant.propose(1, "25.0"), Refusal::None);
    ASSERT_TRUE(clock.advanceUntil([&] { return assistant.phase() == Phase::Proposed; }, 2000));
    assistant.cancel();
    clock.advance(2000);
    EXPECT_FALSE(spans.after().has_value());
    EXPECT_EQ(spans.before().polls, readings.size());
}

TEST_F(CalibrationSpansTest, ACalibratedChannelIsSteadyBeforeAndAfterItsStep)
{
    const std::size_t beforeProposal = readings.size();
    calibrate("25.0");
    ASSERT_EQ(assistant.steps().size(), 1u);
    ASSERT_EQ(assistant.steps()[0].result, CalibrationStep::Result::Verified);
    clock.advance(5000);

    const ReadingSpan& before = spans.before();
    ASSERT_TRUE(spans.after().has_value());
    const ReadingSpan& after = *spans.after();
    EXPECT_EQ(before.polls, beforeProposal);
    EXPECT_DOUBLE_EQ(before.channels[0].meanTenths, 234);
    EXPECT_EQ(before.channels[0].spreadTenths(), 0);
    // The fresh readings that checked the step (10) and those since.
    EXPECT_GE(after.polls, 10u + 9u);
    EXPECT_DOUBLE_EQ(after.channels[0].meanTenths, 250);
    EXPECT_EQ(after.channels[0].spreadTenths(), 0);
    EXPECT_EQ(after.channels[5].faults, after.polls);
    // Between them only the polls while the offset was read, proposed and written.
    EXPECT_LT(before.last.epochMs, after.first.epochMs);
    EXPECT_LE(readings.size() - before.polls - after.polls, 4u);
}

TEST_F(CalibrationSpansTest, AStepThatWroteNothingStartsTheAfterSpanOnlyWhileNothingWasWritten)
{
    // 40.0 °C against 23.4 would need an offset of 16.6: refused, nothing written.
    calibrate("40.0");
    ASSERT_EQ(assistant.steps().back().result, CalibrationStep::Result::Refused);
    clock.advance(3000);
    ASSERT_TRUE(spans.after().has_value());
    const std::size_t afterRefusal = spans.after()->polls;
    EXPECT_GE(afterRefusal, 5u);

    calibrate("25.0");
    ASSERT_EQ(assistant.steps().back().result, CalibrationStep::Result::Verified);
    clock.advance(3000);
    const std::size_t afterWrite = spans.after()->polls;
    // A second refusal changes nothing in the module: the span of the write goes on.
    calibrate("40.0");
    ASSERT_EQ(assistant.steps().back().result, CalibrationStep::Result::Refused);
    clock.advance(3000);
    EXPECT_GT(spans.after()->polls, afterWrite + 5);
    EXPECT_DOUBLE_EQ(spans.after()->channels[0].meanTenths, 250);
    EXPECT_EQ(spans.before().polls, 20u) << "before the first step's proposal";
}

}  // namespace
}  // namespace vx
