// Calibration against a reference, on the simulated module in virtual time: the proposal from the
// last N readings and the module's offset, refusals (an open sensor, a proposal outside the
// module's offsets), and the write, read back and checked with fresh readings.

#include <gtest/gtest.h>

#include "module/Values.h"
#include "monitor/CalibrationAssistant.h"
#include "monitor/MonitorFixture.h"

namespace vx {
namespace {

using Refusal = CalibrationAssistant::Refusal;
using Phase = CalibrationAssistant::Phase;
using StepResult = CalibrationStep::Result;

// One proposal case: the module is set so that channel 2 reads readingTenths, and the assistant is
// asked with the reference after the given number of polls. The proposal is the offset plus the
// reference minus the mean: ReadsLow gives 0 + 250 - 234 = 16, and FarBelowTheLowestOffset gives
// -20 + 150 - 300 = -170.
struct ProposalCase {
    const char* name;
    int readingTenths;  // what channel 2 reads (its offset included); -2048: open
    int offsetTenths;
    const char* reference;
    std::size_t polls;  // polls before the proposal (N = 10)
    // Returned at once by propose; when it is not None, the assistant stays idle and keeps no
    // step.
    Refusal refusal;
    StepResult result;  // when not refused at once
    int proposed;
};

class CalibrationProposal : public test::MonitorFixture, public ::testing::WithParamInterface<ProposalCase> {};

TEST_P(CalibrationProposal, FromTheLastReadingsAndTheModulesOffset)
{
    const ProposalCase& c = GetParam();
    // Channel 2 is index 1 of the offsets. The reading includes the offset, so the sensor is
    // pinned at the reading less the offset: 255 with offset 5 is pinned at 250.
    module->config().offsetTenths[1] = static_cast<std::int16_t>(c.offsetTenths);
    if (c.readingTenths == kTemperatureFaultMarker)
        module->setOpenCircuit(2, true);
    else
        module->pinTemperature(2, static_cast<std::int16_t>(c.readingTenths - c.offsetTenths));
    CalibrationAssistant assistant(session, wallClock);
    session.setIntervalMs(200);
    openAndStart();
    // Virtual time runs until enough readings have arrived, at most 60 s; NotEnoughReadings stops
    // at 4, short of N = 10.
    ASSERT_TRUE(clock.advanceUntil([&] { return readings.size() >= c.polls; }, 60000));

    // Refusals come back from propose at once. "4000" is 40000 tenths, beyond the signed 16-bit
    // range, so it is a bad reference, while " 25.04 " is rounded to 250 rather than refused.
    ASSERT_EQ(assistant.propose(2, c.reference), c.refusal);
    if (c.refusal != Refusal::None) {
        EXPECT_EQ(assistant.phase(), Phase::Idle);
        EXPECT_TRUE(assistant.steps().empty());
        return;
    }
    // An accepted proposal first reads the module's offset, then leaves ReadingOffset for Proposed
    // or, when the proposal is outside -128 to 127, for Finished with a refused step.
    ASSERT_TRUE(clock.advanceUntil([&] { return assistant.phase() != Phase::ReadingOffset; }, 2000));
    const CalibrationStep& step = *assistant.current();
    EXPECT_EQ(step.result, c.result);
    EXPECT_EQ(step.proposedOffsetTenths, c.proposed);
    EXPECT_EQ(step.offsetBeforeTenths, c.offsetTenths);
    // The pinned sensor never varies, so the mean of the last ten readings is exactly the reading.
    EXPECT_DOUBLE_EQ(step.meanBeforeTenths, c.readingTenths);
    EXPECT_EQ(step.readings, 10u);
    // A refused step is finished and kept in steps(); a proposal waiting for confirmation is only
    // current() and is not kept yet.
    EXPECT_EQ(assistant.phase(), c.result == StepResult::Refused ? Phase::Finished : Phase::Proposed);
    EXPECT_EQ(assistant.steps().size(), c.result == StepResult::Refused ? 1u : 0u);
    // A refused proposal cannot be written.
    EXPECT_EQ(assistant.confirm(), c.result == StepResult::Proposed);
}

// Test names come from each case's name field. HighestOffset and LowestOffset sit on the module's
// range, 250 - 123 = 127 and 150 - 278 = -128; one tenth further, 122 gives 128 and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationProposal,
    ::testing::Values(
        ProposalCase{"ReadsLow", 234, 0, "25.0", 10, Refusal::None, StepResult::Proposed, 16},
        ProposalCase{"ReadsHighWithAnOffsetAlready", 255, 5, "25", 10, Refusal::None, StepResult::Proposed, 0},
        ProposalCase{"ReferenceRoundedToTenths", 250, 0, " 25.04 ", 10, Refusal::None, StepResult::Proposed, 0},
        ProposalCase{"HighestOffset", 123, 0, "25.0", 10, Refusal::None, StepResult::Proposed, 127},
        ProposalCase{"JustAboveTheHighestOffset", 122, 0, "25.0", 10, Refusal::None, StepResult::Refused, 128},
        ProposalCase{"LowestOffset", 278, 0, "15.0", 10, Refusal::None, StepResult::Proposed, -128},
        ProposalCase{"FarBelowTheLowestOffset", 300, -20, "15.0", 10, Refusal::None, StepResult::Refused, -170},
        ProposalCase{"OpenSensor", kTemperatureFaultMarker, 0, "25.0", 10, Refusal::OpenSensor, StepResult::Refused, 0},
        ProposalCase{"NotEnoughReadings", 250, 0, "25.0", 4, Refusal::NotEnoughReadings, StepResult::Refused, 0},
        ProposalCase{"NotANumber", 250, 0, "25,0", 10, Refusal::BadReference, StepResult::Refused, 0},
        ProposalCase{"BeyondSixteenBits", 250, 0, "4000", 10, Refusal::BadReference, StepResult::Refused, 0}),
    [](const ::testing::TestParamInfo<ProposalCase>& info) { return std::string(info.param.name); });

class CalibrationAssistantTest : public test::MonitorFixture {
protected:
    void SetUp() override
    {
        // Channel 4 reads 23.4 with no offset, and at two polls a second the ten readings the
        // assistant needs take about five seconds.
        module->pinTemperature(4, 234);
        session.setIntervalMs(500);
        openAndStart();
        ASSERT_TRUE(clock.advanceUntil([&] { return readings.size() >= 10; }, 60000));
    }

