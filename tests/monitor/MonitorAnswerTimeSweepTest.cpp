// The monitor polling as fast as the line allows, with the module's answer time swept from 0 to
// 1000 ms at 300, 1200, 9600 and 38400 bit/s: each reading is the answer to its own poll, the count
// of answered polls is true (never more than the line allows), and answers too late to be used are
// counted as late, never as readings; a late answer is retried and grows the allowance, so that a
// slow module is read.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/SharedLine.h"
#include "module/RegisterMap.h"
#include "monitor/MonitorSession.h"
#include "port/LineTiming.h"
#include "port/cComm.h"
#include "sim/SimLine.h"
#include "support/VirtualScheduler.h"
#include "support/WireLog.h"

namespace vx {
namespace {

using test::VirtualScheduler;
using test::WireLog;

constexpr int kPort = 1;

struct SweepCase {
    std::int32_t rate;
    int answerMs;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.rate << " bit/s, answer after " << c.answerMs << " ms"; }

std::vector<SweepCase> AllCases()
{
    std::vector<SweepCase> cases;
    for (const std::int32_t rate : {300, 1200, 9600, 38400}) {
        for (const int answerMs : {0, 150, 450, 600, 1000})
            cases.push_back({rate, answerMs});
    }
    return cases;
}

class MonitorAnswerTimeSweep : public ::testing::TestWithParam<SweepCase> {
protected:
    MonitorAnswerTimeSweep()
    {
        sim::ModuleConfig config;
        config.realistic = false;
        config.moduleBaudCode = *RunnableModuleBaudCode(GetParam().rate);
        config.answerDelayMs = GetParam().answerMs;
        module = &line.attachModule(kPort, config);
        comm.InitObject(*poll);
    }
    ~MonitorAnswerTimeSweep() override
    {
        session.stop();
        comm.CloseComm();
    }

    std::optional<OwnerPort> ownerPort()
    {
        if (!comm.PortOpen())
            return std::nullopt;
        return OwnerPort{kPort, GetParam().rate, "COM1", ""};
    }

    VirtualScheduler clock;
    sim::SimLine line{clock, &clock};
    WireLog wire{line};
    SharedLine shared{wire, clock};
    std::unique_ptr<Timer> poll = clock.createTimer();
    cComm comm{shared.ownerSide(), clock};
    MonitorSession session{shared, clock, clock, [this] { return ownerPort(); }};
    sim::SimModule* module = nullptr;
};

TEST_P(MonitorAnswerTimeSweep, EachReadingIsItsOwnPollsAnswerAndTheCountIsTrue)
{
    const SweepCase& c = GetParam();
    // Each request reads a value of its own: a reading taken from another poll's answer shows.
    int sent = 0;
    Subscription onSent = session.engine().OnSent.subscribe(
        [&](const ByteFrame&) { module->pinTemperature(1, static_cast<std::int16_t>(100 + ++sent)); });
    int wrong = 0;
    std::uint64_t readings = 0;
    Subscription onReading = session.OnReading.subscribe([&](const Reading& r) {
        ++readings;
        wrong += r.tenths[0] != 100 + sent;
    });
    session.setIntervalMs(MonitorSession::kAsFastAsPossible);
    ASSERT_EQ(comm.OpenComm(kPort, c.rate), cComm::kOpened);
    session.start();
    const std::uint64_t start = clock.elapsed();
    clock.advance(30000);
    const std::uint64_t elapsed = clock.elapsed() - start;

    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(session.answered(), readings);
    // A read of eight and its answer, the module's answer time (never less than the silence) and
    // the silence after the answer: no more polls can be answered than fit in the time.
    const double silenceMs = static_cast<double>(LineTiming::FrameSilenceUs(c.rate)) / 1000.0;
    const double cycleMs = static_cast<double>(LineTiming::LineTimeUs(8 + 21, c.rate)) / 1000.0 +
                           std::max(silenceMs, static_cast<double>(c.answerMs)) + silenceMs;
    EXPECT_LE(static_cast<double>(session.answered()) * cycleMs, static_cast<double>(elapsed));
    // The allowance counts from the end of the silence: 500 ms, and 50 ms of margin.
    const double pastSilenceMs = std::max(0.0, c.answerMs - silenceMs);
    if (pastSilenceMs <= 500) {
        EXPECT_GT(session.answered(), 0u);
        EXPECT_EQ(session.polls(), session.answered());
        EXPECT_EQ(session.lateAnswers(), 0u);
    } else if (pastSilenceMs >= 600) {
        // Its first answer comes late and is asked again; the allowance grows toward it, and from
        // then on every poll is answered.
        EXPECT_GT(session.answered(), 0u);
        EXPECT_EQ(session.lateAnswers(), 1u);
        EXPECT_EQ(session.polls(), session.answered());
    }
    wire.expectOneAnswerPerRequest();
}

INSTANTIATE_TEST_SUITE_P(Sweep, MonitorAnswerTimeSweep, ::testing::ValuesIn(AllCases()));

TEST(MonitorAnswerAllowance, IsTheDefaultUntilSetAndIsClamped)
{
    VirtualScheduler clock;
    sim::SimLine line{clock, &clock};
    SharedLine shared{line, clock};
    MonitorSession session{shared, clock, clock, [] { return std::optional<OwnerPort>{}; }};
    EXPECT_EQ(session.answerAllowanceMs(), LineTiming::kDefaultAnswerAllowanceMs);
    const std::pair<int, int> cases[] = {{2000, 2000}, {0, 10}, {50000, 10000}};
    for (const auto& [asked, got] : cases) {
        session.setAnswerAllowanceMs(asked);
        EXPECT_EQ(session.answerAllowanceMs(), got) << asked;
    }
}

}  // namespace
}  // namespace vx
