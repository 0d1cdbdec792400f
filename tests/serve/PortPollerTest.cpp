// The pollers of `serve` in virtual time over the simulated line: one request at a time on a bus,
// ports polled at once, settings read at start and every ten minutes, nothing written, and the
// backoff after a lost port.

#include <gtest/gtest.h>

#include <map>

#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "port/ForwardingPComm.h"
#include "serve/PortPoller.h"
#include "serve/ServeSession.h"
#include "sim/SimLine.h"
#include "support/VirtualScheduler.h"
#include "support/VirtualWallClock.h"

namespace vx {
namespace {

using sim::ModuleConfig;
using sim::SimLine;
using test::VirtualScheduler;
using test::VirtualWallClock;

// What crossed each port and when: a write (a request) or a read that brought bytes.
class LineLog : public ForwardingPComm {
public:
    struct Entry {
        std::uint64_t ms;
        bool write;
        ByteFrame bytes;
    };
    LineLog(PComm& inner, VirtualScheduler& clock) : ForwardingPComm(inner), m_clock(clock) {}

    int sio_open(int port) override
    {
        opens[port].push_back(m_clock.elapsed());
        return ForwardingPComm::sio_open(port);
    }
    int sio_write(int port, const std::uint8_t* buf, int len) override
    {
        entries[port].push_back({m_clock.elapsed(), true, ByteFrame(buf, buf + len)});
        return ForwardingPComm::sio_write(port, buf, len);
    }
    int sio_read(int port, std::uint8_t* buf, int len) override
    {
        const int n = ForwardingPComm::sio_read(port, buf, len);
        if (n > 0)
            entries[port].push_back({m_clock.elapsed(), false, ByteFrame(buf, buf + n)});
        return n;
    }

    std::map<int, std::vector<Entry>> entries;
    std::map<int, std::vector<std::uint64_t>> opens;

private:
    VirtualScheduler& m_clock;
};

ModuleConfig Steady(int station)
{
    ModuleConfig config;
    config.realistic = false;
    config.stationAddress = station;
    return config;
}

class PortPollerTest : public ::testing::Test {
protected:
    ServeModule Module(const std::string& port, int station)
    {
        ServeModule m;
        m.port = port;
        m.station = station;
        m.name = port + "/" + std::to_string(station);
        return m;
    }

    // A session over `line`: port "COM<n>" is the line's port n.
    std::unique_ptr<ServeSession> session(std::vector<ServeModule> modules, std::uint32_t intervalMs = 1000)
    {
        ServeConfig config;
        config.modules = std::move(modules);
        config.intervalMs = intervalMs;
        std::string error;
        EXPECT_TRUE(FinishServeConfig(config, error)) << error;
        auto s = std::make_unique<ServeSession>(
            config,
            [this](const std::string& name) {
                ServePort port;
                port.comm = &log;
                port.number = std::stoi(name.substr(3));
                port.network = network;
                return port;
            },
            clock, clock, wall);
        EXPECT_TRUE(s->prepare(error)) << error;
        return s;
    }

    // Every request on `port` is followed by its whole reply before the next request goes out.
    void expectOneFrameAtATime(int port)
    {
        const auto& entries = log.entries[port];
        ASSERT_FALSE(entries.empty());
        std::size_t i = 0;
        while (i < entries.size()) {
            ASSERT_TRUE(entries[i].write) << "bytes came on port " << port << " with no request out, at " << entries[i].ms;
            const ByteFrame& request = entries[i].bytes;
            std::size_t replyBytes = 0;
            for (++i; i < entries.size() && !entries[i].write; ++i)
                replyBytes += entries[i].bytes.size();
            if (i < entries.size()) {
                EXPECT_EQ(replyBytes, ExpectedReplyLength(request))
                    << "request " << GetHEXString(request) << " at " << entries[i].ms << " was followed by another";
            }
        }
    }

