// Right or silent on a real line, in virtual time: a module whose answer time is swept from 0 to
// 1000 ms, at 300, 1200, 9600 and 38400 bit/s, under read all, the polling loop of watch, apply and
// a shared line on which the window asks in between. Every outcome is the right values or an honest
// failure (no reply, answered late): never another request's values, never a write said done that
// was not. And on the wire, every request has had its whole answer before the next one goes out.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/Await.h"
#include "core/ModuleClient.h"
#include "core/ProfileApplication.h"
#include "core/SharedLine.h"
#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "port/ForwardingPComm.h"
#include "port/Global.h"
#include "sim/SimLine.h"
#include "support/ModuleSweep.h"
#include "support/VirtualEventLoop.h"
#include "support/VirtualScheduler.h"
#include "support/WindowEngineHarness.h"
#include "support/WireLog.h"

namespace vx {
namespace {

using sim::ModuleConfig;
using test::Honest;
using test::VirtualScheduler;

struct SweepCase {
    std::int32_t rate;
    int answerMs;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.rate << " bit/s, answer after " << c.answerMs << " ms"; }

// Within the default allowance of 500 ms a module must read right with no option given. Past it, a
// module whose answer comes in the quiet after the attempt's wait is read on a retry, once its late
// answer has grown the allowance (up to 2000 ms): every figure of the sweep reads right.

std::vector<SweepCase> AllCases()
{
    std::vector<SweepCase> cases;
    for (const std::int32_t rate : {300, 1200, 9600, 38400}) {
        for (const int answerMs : {0, 50, 150, 300, 450, 600, 700, 1000})
            cases.push_back({rate, answerMs});
    }
    return cases;
}

class AnswerTimeSweep : public ::testing::TestWithParam<SweepCase>, protected test::ModuleSweep {
protected:
    void SetUp() override
    {
        ModuleConfig config;
        config.answerDelayMs = GetParam().answerMs;
        attach(GetParam().rate, config);
    }

    void openEngine() { ASSERT_TRUE(engine.open(kPort, GetParam().rate).opened()); }

