// The monitor polling as fast as the line allows against every kind of slave, in virtual time: a
// software slave that answers at once on a virtual pair, a slow one, one whose answer time is drawn
// per request (0 to 700 ms, several seeds) and one that answers within a character of the request's
// end on a line that keeps its time. Every reading is its own poll's answer; the rest are counted
// as unanswered or late, never as readings.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/SharedLine.h"
#include "module/RegisterMap.h"
#include "monitor/MonitorSession.h"
#include "port/cComm.h"
#include "sim/SimLine.h"
#include "support/VirtualScheduler.h"

namespace vx {
namespace {

using test::VirtualScheduler;

constexpr int kKindsPort = 1;

struct PeerCase {
    std::string name;
    std::int32_t rate;
    bool prompt;
    int delayMs;
    int jitterMs;
    std::uint32_t seed;
    bool waitsForSilence;
    bool allAnswered;  // every poll must be answered
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

std::vector<PeerCase> Peers()
{
    std::vector<PeerCase> peers = {
        {"prompt_at_once", 9600, true, 0, 0, 1, true, true},
        {"prompt_after_450ms", 9600, true, 450, 0, 1, true, true},
        {"wire_within_a_character_300", 300, false, 10, 0, 1, false, true},
        {"wire_within_a_character_1200", 1200, false, 2, 0, 1, false, true},
    };
    for (std::uint32_t seed : {1u, 2u, 3u})
        peers.push_back({"prompt_jitter_0_700_seed" + std::to_string(seed), 9600, true, 0, 700, seed, true, false});
    peers.push_back({"wire_jitter_0_700_seed4", 1200, false, 0, 700, 4, true, false});
    return peers;
}

class MonitorModuleKinds : public ::testing::TestWithParam<PeerCase> {
protected:
    MonitorModuleKinds()
    {
        const PeerCase& c = GetParam();
        sim::ModuleConfig config;
        config.realistic = false;
        config.moduleBaudCode = *RunnableModuleBaudCode(c.rate);
        config.answerDelayMs = c.delayMs;
        config.answerJitterMs = c.jitterMs;
        config.seed = c.seed;
        config.waitsForSilence = c.waitsForSilence;
        module = &line.attachModule(kKindsPort, config);
        line.setPrompt(kKindsPort, c.prompt);
        comm.InitObject(*poll);
    }
    ~MonitorModuleKinds() override
    {
        session.stop();
        comm.CloseComm();
    }

    std::optional<OwnerPort> ownerPort()
    {
        if (!comm.PortOpen())
            return std::nullopt;
        return OwnerPort{kKindsPort, GetParam().rate, "COM1", ""};
    }

    VirtualScheduler clock;
    sim::SimLine line{clock, &clock};
    SharedLine shared{line, clock};
    std::unique_ptr<Timer> poll = clock.createTimer();
    cComm comm{shared.ownerSide(), clock};
    MonitorSession session{shared, clock, clock, [this] { return ownerPort(); }};
    sim::SimModule* module = nullptr;
};

TEST_P(MonitorModuleKinds, EveryReadingIsItsOwnPollsAnswer)
{
    const PeerCase& c = GetParam();
    // Each request reads a value of its own: a reading taken from another poll's answer shows.
    int sent = 0;
    Subscription onSent = session.engine().OnSent.subscribe(
        [&](const ByteFrame&) { module->pinTemperature(1, static_cast<std::int16_t>(100 + ++sent)); });
    int right = 0;
    int wrong = 0;
    Subscription onReading = session.OnReading.subscribe([&](const Reading& r) {
        if (r.tenths[0] == 100 + sent)
            ++right;
        else
            ++wrong;
    });
    session.setIntervalMs(MonitorSession::kAsFastAsPossible);
    ASSERT_EQ(comm.OpenComm(kKindsPort, c.rate), cComm::kOpened);
    session.start();
    clock.advance(30000);

    const std::uint64_t honest = session.polls() - session.answered();
    EXPECT_EQ(wrong, 0) << c.name << ": right " << right << ", unanswered or late " << honest << ", wrong " << wrong;
    EXPECT_EQ(static_cast<std::uint64_t>(right), session.answered());
    EXPECT_GT(right, 0);
    if (c.allAnswered) {
        EXPECT_EQ(session.polls(), session.answered()) << c.name << ": late " << session.lateAnswers();
    }
    RecordProperty("right", right);
    RecordProperty("honest", static_cast<int>(honest));
    RecordProperty("wrong", wrong);
}

INSTANTIATE_TEST_SUITE_P(Peers, MonitorModuleKinds, ::testing::ValuesIn(Peers()),
                         [](const ::testing::TestParamInfo<PeerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vx
