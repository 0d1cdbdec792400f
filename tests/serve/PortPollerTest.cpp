// The pollers of `serve` in virtual time over the simulated line: one request at a time on a bus,
// ports polled at once, settings read at start and every ten minutes, nothing written, and the
// backoff after a lost port.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "port/ForwardingPComm.h"
#include "port/PortConnector.h"
#include "serve/PortPoller.h"
#include "serve/ServeSession.h"
#include "sim/SimLine.h"
#include "support/VirtualScheduler.h"
#include "support/VirtualWallClock.h"

namespace vx {
namespace {

using sim::ModuleConfig;
using sim::SimLine;
using sim::SimModule;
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

// Network ports whose connections are made ahead, in virtual time: a healthy gateway's after
// `connectMs`, a refusing one's at once, and a hung gateway's never.
class Gateways : public ForwardingPComm, public PortConnector {
public:
    Gateways(PComm& inner, VirtualScheduler& clock) : ForwardingPComm(inner), m_clock(clock) {}

    Subscription connectAhead(int port, std::function<void(const ConnectOutcome&)> done) override
    {
        attempts[port].push_back(m_clock.elapsed());
        if (hung.count(port)) {
            ++pending[port];
            return Subscription([this, port] { --pending[port]; ++givenUp[port]; });
        }
        auto timer = m_clock.createTimer();
        Timer* t = timer.get();
        const bool refuse = refused.count(port) > 0;
        auto tick = std::make_shared<Subscription>();
        *tick = t->Tick.subscribe([t, done, refuse, tick] {
            t->setEnabled(false);
            ConnectOutcome outcome;
            if (refuse) {
                outcome.libraryResult = Sio::kConnectionRefused;
                outcome.fault = PortFailure::Refused;
                outcome.detail = "Connection refused";
            }
            done(outcome);
        });
        t->setInterval(refuse ? 1 : connectMs);
        t->restart();
        m_timers.push_back(std::move(timer));
        return Subscription([t] { t->setEnabled(false); });
    }

