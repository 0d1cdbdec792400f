// One port, one owner: the window's port object and a guest engine on one line, in virtual time.
// The owner's frames wait for the guest's request under way, then go out whole; the owner's reply
// reaches only the owner; the guest waits until the owner has handled it (or until the owner's own
// wait would have ended), then goes on.

#include <gtest/gtest.h>

#include <optional>

#include "core/SharedLine.h"
#include "core/TransactionEngine.h"
#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "module/Values.h"
#include "sim/SimLine.h"
#include "support/VirtualScheduler.h"
#include "support/WindowEngineHarness.h"

namespace vx {
namespace {

using sim::SimLine;
using test::VirtualScheduler;
using test::WindowEngineHarness;

constexpr int kSharedPort = 1;

class SharedLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::ModuleConfig config;
        config.realistic = false;
        module = &line.attachModule(kSharedPort, config);
        ASSERT_TRUE(owner.open(kSharedPort, 9600));
        engine.attach(kSharedPort, 9600);
        shared.setGuest(&engine);
    }
    // The engine goes before the owner's port object, which closes the port as it goes.
    void TearDown() override { shared.setGuest(nullptr); }

    // A read of the eight temperatures by the guest; its outcome lands in `into`.
    void guestPoll(std::optional<Outcome>& into)
    {
        engine.submit(ReadRequest(0, Reg::kTemperature1, 8), [&into](const Transaction& t) { into = t.outcome; });
    }

    std::size_t writes() const { return line.written(kSharedPort).size(); }

    VirtualScheduler clock;
    SimLine line{clock, &clock};
    SharedLine shared{line, clock};
    WindowEngineHarness owner{shared, clock};
    TransactionEngine engine{shared.guestSide(), clock, clock};
    sim::SimModule* module = nullptr;
};

TEST_F(SharedLineTest, WithoutAGuestTheOwnersFramesAndRepliesPassStraightThrough)
{
    shared.setGuest(nullptr);
    const ByteFrame request = ReadRequest(0, Reg::kTemperature1, 8);
    owner.send(request);
    ASSERT_EQ(writes(), 1u);
    clock.advance(1000);
    ASSERT_EQ(owner.received().size(), 1u);
    EXPECT_EQ(owner.received()[0].size(), ExpectedReplyLength(request));
    EXPECT_EQ(shared.turn(), SharedLine::Turn::Guest);
}

TEST_F(SharedLineTest, OwnersWriteDuringAGuestPollWaitsForItThenIsSentConfirmedAndTheGuestGoesOn)
{
    std::optional<Outcome> first;
    guestPoll(first);
    clock.advance(5);  // the poll is on the wire: 8 bytes take 8.3 ms at 9600 bit/s
    int framesSent = 0;
    const Subscription onFramesSent = shared.OnOwnerFramesSent.subscribe([&] { ++framesSent; });
    const ByteFrame write = WriteSingleRequest(0, Reg::kOffset1, 15);
    owner.send(write);
    EXPECT_FALSE(owner.engine.oComm().lastWriteFailed());
    EXPECT_EQ(writes(), 1u) << "the owner's frame must not go out over the guest's request";
    EXPECT_EQ(shared.turn(), SharedLine::Turn::OwnerWaiting);
    EXPECT_TRUE(shared.ownerFramesHeld());

    // A poll asked for now waits for the owner's turn to end.
    std::optional<Outcome> second;
    guestPoll(second);
    ASSERT_TRUE(clock.advanceUntil([&] { return first.has_value(); }, 200));
    EXPECT_EQ(first->kind, Outcome::Kind::Values);
    // The owner's frame leaves the end-of-frame silence after the guest's reply: 3.6 ms → 4.
    clock.advance(3);
    EXPECT_EQ(writes(), 1u);
    clock.advance(1);
    ASSERT_EQ(writes(), 2u);
    EXPECT_EQ(line.written(kSharedPort)[1], write);
    EXPECT_EQ(shared.deferredFrames(), 1u);
    EXPECT_EQ(framesSent, 1) << "the owner hears when its frame went out, to count its wait from then";
    EXPECT_FALSE(shared.ownerFramesHeld());

    // The owner's reply reaches the owner, whole; the guest's poll goes out once it has been handled.
    ASSERT_TRUE(clock.advanceUntil([&] { return writes() == 3; }, 1000));
    EXPECT_EQ(owner.received().size(), 1u);
    ASSERT_EQ(owner.received().size(), 1u);
    // The guest's poll showed the adapter does not echo: the copy is the module's confirmation.
    EXPECT_EQ(owner.received()[0], write) << "a write of one register is confirmed by its copy";
    EXPECT_NE(owner.log.find("\r\n设置成功\r\n"), std::string::npos) << owner.log;
    EXPECT_EQ(module->offsetTenths(1), 15);

    ASSERT_TRUE(clock.advanceUntil([&] { return second.has_value(); }, 200));
    EXPECT_EQ(second->kind, Outcome::Kind::Values);
    EXPECT_EQ(SignedValue(second->registers[0]), module->config().baseTenths[0] + 15);
    EXPECT_EQ(shared.turn(), SharedLine::Turn::Guest);
}

