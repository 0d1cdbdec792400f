// Right or honest against every kind of slave, in virtual time: a software slave that answers at
// once on a virtual pair (no line time, no silence), slow ones, one whose answer time is drawn at
// random per request (0 to 700 ms, several seeds), and modules that answer within a character of
// the request's end on a line that keeps its time. Under read all, the polling loop of watch and
// apply, each outcome is counted as right, an honest failure (no reply, answered late) or wrong;
// wrong is never allowed.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Await.h"
#include "core/ModuleClient.h"
#include "core/ProfileApplication.h"
#include "module/RegisterMap.h"
#include "sim/SimLine.h"
#include "support/ModuleSweep.h"

namespace vx {
namespace {

using sim::ModuleConfig;
using test::Honest;

struct PeerCase {
    std::string name;
    std::int32_t rate;
    bool prompt;           // a software slave on a virtual pair
    int delayMs;           // its answer delay
    int jitterMs;          // and a random 0 to this much more per request
    std::uint32_t seed;
    bool waitsForSilence;  // false: it may answer within a character of the request's end
    bool allRight;         // every request must read right (no failure at all)
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

std::vector<PeerCase> Peers()
{
    std::vector<PeerCase> peers = {
        {"prompt_at_once_9600", 9600, true, 0, 0, 1, true, true},
        {"prompt_at_once_300", 300, true, 0, 0, 1, true, true},
        {"prompt_after_450ms", 9600, true, 450, 0, 1, true, true},
        {"prompt_after_700ms", 9600, true, 700, 0, 1, true, true},
        {"wire_after_700ms", 9600, false, 700, 0, 1, true, true},
        {"wire_within_a_character_300", 300, false, 10, 0, 1, false, true},
        {"wire_within_a_character_1200", 1200, false, 2, 0, 1, false, true},
        {"wire_at_once_1200", 1200, false, 0, 0, 1, false, true},
    };
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u})
        peers.push_back({"prompt_jitter_0_700_seed" + std::to_string(seed), 9600, true, 0, 700, seed, true, false});
    for (std::uint32_t seed : {6u, 7u})
        peers.push_back({"wire_jitter_0_700_seed" + std::to_string(seed), 1200, false, 0, 700, seed, true, false});
    return peers;
}

// What came of the requests of one run.
struct Tally {
    int right = 0;
    int honest = 0;  // no reply, or answered late
    int wrong = 0;
    std::vector<std::string> wrongs;
};

class ModuleKindsSweep : public ::testing::TestWithParam<PeerCase>, protected test::ModuleSweep {
protected:
    void SetUp() override
    {
        const PeerCase& c = GetParam();
        ModuleConfig config;
        config.answerDelayMs = c.delayMs;
        config.answerJitterMs = c.jitterMs;
        config.seed = c.seed;
        config.waitsForSilence = c.waitsForSilence;
        attach(c.rate, config);
        line.setPrompt(kPort, c.prompt);
        ASSERT_TRUE(engine.open(kPort, c.rate).opened());
    }

    void TearDown() override
    {
        const PeerCase& c = GetParam();
        std::string wrongs;
        for (const std::string& w : tally.wrongs)
            wrongs += "\n  " + w;
        EXPECT_EQ(tally.wrong, 0) << c.name << ": right " << tally.right << ", honest failures " << tally.honest
                                  << ", wrong " << tally.wrong << wrongs;
        if (c.allRight) {
            EXPECT_EQ(tally.honest, 0) << c.name << ": right " << tally.right << ", honest failures " << tally.honest;
        }
        RecordProperty("right", tally.right);
        RecordProperty("honest", tally.honest);
        RecordProperty("wrong", tally.wrong);
    }

    template <typename T>
    void count(const Result<T>& result, bool right, const std::string& what)
    {
        if (result.ok() && right) {
            ++tally.right;
        } else if (!result.ok() && Honest(result.failure->kind)) {
            ++tally.honest;
        } else {
            ++tally.wrong;
            tally.wrongs.push_back(what + ": " + (result.ok() ? std::string("another request's values") : result.failure->text));
        }
    }

    Tally tally;
};

TEST_P(ModuleKindsSweep, ReadAllIsTheModulesOwnOrAnHonestFailure)
{
    for (int run = 0; run < 6; ++run) {
        module->pinTemperature(1, static_cast<std::int16_t>(300 + run));
        const auto all = Await<Result<ModuleSnapshot>>(loop, [&](auto then) { client.readAll(then); }).value();
        const bool right = all.ok() && all.value.settings.address == kStation &&
                           all.value.settings.moduleBaudCode == *RunnableModuleBaudCode(GetParam().rate) &&
                           all.value.settings.types == kTypes && all.value.settings.offsets == kOffsets &&
                           all.value.temperatures == Temperatures(300 + run + 11);
        count(all, right, "read all " + std::to_string(run));
    }
}

TEST_P(ModuleKindsSweep, EachPollOfWatchIsItsOwnReadingOrAnHonestFailure)
{
    for (int poll = 0; poll < 12; ++poll) {
        // A value of its own each poll: a reply taken for another poll shows.
        module->pinTemperature(1, static_cast<std::int16_t>(100 + poll));
        const auto t = Await<Result<ChannelValues>>(loop, [&](auto then) { client.readTemperatures(then); }).value();
        count(t, t.ok() && t.value[0] == 100 + poll + 11, "poll " + std::to_string(poll));
    }
}

TEST_P(ModuleKindsSweep, ApplySaysWhatItWroteAndWritesWhatItSays)
{
    for (int run = 0; run < 3; ++run) {
        const int offset = 20 + run;
        Profile profile;
        profile.offsets = {offset, offset, offset, offset, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        profile.types[1] = run % 2 == 0 ? 1 : 0;
        const ApplyReport report = Await<ApplyReport>(loop, [&](auto then) { ApplyProfile(client, profile, then); }).value();
        bool right = true;
        for (const ApplyStep& step : report.steps) {
            const bool holds = step.name == "offsets" ? module->offsetTenths(1) == offset && module->offsetTenths(4) == offset
                                                      : step.name == "sensor types" ? static_cast<int>(module->sensorType(2)) == *profile.types[1]
                                                                                    : true;
            if ((step.state == ApplyStep::State::Written && !holds) || (step.state == ApplyStep::State::NotWritten && holds))
                right = false;
        }
        if (!report.ok() && !Honest(report.failure->kind)) {
            right = false;
        }
        if (report.ok() && right) {
            ++tally.right;
        } else if (!report.ok() && right) {
            ++tally.honest;
        } else {
            ++tally.wrong;
            tally.wrongs.push_back("apply " + std::to_string(run) + (report.ok() ? std::string() : ": " + report.failure->text));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, ModuleKindsSweep, ::testing::ValuesIn(Peers()),
                         [](const ::testing::TestParamInfo<PeerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vx