    VirtualScheduler clock;
    VirtualWallClock wall{clock};
    SimLine line{clock};
    LineLog log{line, clock};
    bool network = false;
};

TEST_F(PortPollerTest, ModulesOnOneBusNeverShareTheLineAndAllAnswer)
{
    for (int station = 1; station <= 4; ++station)
        line.addModule(1, Steady(station));
    auto s = session({Module("COM1", 1), Module("COM1", 2), Module("COM1", 3), Module("COM1", 4)});
    s->start();
    clock.advance(10'000);
    expectOneFrameAtATime(1);
    for (const ModuleState* state : s->states()) {
        EXPECT_TRUE(state->up) << state->module.name;
        EXPECT_EQ(state->polls.at("answered"), 10u) << state->module.name;
        EXPECT_EQ(state->polls.size(), 1u) << state->module.name;
        EXPECT_EQ(state->temperatures, (ChannelValues{231, 228, 235, 226, 240, 219, 233, 225}));
        EXPECT_EQ(state->answers.count(), 10u);
    }
    // Each station was asked for its own registers, never station 0.
    for (const auto& entry : log.entries[1]) {
        if (entry.write) {
            EXPECT_NE(entry.bytes[0], 0) << GetHEXString(entry.bytes);
        }
    }
}

TEST_F(PortPollerTest, DifferentPortsArePolledAtOnceAndASlowBusDelaysNoOther)
{
    // Port 1: three modules and a station that never answers, so each of its cycles is long.
    for (int station = 1; station <= 3; ++station)
        line.addModule(1, Steady(station));
    line.addModule(2, Steady(1));
    auto s = session({Module("COM1", 1), Module("COM1", 2), Module("COM1", 3), Module("COM1", 9), Module("COM2", 1)}, 250);
    s->start();
    clock.advance(10'000);
    ASSERT_FALSE(log.entries[1].empty());
    ASSERT_FALSE(log.entries[2].empty());
    EXPECT_EQ(log.entries[1].front().ms, log.entries[2].front().ms);
    const auto states = s->states();
    // Port 2's module kept its pace (four polls a second) while port 1 waited for station 9.
    EXPECT_EQ(states[4]->polls.at("answered"), 40u);
    EXPECT_TRUE(states[4]->up);
    EXPECT_FALSE(states[3]->up);
    EXPECT_GT(states[3]->polls.at("no_reply"), 0u);
    EXPECT_LT(states[0]->polls.at("answered"), 30u);  // its cycles are longer than the interval
    expectOneFrameAtATime(2);
}

TEST_F(PortPollerTest, ReadsTheSettingsAtStartAndEveryTenMinutesAndNeverWrites)
{
    ModuleConfig config = Steady(5);
    config.offsetTenths = {1, 2, 3, 4, 5, 6, 7, -8};
    config.sensorTypes = {1, 0, 0, 0, 0, 0, 0, 1};
    line.addModule(1, config);
    auto s = session({Module("COM1", 5)}, 5000);
    std::vector<ModuleState> published;
    Subscription sub = s->OnPolled.subscribe([&](ModuleState& m) { published.push_back(m); });
    s->start();
    clock.advance(25 * 60'000);
    int settingsReads = 0;
    for (const auto& entry : log.entries[1]) {
        if (!entry.write)
            continue;
        EXPECT_EQ(entry.bytes[1], Fn::kReadHolding) << "serve wrote " << GetHEXString(entry.bytes);
        if (entry.bytes == ReadRequest(5, Reg::kOffset1, 8))
            ++settingsReads;
    }
    EXPECT_EQ(settingsReads, 3);  // at 0, 10 and 20 minutes
    const ModuleState& state = *s->states()[0];
    ASSERT_TRUE(state.settings);
    EXPECT_EQ(state.settings->address, 5);
    EXPECT_EQ(state.settings->offsets, (ChannelValues{1, 2, 3, 4, 5, 6, 7, -8}));
    EXPECT_EQ(state.settings->types, (ChannelValues{1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(state.moduleTemperature, 312);
    // The first poll is told with the module temperature and the settings already read.
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published[0].moduleTemperature, 312);
    EXPECT_TRUE(published[0].settings);
}

TEST_F(PortPollerTest, ALostPortIsOpenedAgainWithGrowingBackoffAndTheModuleComesBack)
{
    line.addModule(1, Steady(1));
    auto s = session({Module("COM1", 1)});
    std::vector<std::pair<std::uint64_t, bool>> upChanges;
    Subscription sub = s->OnUpChanged.subscribe([&](ModuleState& m) { upChanges.emplace_back(clock.elapsed(), m.up); });
    s->start();
    clock.advance(3000);
    ASSERT_EQ(upChanges.size(), 1u);
    EXPECT_TRUE(upChanges[0].second);

    line.removePort(1);
    clock.advance(20'000);
    const ModuleState& state = *s->states()[0];
    EXPECT_FALSE(state.up);
    EXPECT_FALSE(state.temperatures);
    EXPECT_EQ(state.polls.at("port_lost"), 1u);
    ASSERT_EQ(upChanges.size(), 2u);
    EXPECT_FALSE(upChanges[1].second);
    // Opened at start, then tried 1, 2, 4 and 8 s after each failure.
    const auto& opens = log.opens[1];
    ASSERT_EQ(opens.size(), 5u);
    const std::uint64_t lostAt = upChanges[1].first;
    EXPECT_EQ(opens[1] - lostAt, 1000u);
    EXPECT_EQ(opens[2] - opens[1], 2000u);
    EXPECT_EQ(opens[3] - opens[2], 4000u);
    EXPECT_EQ(opens[4] - opens[3], 8000u);
    // It waits 16 s now; the wait after that reaches the 30 s ceiling.
    EXPECT_EQ(s->pollers()[0]->nextBackoffMs(), 30'000u);

    line.attachModule(1, Steady(1));
    clock.advance(17'000);
    EXPECT_TRUE(state.up);
    EXPECT_EQ(upChanges.size(), 3u);
    // An answer ends the backoff: the next loss is retried after 1 s again.
    EXPECT_EQ(s->pollers()[0]->nextBackoffMs(), 1000u);
}

TEST_F(PortPollerTest, ANetworkPortWithNoAnswerForThreeCyclesIsConnectedAfresh)
{
    network = true;
    line.addSilentPort(1);
    auto s = session({Module("COM1", 1)});
    s->start();
    // Three cycles without an answer (each a few attempts that time out), then a new connection.
    clock.advance(30'000);
    EXPECT_GE(log.opens[1].size(), 2u);
    EXPECT_FALSE(s->states()[0]->up);
}

TEST_F(PortPollerTest, AStoppedSessionClosesItsPortsAndSaysNothingMore)
{
    line.addModule(1, Steady(1));
    auto s = session({Module("COM1", 1)});
    int polled = 0;
    Subscription sub = s->OnPolled.subscribe([&](ModuleState&) { ++polled; });
    s->start();
    clock.advance(2500);
    const int before = polled;
    s->stop();
    EXPECT_FALSE(line.isOpen(1));
    clock.advance(5000);
    EXPECT_EQ(polled, before);
}


// ---- every kind of slave: each published value is the module's own --------------------------------

struct PeerCase {
    std::string name;
    bool prompt;    // a software slave on a virtual pair
    int delayMs;
    int jitterMs;   // a random 0 to this much more per request
    std::uint32_t seed;
    bool allAnswered;
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class PortPollerPeers : public PortPollerTest, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(PortPollerPeers, EveryPublishedPollIsTheModulesOwnOrAnHonestFailure)
{
    const PeerCase& c = GetParam();
    ModuleConfig config = Steady(1);
    config.answerDelayMs = c.delayMs;
    config.answerJitterMs = c.jitterMs;
    config.seed = c.seed;
    sim::SimModule& module = line.attachModule(1, config);
    line.setPrompt(1, c.prompt);
    auto s = session({Module("COM1", 1)}, 250);
    // After each poll the module reads a new value: a reply taken for another poll shows.
    std::int16_t pinned = 100;
    module.pinTemperature(1, pinned);
    int right = 0;
    int honest = 0;
    int wrong = 0;
    std::vector<std::string> wrongs;
    Subscription sub = s->OnPolled.subscribe([&](ModuleState& m) {
        if (m.lastOutcome == "answered" && m.temperatures && (*m.temperatures)[0] == pinned) {
            ++right;
        } else if (m.lastOutcome == "no_reply" || m.lastOutcome == "late") {
            ++honest;
        } else {
            ++wrong;
            wrongs.push_back(m.lastOutcome + " at " + std::to_string(clock.elapsed()));
        }
        module.pinTemperature(1, ++pinned);
    });
    s->start();
    clock.advance(60'000);
    std::string list;
    for (const std::string& w : wrongs)
        list += "\n  " + w;
    EXPECT_EQ(wrong, 0) << c.name << ": right " << right << ", honest failures " << honest << ", wrong " << wrong << list;
    EXPECT_GT(right, 0);
    if (c.allAnswered) {
        EXPECT_EQ(honest, 0) << c.name;
    }
    expectOneFrameAtATime(1);
    RecordProperty("right", right);
    RecordProperty("honest", honest);
    RecordProperty("wrong", wrong);
}

std::vector<PeerCase> PollerPeers()
{
    std::vector<PeerCase> peers = {{"prompt_at_once", true, 0, 0, 1, true},
                                   {"prompt_after_450ms", true, 450, 0, 1, true},
                                   {"wire_after_700ms", false, 700, 0, 1, true}};
    for (std::uint32_t seed : {1u, 2u, 3u})
        peers.push_back({"prompt_jitter_0_700_seed" + std::to_string(seed), true, 0, 700, seed, false});
    peers.push_back({"wire_jitter_0_700_seed4", false, 0, 700, 4, false});
    return peers;
}

INSTANTIATE_TEST_SUITE_P(Peers, PortPollerPeers, ::testing::ValuesIn(PollerPeers()),
                         [](const ::testing::TestParamInfo<PeerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vx