TEST_F(SharedLineTest, OwnersTurnEndsByItselfWhenNoReplyComes)
{
    module->faults().silent = true;
    owner.send(ReadRequest(0, Reg::kStationAddress, 1));
    std::optional<Outcome> poll;
    guestPoll(poll);
    // The owner's answer may come until its wait (9 + 4 + 500 + 8 + 50 = 571 ms) and the quiet
    // after it (500 + 4 + 50 = 554 ms) are over: 1125 ms.
    clock.advance(1110);
    EXPECT_EQ(writes(), 1u);
    clock.advance(30);
    EXPECT_EQ(writes(), 2u);
    EXPECT_EQ(shared.turn(), SharedLine::Turn::Guest);
    EXPECT_TRUE(owner.received().empty());
}

// The owner waits for its answer with the default allowance, however short the guest's: the guest
// stays held until the owner's answer can no longer come.
TEST_F(SharedLineTest, TheOwnersTurnFollowsItsOwnWaitWhateverTheGuestsAllowance)
{
    engine.timing().answerTimeMs = 10;
    module->faults().silent = true;
    owner.send(ReadRequest(0, Reg::kStationAddress, 1));
    std::optional<Outcome> poll;
    guestPoll(poll);
    // As above: 571 ms for the reply and 554 ms of quiet after it with a 500 ms allowance.
    clock.advance(1110);
    EXPECT_EQ(writes(), 1u) << "the guest spoke while the owner's answer could still come";
    clock.advance(30);
    EXPECT_EQ(writes(), 2u);
}

// One loss: the guest's poll notices it, the owner's port object reads it, and the line stays lost
// until the owner opens a port again.
TEST_F(SharedLineTest, ALossTheGuestNoticesIsTheOwnersTooUntilItOpensAgain)
{
    int lineLost = 0;
    int ownerLost = 0;
    const Subscription onLineLost = shared.OnLost.subscribe([&] { ++lineLost; });
    const Subscription onOwnerLost = owner.engine.oComm().OnLost.subscribe([&] { ++ownerLost; });
    std::optional<Outcome> poll;
    guestPoll(poll);
    clock.advance(100);
    ASSERT_TRUE(poll.has_value());
    EXPECT_EQ(shared.guestEcho(), EchoState::NoEcho);
    const std::uint64_t openings = shared.openings();
    line.removePort(kSharedPort);
    poll.reset();
    guestPoll(poll);
    clock.advance(100);
    ASSERT_TRUE(poll.has_value());
    EXPECT_EQ(poll->kind, Outcome::Kind::PortLost);
    EXPECT_TRUE(shared.lost());
    EXPECT_EQ(lineLost, 1);
    EXPECT_EQ(ownerLost, 1) << "the owner's port object must hear of the loss by its own poll";
    owner.engine.oComm().CloseComm();
    EXPECT_TRUE(shared.lost());
    sim::ModuleConfig config;
    config.realistic = false;
    module = &line.attachModule(kSharedPort, config);
    ASSERT_TRUE(owner.open(kSharedPort, 9600));
    EXPECT_FALSE(shared.lost());
    EXPECT_EQ(shared.openings(), openings + 1);
    EXPECT_EQ(shared.guestEcho(), EchoState::Unknown) << "what the guest learnt was the last opening's";
    EXPECT_EQ(lineLost, 1);
}

TEST_F(SharedLineTest, ClosingThePortDropsTheOwnersWaitingFrameAndFreesTheGuest)
{
    std::optional<Outcome> poll;
    guestPoll(poll);
    clock.advance(5);
    owner.send(WriteSingleRequest(0, Reg::kOffset1, 15));
    owner.engine.oComm().CloseComm();
    EXPECT_EQ(shared.turn(), SharedLine::Turn::Guest);
    clock.advance(500);
    EXPECT_EQ(writes(), 1u);
    EXPECT_EQ(module->offsetTenths(1), 0);
    EXPECT_FALSE(engine.held());
}

TEST_F(SharedLineTest, AWaitingFrameThatCannotBeWrittenIsReportedAtTheOwnersNextRead)
{
    int lost = 0;
    const Subscription onLost = owner.engine.oComm().OnLost.subscribe([&] { ++lost; });
    std::optional<Outcome> poll;
    guestPoll(poll);
    clock.advance(5);
    owner.send(WriteSingleRequest(0, Reg::kOffset1, 15));
    line.removePort(kSharedPort);
    clock.advance(300);
    ASSERT_TRUE(poll.has_value());
    EXPECT_EQ(poll->kind, Outcome::Kind::PortLost);
    EXPECT_EQ(lost, 1);
}

}  // namespace
}  // namespace vx