    template <typename T, typename Start>
    Result<T> wait(Start start)
    {
        return Await<Result<T>>(loop, start).value();
    }
};

TEST_P(AnswerTimeSweep, ReadAllIsTheModulesOwnValuesOrAnHonestFailure)
{
    openEngine();
    const Result<ModuleSnapshot> all = wait<ModuleSnapshot>([&](auto then) { client.readAll(then); });
    ASSERT_TRUE(all.ok()) << all.failure->text;
    if (all.ok()) {
        EXPECT_EQ(all.value.settings.address, kStation);
        EXPECT_EQ(all.value.settings.moduleBaudCode, *RunnableModuleBaudCode(GetParam().rate));
        EXPECT_EQ(all.value.settings.types, kTypes);
        EXPECT_EQ(all.value.settings.offsets, kOffsets);
        EXPECT_EQ(all.value.temperatures, Temperatures());
    } else {
        EXPECT_TRUE(Honest(all.failure->kind)) << all.failure->text;
    }
    wire.expectOneAnswerPerRequest();
}

TEST_P(AnswerTimeSweep, EachPollOfWatchIsItsOwnReadingOrAnHonestFailure)
{
    openEngine();
    int answered = 0;
    for (int poll = 0; poll < 5; ++poll) {
        // What the module reads changes from poll to poll: a reply taken for another poll shows.
        module->pinTemperature(1, static_cast<std::int16_t>(100 + poll));
        const Result<ChannelValues> temperatures =
            wait<ChannelValues>([&](auto then) { client.readTemperatures(then); });
        if (temperatures.ok()) {
            ++answered;
            EXPECT_EQ(temperatures.value[0], 100 + poll + 11) << "poll " << poll;
        } else {
            EXPECT_TRUE(Honest(temperatures.failure->kind)) << temperatures.failure->text;
        }
    }
    EXPECT_EQ(answered, 5);
    wire.expectOneAnswerPerRequest();
}

TEST_P(AnswerTimeSweep, ApplyWritesWhatItSaysAndSaysWhatItWrote)
{
    openEngine();
    Profile profile;
    profile.offsets = {3, 3, 3, 3, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    profile.types[1] = 1;
    const ApplyReport report = Await<ApplyReport>(loop, [&](auto then) { ApplyProfile(client, profile, then); }).value();
    ASSERT_TRUE(report.ok()) << report.failure->text;
    for (const ApplyStep& step : report.steps) {
        if (step.name == "offsets") {
            const bool holds = module->offsetTenths(1) == 3 && module->offsetTenths(4) == 3;
            if (step.state == ApplyStep::State::Written) {
                EXPECT_TRUE(holds) << "said written, not written";
            }
            if (step.state == ApplyStep::State::NotWritten) {
                EXPECT_FALSE(holds) << "said not written, written";
            }
        }
        if (step.name == "sensor types") {
            if (step.state == ApplyStep::State::Written) {
                EXPECT_EQ(module->sensorType(2), 1u);
            }
            if (step.state == ApplyStep::State::NotWritten) {
                EXPECT_EQ(module->sensorType(2), 0u);
            }
        }
    }
    if (!report.ok()) {
        EXPECT_TRUE(Honest(report.failure->kind)) << report.failure->text;
    }
    wire.expectOneAnswerPerRequest();
}

INSTANTIATE_TEST_SUITE_P(Sweep, AnswerTimeSweep, ::testing::ValuesIn(AllCases()));

// ---- the shared line: the monitor's polls and a window request in between ----------------------

class SharedLineSweep : public AnswerTimeSweep {
protected:
    SharedLine shared{wire, clock};
    // The window itself, its request cycle and its waits as they are.
    test::WindowEngineHarness window{shared, clock};
    TransactionEngine guest{shared.guestSide(), clock, clock};
    ModuleClient guestClient{guest};
};

TEST_P(SharedLineSweep, TheWindowGetsItsOwnReplyAndEachPollItsOwnReading)
{
    const SweepCase& c = GetParam();
    ASSERT_TRUE(window.open(kPort, c.rate));
    guest.attach(kPort, c.rate);
    shared.setGuest(&guest);

    // Polls back to back, each of its own value; the window asks for the module temperature (a
    // read of one register) while the second poll is under way.
    std::vector<std::optional<Result<ChannelValues>>> polls(4);
    int next = 0;
    std::function<void()> pollNext = [&] {
        if (next >= static_cast<int>(polls.size()))
            return;
        const int index = next++;
        module->pinTemperature(1, static_cast<std::int16_t>(100 + index));
        guestClient.readTemperatures([&, index](const Result<ChannelValues>& r) {
            polls[static_cast<std::size_t>(index)] = r;
            pollNext();
        });
    };
    pollNext();
    ASSERT_TRUE(clock.advanceUntil([&] { return polls[0].has_value(); }, 20000));
    clock.advance(1);
    window.send(ReadRequest(0, Reg::kModuleTemperature, 1));
    ASSERT_TRUE(clock.advanceUntil([&] { return polls.back().has_value(); }, 60000));
    clock.advance(5000);

    int answered = 0;
    for (std::size_t i = 0; i < polls.size(); ++i) {
        const Result<ChannelValues>& poll = *polls[i];
        if (poll.ok()) {
            ++answered;
            EXPECT_EQ(poll.value[0], static_cast<int>(100 + i + 11)) << "poll " << i;
        } else {
            EXPECT_TRUE(Honest(poll.failure->kind)) << poll.failure->text;
        }
    }
    EXPECT_EQ(answered, 4);
    // The window's reply is its own, whole: the module temperature (312), never a poll's answer.
    const std::vector<ByteFrame> replies = window.received();
    ASSERT_LE(replies.size(), 1u) << window.log;
    ASSERT_EQ(replies.size(), 1u) << window.log;
    if (!replies.empty()) {
        const ByteFrame& reply = replies[0];
        ASSERT_EQ(reply.size(), 7u) << GetHEXString(reply);
        EXPECT_EQ((reply[3] << 8) | reply[4], 312);
    }
    wire.expectOneAnswerPerRequest();
    EXPECT_EQ(shared.turn(), SharedLine::Turn::Guest);
    shared.setGuest(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sweep, SharedLineSweep, ::testing::ValuesIn(AllCases()));

}  // namespace
}  // namespace vx