    std::set<int> hung;
    std::set<int> refused;
    int connectMs = 3;
    std::map<int, std::vector<std::uint64_t>> attempts;
    std::map<int, int> pending;
    std::map<int, int> givenUp;

private:
    VirtualScheduler& m_clock;
    std::vector<std::unique_ptr<Timer>> m_timers;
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
                port.comm = viaGateways ? static_cast<PComm*>(&gateways) : &log;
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
    Gateways gateways{log, clock};
    bool network = false;
    bool viaGateways = false;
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
    // Its own modules lose a little to the station that never answers (asked once, then less and
    // less often: here, in its first seconds, every 1, 2, 4 s), never a whole cycle's pace.
    EXPECT_LT(states[0]->polls.at("answered"), 40u);
    EXPECT_GE(states[0]->polls.at("answered"), 25u);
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
    // The poll that found it lost, and each of the four reopenings that failed.
    EXPECT_EQ(state.polls.at("port_lost"), 5u);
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

class PortPollerPeers : public PortPollerTest, public ::testing::WithParamInterface<PeerCase> {
protected:
    void expectEveryPollTheModulesOwn(const PeerCase& c);
};

// The same peers with the loop taking a turn every few milliseconds, as serve's does: replies and
// timers are seen up to a turn late.
class PortPollerPacedPeers : public PortPollerPeers {};

TEST_P(PortPollerPeers, EveryPublishedPollIsTheModulesOwnOrAnHonestFailure) { expectEveryPollTheModulesOwn(GetParam()); }

TEST_P(PortPollerPacedPeers, EveryPublishedPollIsTheModulesOwnOrAnHonestFailure)
{
    clock.setTurnSpacing(kServeTurnEveryMs);
    expectEveryPollTheModulesOwn(GetParam());
}

void PortPollerPeers::expectEveryPollTheModulesOwn(const PeerCase& c)
{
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
                                   // Past the allowance: serve asks a module it has not heard from once, so its
                                   // first poll may end answered late before the allowance has grown.
                                   {"wire_after_700ms", false, 700, 0, 1, false}};
    for (std::uint32_t seed : {1u, 2u, 3u})
        peers.push_back({"prompt_jitter_0_700_seed" + std::to_string(seed), true, 0, 700, seed, false});
    peers.push_back({"wire_jitter_0_700_seed4", false, 0, 700, 4, false});
    return peers;
}

INSTANTIATE_TEST_SUITE_P(Peers, PortPollerPeers, ::testing::ValuesIn(PollerPeers()),
                         [](const ::testing::TestParamInfo<PeerCase>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Peers, PortPollerPacedPeers, ::testing::ValuesIn(PollerPeers()),
                         [](const ::testing::TestParamInfo<PeerCase>& info) { return info.param.name; });

TEST_F(PortPollerTest, GatewaysThatNeverConnectCostTheHealthyPortsNothing)
{
    network = true;
    viaGateways = true;
    line.addModule(1, Steady(1));
    line.addModule(2, Steady(1));
    for (int port = 3; port <= 6; ++port)
        gateways.hung.insert(port);
    gateways.refused.insert(7);
    auto s = session({Module("COM1", 1), Module("COM3", 1), Module("COM4", 1), Module("COM2", 1), Module("COM5", 1),
                      Module("COM6", 1), Module("COM7", 1)},
                     500);
    std::vector<std::string> said;
    Subscription sub = s->OnPortState.subscribe(
        [&](const std::string& port, bool, const std::string& words) { said.push_back(port + ": " + words); });
    s->start();
    // Every port's connection began at once, side by side.
    for (int port = 1; port <= 7; ++port) {
        ASSERT_EQ(gateways.attempts[port].size(), 1u) << port;
        EXPECT_EQ(gateways.attempts[port][0], 0u) << port;
    }
    clock.advance(60'000);
    const auto states = s->states();
    // The healthy ports opened after their 3 ms connection and kept their pace: one poll each
    // 500 ms, as if nothing else were configured.
    for (const ModuleState* state : {states[0], states[3]}) {
        EXPECT_TRUE(state->up) << state->module.name;
        EXPECT_EQ(state->polls.at("answered"), 120u) << state->module.name;
    }
    ASSERT_FALSE(log.entries[1].empty());
    EXPECT_EQ(log.entries[1].front().ms, 3u);
    EXPECT_EQ(log.entries[2].front().ms, 3u);
    for (std::size_t i = 1; i < log.entries[1].size(); ++i) {
        if (log.entries[1][i].write && log.entries[1][i].bytes == ReadRequest(1, Reg::kTemperature1, 8)) {
            EXPECT_EQ((log.entries[1][i].ms - 3) % 500, 0u) << "poll " << i << " at " << log.entries[1][i].ms;
        }
    }
    // The hung gateways were never opened, given up after 10 s, and tried again with backoff.
    for (int port = 3; port <= 6; ++port) {
        EXPECT_TRUE(log.opens[port].empty()) << port;
        const auto& attempts = gateways.attempts[port];
        ASSERT_GE(attempts.size(), 3u) << port;
        EXPECT_EQ(attempts[1], 10'000u + 1000u) << port;
        EXPECT_EQ(attempts[2], attempts[1] + 10'000u + 2000u) << port;
        EXPECT_EQ(gateways.pending[port], 1) << "one attempt at a time";
    }
    EXPECT_FALSE(states[1]->up);
    EXPECT_FALSE(states[2]->up);
    // The refused one is tried again 1, 2, 4 ... s after each refusal.
    const auto& refusedAttempts = gateways.attempts[7];
    ASSERT_GE(refusedAttempts.size(), 4u);
    EXPECT_EQ(refusedAttempts[1] - refusedAttempts[0], 1u + 1000u);
    EXPECT_EQ(refusedAttempts[2] - refusedAttempts[1], 1u + 2000u);
    EXPECT_TRUE(log.opens[7].empty());
    const auto saysUnreachable = [&](const std::string& port) {
        return std::any_of(said.begin(), said.end(), [&](const std::string& line) {
            return line.rfind(port + ": gateway unreachable: ", 0) == 0;
        });
    };
    EXPECT_TRUE(saysUnreachable("COM3"));
    EXPECT_TRUE(saysUnreachable("COM7"));

    // A stop gives up the connections under way.
    s->stop();
    for (int port = 3; port <= 6; ++port)
        EXPECT_EQ(gateways.pending[port], 0) << port;
}

TEST_F(PortPollerTest, AGatewayThatConnectsLateIsOpenedThenAndPolled)
{
    network = true;
    viaGateways = true;
    line.addModule(1, Steady(1));
    gateways.connectMs = 2500;
    auto s = session({Module("COM1", 1)}, 1000);
    s->start();
    clock.advance(2499);
    EXPECT_TRUE(log.opens[1].empty());
    EXPECT_TRUE(s->pollers()[0]->connecting());
    clock.advance(10'001);
    ASSERT_EQ(log.opens[1].size(), 1u);
    EXPECT_EQ(log.opens[1][0], 2500u);
    EXPECT_FALSE(s->pollers()[0]->connecting());
    EXPECT_TRUE(s->states()[0]->up);
    EXPECT_EQ(s->states()[0]->polls.at("answered"), 10u);
}

// Writes of requests to `station` on `port`.
std::size_t WritesTo(const std::vector<LineLog::Entry>& entries, int station)
{
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [station](const LineLog::Entry& e) {
        return e.write && !e.bytes.empty() && e.bytes[0] == station;
    }));
}

std::uint64_t PollsOf(const ModuleState& state)
{
    std::uint64_t total = 0;
    for (const auto& [outcome, count] : state.polls)
        total += count;
    return total;
}

class PortPollerTurns : public PortPollerTest, public ::testing::WithParamInterface<int> {};

// Unpaced, and with a turn every few milliseconds as serve's loop takes them.
TEST_P(PortPollerTurns, AQuarterOfABusDeadCostsEachLiveModuleUnderATenthOfItsInterval)
{
    clock.setTurnSpacing(static_cast<std::uint32_t>(GetParam()));
    // Sixteen stations configured on one bus at 9600 bit/s; four were never installed.
    for (int station = 1; station <= 12; ++station)
        line.addModule(1, Steady(station));
    std::vector<ServeModule> modules;
    for (int station = 1; station <= 16; ++station)
        modules.push_back(Module("COM1", station));
    auto s = session(modules, 1000);
    std::map<int, std::vector<std::uint64_t>> asked;
    Subscription sub = s->OnPolled.subscribe([&](ModuleState& m) { asked[m.module.station].push_back(clock.elapsed()); });
    s->start();
    clock.advance(12 * 60'000);
    const auto states = s->states();
    // From the second minute on (the dead stations' backoff has reached its minute), every live
    // module is polled at least every 1.1 s on average.
    for (int station = 1; station <= 12; ++station) {
        const auto& at = asked[station];
        const auto inWindow = std::count_if(at.begin(), at.end(), [](std::uint64_t t) { return t >= 120'000 && t < 720'000; });
        EXPECT_GE(inWindow, 600 / 1.1) << "station " << station;
        EXPECT_TRUE(states[station - 1]->up);
        EXPECT_EQ(states[station - 1]->polls.size(), 1u) << "station " << station << " had a poll unanswered";
    }
    for (int station = 13; station <= 16; ++station) {
        const ModuleState& state = *states[station - 1];
        EXPECT_FALSE(state.up);
        // One request an attempt: no retries for a module that does not answer.
        EXPECT_EQ(WritesTo(log.entries[1], station), PollsOf(state)) << "station " << station;
        EXPECT_EQ(state.polls.at("no_reply"), PollsOf(state));
        // Asked less and less often, then once a minute (a little later when the budget is short).
        const auto& at = asked[station];
        ASSERT_GE(at.size(), 10u);
        for (std::size_t i = 2; i < at.size(); ++i)
            EXPECT_GE(at[i] - at[i - 1] + 6000, at[i - 1] - at[i - 2]) << "station " << station << " attempt " << i;
        for (std::size_t i = at.size() - 4; i < at.size(); ++i) {
            EXPECT_GE(at[i] - at[i - 1], 60'000u) << "station " << station << " attempt " << i;
            EXPECT_LE(at[i] - at[i - 1], 66'000u) << "station " << station << " attempt " << i;
        }
        EXPECT_EQ(s->pollers()[0]->moduleBackoffMs(station - 1), 60'000u);
        // Down since its first unanswered poll.
        ASSERT_TRUE(state.downSinceEpochMs);
        EXPECT_EQ(*state.downSinceEpochMs, wall.now().epochMs - static_cast<std::int64_t>(clock.elapsed() - at[0]));
    }
    // Station 14 is installed now: it is found within one backoff step, and the others keep going.
    line.addModule(1, Steady(14));
    const std::uint64_t installed = clock.elapsed();
    ASSERT_TRUE(clock.advanceUntil([&] { return states[13]->up; }, 70'000));
    EXPECT_LE(clock.elapsed() - installed, 66'000u);
    EXPECT_FALSE(states[13]->downSinceEpochMs);
    EXPECT_EQ(s->pollers()[0]->moduleBackoffMs(13), 0u);
    const std::size_t before = asked[14].size();
    clock.advance(10'000);
    EXPECT_GE(asked[14].size() - before, 9u) << "polled at the interval again";
    EXPECT_TRUE(states[0]->up);
}

INSTANTIATE_TEST_SUITE_P(Loop, PortPollerTurns, ::testing::Values(0, kServeTurnEveryMs),
                         [](const ::testing::TestParamInfo<int>& info) { return "turn_every_" + std::to_string(info.param) + "ms"; });

TEST_F(PortPollerTest, AModuleThatStopsAnsweringIsRetriedOnceThenAskedAloneEachTime)
{
    line.addModule(1, Steady(1));
    SimModule& second = line.addModule(1, Steady(2));
    auto s = session({Module("COM1", 1), Module("COM1", 2)}, 1000);
    std::vector<std::uint64_t> asked;
    std::vector<std::pair<std::uint64_t, bool>> changes;
    Subscription polled = s->OnPolled.subscribe([&](ModuleState& m) {
        if (m.module.station == 2)
            asked.push_back(clock.elapsed());
    });
    Subscription upDown = s->OnUpChanged.subscribe([&](ModuleState& m) {
        if (m.module.station == 2)
            changes.emplace_back(clock.elapsed(), m.up);
    });
    s->start();
    clock.advance(5000);
    ASSERT_TRUE(s->states()[1]->up);
    second.faults().silent = true;
    const std::size_t writesBefore = WritesTo(log.entries[1], 2);
    const std::size_t pollsBefore = asked.size();
    clock.advance(180'000);
    const ModuleState& state = *s->states()[1];
    EXPECT_FALSE(state.up);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FALSE(changes[1].second);
    // The poll that found it silent was tried three times (the engine's retries); each after it once.
    const std::size_t polls = asked.size() - pollsBefore;
    EXPECT_EQ(WritesTo(log.entries[1], 2) - writesBefore, polls + 2);
    // Its attempts: 1, 2, 4, 8, 16, 32 s apart, then every minute (each at the end of a cycle, and
    // later when the bus's budget for dead modules is short).
    std::vector<std::uint64_t> gaps;
    for (std::size_t i = pollsBefore + 1; i < asked.size(); ++i)
        gaps.push_back(asked[i] - asked[i - 1]);
    ASSERT_GE(gaps.size(), 7u);
    const std::uint64_t expected[] = {1000, 2000, 4000, 8000, 16'000, 32'000, 60'000};
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        const std::uint64_t backoff = expected[std::min<std::size_t>(i, 6)];
        EXPECT_GE(gaps[i], backoff) << "gap " << i;
        EXPECT_LE(gaps[i], backoff + 4000) << "gap " << i;
    }
    // Module 1 kept its interval meanwhile, within a tenth.
    EXPECT_GE(s->states()[0]->polls.at("answered"), 185u / 1.1);
    // It answers again: it is up within one backoff step, and polled every second after that.
    second.faults().silent = false;
    const std::uint64_t back = clock.elapsed();
    ASSERT_TRUE(clock.advanceUntil([&] { return state.up; }, 70'000));
    EXPECT_LE(clock.elapsed() - back, 64'000u);
    ASSERT_EQ(changes.size(), 3u);
    const std::size_t upAt = asked.size();
    clock.advance(10'000);
    EXPECT_GE(asked.size() - upAt, 9u);
}

TEST_F(PortPollerTest, EveryModuleOfALostBusIsPublishedAsPortLostAndEachChangeIsSaidOnce)
{
    line.addModule(1, Steady(1));
    line.addModule(1, Steady(2));
    auto s = session({Module("COM1", 1), Module("COM1", 2)});
    std::vector<std::string> said;
    std::vector<std::pair<std::string, std::string>> published;  // module, outcome
    Subscription polled = s->OnPolled.subscribe([&](ModuleState& m) { published.emplace_back(m.module.name, m.lastOutcome); });
    Subscription changed = s->OnUpChanged.subscribe([&](ModuleState& m) { said.push_back(m.module.name + ": " + UpDownText(m)); });
    Subscription port = s->OnPortState.subscribe(
        [&](const std::string& name, bool, const std::string& words) { said.push_back(name + ": " + words); });
    s->start();
    clock.advance(3000);
    EXPECT_EQ(said, (std::vector<std::string>{"COM1: opened at 9600 bit/s", "COM1/1: up: answers", "COM1/2: up: answers"}));

    said.clear();
    published.clear();
    line.removePort(1);
    clock.advance(60'000);
    const auto states = s->states();
    // Both modules were published as lost, never as answered with nothing in them.
    ASSERT_GE(published.size(), 2u);
    for (const auto& [module, outcome] : published)
        EXPECT_EQ(outcome, "port_lost") << module;
    for (const ModuleState* state : states) {
        EXPECT_FALSE(state->up);
        EXPECT_EQ(state->lastOutcome, "port_lost");
        EXPECT_FALSE(state->temperatures);
        ASSERT_TRUE(state->downSinceEpochMs);
        // The poll that found the loss, or could not be made for it, and one a failed reopening.
        EXPECT_GE(state->polls.at("port_lost"), 5u) << state->module.name;
        EXPECT_EQ(state->polls.at("port_lost"), states[0]->polls.at("port_lost"));
    }
    // The port is said first, then each module, once; the failed reopenings once, not each time.
    ASSERT_EQ(said.size(), 4u) << ::testing::PrintToString(said);
    EXPECT_EQ(said[0].rfind("COM1: the port was lost", 0), 0u) << said[0];
    EXPECT_EQ(said[1], "COM1/1: down: its port is lost or does not open");
    EXPECT_EQ(said[2], "COM1/2: down: its port is lost or does not open");
    EXPECT_EQ(said[3].rfind("COM1: it does not open; trying again in 2 s, then less often (at least every 30 s)", 0), 0u)
        << said[3];

    said.clear();
    line.addModule(1, Steady(1));
    line.addModule(1, Steady(2));
    clock.advance(40'000);
    EXPECT_EQ(said, (std::vector<std::string>{"COM1: open again at 9600 bit/s", "COM1/1: up: answers", "COM1/2: up: answers"}));
    EXPECT_FALSE(states[0]->downSinceEpochMs);
}

TEST_F(PortPollerTest, AModuleThatNeverAnswersIsSaidDownOnceWithWordsThatFit)
{
    line.addModule(1, Steady(1));
    line.modules(1)[0]->faults().badCrc = true;
    line.addModule(2, Steady(1));
    line.modules(2)[0]->faults().exceptionCode = 4;
    auto s = session({Module("COM1", 1), Module("COM2", 1), Module("COM3", 1)});
    std::vector<std::string> said;
    Subscription changed = s->OnUpChanged.subscribe([&](ModuleState& m) { said.push_back(m.module.name + ": " + UpDownText(m)); });
    s->start();
    clock.advance(120'000);
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<std::string>{"COM1/1: down: answers with a bad CRC (noise, wiring or termination?)",
                                              "COM2/1: down: refuses the read with a Modbus exception",
                                              "COM3/1: down: its port is lost or does not open"}));
    // A port that never opened: its module is counted as lost at every attempt, and down since the first.
    const ModuleState& never = *s->states()[2];
    EXPECT_GE(never.polls.at("port_lost"), 5u);
    EXPECT_EQ(never.polls.size(), 1u);
    EXPECT_TRUE(never.downSinceEpochMs);
}

TEST_F(PortPollerTest, TwoNamesOfOneDeviceShareOnePoller)
{
    for (int station = 1; station <= 3; ++station)
        line.addModule(1, Steady(station));
    ServeConfig config;
    config.modules = {Module("COM1", 1), Module("/dev/ttyUSB0", 2), Module("/dev/serial/by-id/usb-FTDI-port0", 3)};
    std::string error;
    ASSERT_TRUE(FinishServeConfig(config, error)) << error;
    std::vector<std::string> asked;
    ServeSession s(
        config,
        [&](const std::string& name) {
            asked.push_back(name);
            ServePort port;
            port.comm = &log;
            port.number = 1;
            port.identity = "/dev/ttyUSB0";
            return port;
        },
        clock, clock, wall);
    ASSERT_TRUE(s.prepare(error)) << error;
    EXPECT_EQ(asked.size(), 3u);
    ASSERT_EQ(s.pollers().size(), 1u);
    EXPECT_EQ(s.pollers()[0]->modules().size(), 3u);
    s.start();
    clock.advance(10'000);
    expectOneFrameAtATime(1);
    for (const ModuleState* state : s.states())
        EXPECT_EQ(state->polls.at("answered"), 10u) << state->module.name;

    // One station twice on one device is refused, naming both names.
    ServeConfig twice;
    twice.modules = {Module("COM1", 1), Module("/dev/ttyUSB0", 1)};
    ASSERT_TRUE(FinishServeConfig(twice, error)) << error;
    ServeSession refused(
        twice,
        [&](const std::string&) {
            ServePort port;
            port.comm = &log;
            port.number = 1;
            port.identity = "/dev/ttyUSB0";
            return port;
        },
        clock, clock, wall);
    EXPECT_FALSE(refused.prepare(error));
    EXPECT_EQ(error, "/dev/ttyUSB0 and COM1 are one device (/dev/ttyUSB0): station 1 is given twice");
    EXPECT_TRUE(refused.pollers().empty());
}

}  // namespace
}  // namespace vx
