// The monitor's poll loop on the window's open port, in virtual time: its pace, the window's
// requests in between, and trouble that shows and clears by itself.

#include <gtest/gtest.h>

#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "module/Values.h"
#include "monitor/MonitorFixture.h"

namespace vx {
namespace {

using test::MonitorFixture;

class MonitorSessionTest : public MonitorFixture {};

TEST_F(MonitorSessionTest, PollsAtItsIntervalAndReadsTheSettingsOnce)
{
    session.setIntervalMs(1000);
    openAndStart();
    clock.advance(10000);
    EXPECT_GE(readings.size(), 10u);
    EXPECT_LE(readings.size(), 11u);
    ASSERT_TRUE(session.firstSettings().has_value());
    EXPECT_EQ(session.firstSettings()->address, 1);
    EXPECT_EQ(readings.back().tenths[0], module->config().baseTenths[0]);
    // Readings a second apart on the session's clock.
    EXPECT_NEAR(static_cast<double>(readings[5].timeMs - readings[4].timeMs), 1000, 5);
    EXPECT_EQ(session.trouble(), Trouble::None);
}

// What the session reads of the settings goes to the line's picture of the module, the record's
// reading too, and nothing is written for it.
TEST_F(MonitorSessionTest, TheSettingsItReadsAreReportedToThePictureOfTheModule)
{
    module->config().offsetTenths = {3, 0, 0, 0, 0, 0, 0, -7};
    module->config().sensorTypes = {0, 1, 0, 0, 0, 0, 0, 0};
    std::vector<ModulePicture::Report> reports;
    const Subscription onReported =
        shared.picture().OnReported.subscribe([&](const ModulePicture::Report& r) { reports.push_back(r); });
    session.setIntervalMs(1000);
    openAndStart();
    clock.advance(2000);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].origin, ModulePicture::Origin::Monitor);
    EXPECT_FALSE(reports[0].written);
    const ModulePicture& picture = shared.picture();
    EXPECT_EQ(picture.value(ModulePicture::Setting::Address), 1);
    EXPECT_EQ(picture.value(ModulePicture::Setting::ModuleBaudCode), 5);
    EXPECT_EQ(picture.value(ModulePicture::Setting::Offset, 1), 3);
    EXPECT_EQ(picture.value(ModulePicture::Setting::Offset, 8), -7);
    EXPECT_EQ(picture.value(ModulePicture::Setting::SensorType, 2), 1);

    bool read = false;
    session.readSettings([&](const Result<ModuleSettings>&) { read = true; });
    ASSERT_TRUE(clock.advanceUntil([&] { return read; }, 3000));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].origin, ModulePicture::Origin::Record);
    for (const ByteFrame& frame : line.written(kPort))
        EXPECT_EQ(frame[1], Fn::kReadHolding) << GetHEXString(frame);
    // The owner's port closed: what the picture held may be another module's when it opens again.
    owner.engine.oComm().CloseComm();
    EXPECT_FALSE(picture.value(ModulePicture::Setting::Address).has_value());
}

TEST_F(MonitorSessionTest, AsFastAsTheLineAllowsPollsBackToBack)
{
    session.setIntervalMs(MonitorSession::kAsFastAsPossible);
    openAndStart();
    clock.advance(2000);  // the settings are read first
    const std::size_t before = readings.size();
    clock.advance(10000);
    // 30.2 ms of line time and 5 ms of answer a poll: at most 28 a second; the engine's 2 ms poll of
    // the port adds up to 2 ms.
    const double perSecond = static_cast<double>(readings.size() - before) / 10;
    EXPECT_GE(perSecond, 25);
    EXPECT_LE(perSecond, 29);
}

TEST_F(MonitorSessionTest, IntervalsOutsideTheRangeAreClamped)
{
    const std::pair<int, int> cases[] = {{0, 0}, {-5, 0}, {1, 200}, {199, 200}, {200, 200}, {5000, 5000},
                                         {60000, 60000}, {60001, 60000}};
    for (const auto& [asked, got] : cases) {
        session.setIntervalMs(asked);
        EXPECT_EQ(session.intervalMs(), got) << asked;
    }
}

TEST_F(MonitorSessionTest, AWindowWriteDuringFastPollingIsSentConfirmedAndShowsInTheTrend)
{
    session.setIntervalMs(MonitorSession::kAsFastAsPossible);
    openAndStart();
    clock.advance(3000);
    const std::size_t before = readings.size();
    const ByteFrame write = WriteSingleRequest(0, Reg::kOffset1 + 2, 25);  // channel 3 offset +2.5
    owner.send(write);
    ASSERT_TRUE(clock.advanceUntil([&] { return !owner.received().empty(); }, 2000));
    EXPECT_EQ(owner.received()[0], write);
    EXPECT_EQ(module->offsetTenths(3), 25);
    clock.advance(3000);
    // Polling went on, and the trend has the offset in it.
    EXPECT_GT(readings.size(), before + 50);
    EXPECT_EQ(readings.back().tenths[2], module->config().baseTenths[2] + 25);
    EXPECT_EQ(missed, 0);
}