    // Built after the base fixture's session and wall clock, which it is given.
    CalibrationAssistant assistant{session, wallClock};
};

TEST_F(CalibrationAssistantTest, WritesReadsBackThenChecksWithFreshReadings)
{
    // 25.0 against 23.4 proposes 250 - 234 = 16 tenths.
    ASSERT_EQ(assistant.propose(4, "25.0"), Refusal::None);
    ASSERT_TRUE(clock.advanceUntil([&] { return assistant.phase() == Phase::Proposed; }, 2000));
    ASSERT_TRUE(assistant.confirm());
    // confirm starts the write and returns; the phase stays Writing until the module's offset is
    // read back.
    EXPECT_EQ(assistant.phase(), Phase::Writing);
    ASSERT_TRUE(clock.advanceUntil([&] { return assistant.phase() == Phase::Settling; }, 2000));
    EXPECT_EQ(module->offsetTenths(4), 16);
    // Ten fresh readings at 2 a second.
    clock.advance(3000);
    // Three seconds give about six fresh readings, fewer than the ten the check needs, so the step
    // is still settling.
    EXPECT_EQ(assistant.phase(), Phase::Settling);
    ASSERT_TRUE(clock.advanceUntil([&] { return assistant.phase() == Phase::Finished; }, 5000));
    ASSERT_EQ(assistant.steps().size(), 1u);
    const CalibrationStep& step = assistant.steps()[0];
    EXPECT_EQ(step.result, StepResult::Verified);
    EXPECT_EQ(step.referenceTenths, 250);
    // Deviation is the mean minus the reference: 234 - 250 = -16 before, and 250 - 250 = 0 after
    // the offset is applied.
    EXPECT_DOUBLE_EQ(step.deviationBeforeTenths(), -16);
    ASSERT_TRUE(step.deviationAfterTenths().has_value());
    EXPECT_DOUBLE_EQ(*step.deviationAfterTenths(), 0);
    EXPECT_EQ(step.spreadAfterTenths, 0);
    // The step's time comes from the virtual wall clock, so its prefix down to the tens of seconds
    // is fixed.
    EXPECT_EQ(step.time.substr(0, 18), "2024-03-05T14:07:1") << step.time;
}

// The picture of the module hears of the offset read, then of the offset written and read back:
// the main window's box shows it.
TEST_F(CalibrationAssistantTest, TheOffsetWrittenIsReportedToThePictureOfTheModule)
{
    // Reports are collected for as long as the subscription handle lives. Two are expected: the
    // offset read at the proposal, not written, and then the offset written and read back.
    std::vector<ModulePicture::Report> reports;
    const Subscription onReported =
        shared.picture().OnReported.subscribe([&](const ModulePicture::Report& r) { reports.push_back(r); });
    ASSERT_EQ(assistant.propose(4, "25.0"), Refusal::None);
    ASSERT_TRUE(clock.advanceUntil([&] { return assistant.phase() == Phase::Proposed; }, 2000));
    ASSERT_TRUE(assistant.confirm());
    ASSERT_TRUE(clock.advanceUntil([&] { return assistant.phase() == Phase::Settling; }, 2000));
    ASSERT_EQ(reports.size(), 2u);
    const ModulePicture::Value read{ModulePicture::Setting::Offset, 4, 0};
    const ModulePicture::Value written{ModulePicture::Setting::Offset, 4, 16};
    EXPECT_EQ(reports[0].origin, ModulePicture::Origin::Calibration);
    EXPECT_FALSE(reports[0].written);
    EXPECT_EQ(reports[0].values, std::vector<ModulePicture::Value>{read});
    EXPECT_TRUE(reports[1].written);
    EXPECT_EQ(reports[1].values, std::vector<ModulePicture::Value>{written});
    // The picture keeps the last value reported, so the box shows 16.
    EXPECT_EQ(shared.picture().value(ModulePicture::Setting::Offset, 4), 16);
}

TEST_F(CalibrationAssistantTest, AWriteTheModuleRefusesFailsTheStepAndNothingChanges)
{
    ASSERT_EQ(assistant.propose(4, "25.0"), Refusal::None);
    ASSERT_TRUE(clock.advanceUntil([&] { return assistant.phase() == Phase::Proposed; }, 2000));
    // The module answers the write with an exception. confirm still accepts, the step ends Failed
    // with a note containing "refused", and the module keeps offset 0.
    module->faults().exceptionCode = 4;
    ASSERT_TRUE(assistant.confirm());
    ASSERT_TRUE(clock.advanceUntil([&] { return assistant.phase() == Phase::Finished; }, 5000));
    ASSERT_EQ(assistant.steps().size(), 1u);
    EXPECT_EQ(assistant.steps()[0].result, StepResult::Failed);
    EXPECT_NE(assistant.steps()[0].failure.find("refused"), std::string::npos) << assistant.steps()[0].failure;
    EXPECT_EQ(module->offsetTenths(4), 0);
}

TEST_F(CalibrationAssistantTest, ACancelledProposalLeavesNoStepAndTheReadingCountIsSettable)
{
    // The count is clamped: 0 becomes 1, and 1000 becomes kMaxReadings.
    assistant.setReadingCount(0);
    EXPECT_EQ(assistant.readingCount(), 1u);
    assistant.setReadingCount(1000);
    EXPECT_EQ(assistant.readingCount(), CalibrationAssistant::kMaxReadings);
    // At the maximum count, the readings taken so far are too few.
    EXPECT_EQ(assistant.propose(4, "25.0"), Refusal::NotEnoughReadings) << "100 readings are not there yet";
    assistant.setReadingCount(3);
    ASSERT_EQ(assistant.propose(4, "25.0"), Refusal::None);
    // A second proposal while one is pending is refused as Busy.
    EXPECT_EQ(assistant.propose(4, "25.0"), Refusal::Busy);
    ASSERT_TRUE(clock.advanceUntil([&] { return assistant.phase() == Phase::Proposed; }, 2000));
    EXPECT_EQ(assistant.current()->readings, 3u);
    // Cancelling before confirm keeps no step and writes nothing.
    assistant.cancel();
    EXPECT_EQ(assistant.phase(), Phase::Idle);
    EXPECT_TRUE(assistant.steps().empty());
    EXPECT_EQ(module->offsetTenths(4), 0);
}

}  // namespace
}  // namespace vx