TEST_F(MonitorSessionTest, EveryWindowRequestIsAnsweredToTheWindowWhileThePollsGoOn)
{
    session.setIntervalMs(200);
    openAndStart();
    clock.advance(1500);
    // The window's reads at all points of the poll cycle: each gets its own reply, whole.
    for (int i = 0; i < 20; ++i) {
        owner.send(ReadRequest(0, Reg::kStationAddress, 1));
        clock.advance(700 + 37 * static_cast<std::uint32_t>(i));
    }
    ASSERT_EQ(owner.received().size(), 20u);
    ASSERT_EQ(owner.received().size(), 20u);
    for (const ByteFrame& reply : owner.received()) {
        ASSERT_EQ(reply.size(), 7u);
        EXPECT_EQ(RegisterValue(reply[3], reply[4]), 1) << "the module's station address";
    }
    EXPECT_EQ(missed, 0);
    EXPECT_GT(shared.deferredFrames(), 0u) << "some of the window's requests came while a poll was under way";
}

TEST_F(MonitorSessionTest, ARunOfUnansweredPollsIsTroubleThatClearsWhenTheModuleAnswersAgain)
{
    session.setIntervalMs(500);
    openAndStart();
    clock.advance(2000);
    module->faults().silent = true;
    // Three attempts of 585 ms and the quiet of 554 ms between them: 2.9 s a poll.
    ASSERT_TRUE(clock.advanceUntil([&] { return session.missedInARow() == 2; }, 10000));
    EXPECT_EQ(session.trouble(), Trouble::None) << "one or two lost polls are not yet trouble";
    ASSERT_TRUE(clock.advanceUntil([&] { return session.missedInARow() == 3; }, 5000));
    EXPECT_EQ(session.trouble(), Trouble::NoAnswer);
    EXPECT_GE(session.missedInARow(), MonitorSession::kTroubleAfter);
    EXPECT_EQ(session.troubleDetail(), "reading the temperatures: no reply");
    module->faults().silent = false;
    const std::size_t before = readings.size();
    clock.advance(4000);
    EXPECT_EQ(session.trouble(), Trouble::None);
    EXPECT_GT(readings.size(), before);
}

// One loss: the session's poll notices it, the owner's port object reports it, and the owner closes
// the port (as the main window does); the session says the port was lost until the owner opens one
// again, then polls on.
TEST_F(MonitorSessionTest, ALostPortIsTroubleUntilTheOwnerOpensItAgain)
{
    int ownerLost = 0;
    const Subscription onLost = owner.engine.oComm().OnLost.subscribe([&] {
        ++ownerLost;
        owner.engine.oComm().CloseComm();
    });
    session.setIntervalMs(MonitorSession::kAsFastAsPossible);
    openAndStart();
    clock.advance(2000);
    line.removePort(kPort);
    clock.advance(500);
    EXPECT_EQ(session.trouble(), Trouble::PortLost);
    EXPECT_EQ(ownerLost, 1) << "the loss the guest noticed is the owner's";
    EXPECT_TRUE(shared.lost());
    // Tried again once a second, not in a busy loop; still lost, not merely closed.
    const std::uint64_t polls = session.polls();
    clock.advance(5000);
    EXPECT_LE(session.polls() - polls, 6u);
    EXPECT_EQ(session.trouble(), Trouble::PortLost);
    // The adapter is plugged in again: nothing resumes until the owner opens the port.
    sim::ModuleConfig config;
    config.realistic = false;
    module = &line.attachModule(kPort, config);
    const std::size_t before = readings.size();
    clock.advance(2000);
    EXPECT_EQ(readings.size(), before);
    ASSERT_TRUE(owner.open(kPort, 9600));
    EXPECT_FALSE(shared.lost());
    clock.advance(2000);
    EXPECT_EQ(session.trouble(), Trouble::None);
    EXPECT_GT(readings.size(), before + 10);
}

TEST_F(MonitorSessionTest, FollowsTheWindowClosingAndOpeningItsPort)
{
    session.setIntervalMs(500);
    openAndStart();
    clock.advance(2000);
    owner.engine.oComm().CloseComm();
    clock.advance(2000);
    EXPECT_EQ(session.trouble(), Trouble::NoPort);
    const std::size_t before = readings.size();
    clock.advance(3000);
    EXPECT_EQ(readings.size(), before);
    ASSERT_TRUE(owner.open(kPort, 9600));
    clock.advance(2000);
    EXPECT_EQ(session.trouble(), Trouble::None);
    EXPECT_GT(readings.size(), before);
}

TEST_F(MonitorSessionTest, PauseStopsThePollsAndResumeGoesOn)
{
    session.setIntervalMs(200);
    openAndStart();
    clock.advance(1000);
    session.pause();
    clock.advance(100);
    const std::size_t paused = readings.size();
    clock.advance(3000);
    EXPECT_EQ(readings.size(), paused);
    session.resume();
    clock.advance(1000);
    EXPECT_GE(readings.size(), paused + 4);
}

}  // namespace
}  // namespace vx
