// The scan for modules in virtual time over the simulated line: every port at once, every station
// of a bus, what is not a find, ports that cannot be opened, and network ports after serial ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>

#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "port/PortInfo.h"
#include "scan/ModuleScan.h"
#include "port/LineTiming.h"
#include "scan/ScanTiming.h"
#include "sim/SimLine.h"
#include "support/FaultyAdapter.h"
#include "support/GatewayLine.h"
#include "support/VirtualScheduler.h"

namespace vx {
namespace {

using sim::ModuleConfig;
using sim::SimLine;
using State = PortScanResult::State;
using test::GatewayLine;

ModuleConfig Module(std::int32_t rate, int address = 1)
{
    ModuleConfig config;
    config.realistic = false;
    config.moduleBaudCode = *RunnableModuleBaudCode(rate);
    config.stationAddress = address;
    config.moduleTenths = static_cast<std::int16_t>(300 + address);
    return config;
}

class ModuleScanTest : public ::testing::Test {
protected:
    // Scans ports `first` to `last` of `library` to the end; the scan stays for the test to read.
    ModuleScan& scan(PComm& library, int first, int last, ScanPlan plan = {})
    {
        for (int port = first; port <= last; ++port)
            plan.targets.push_back({&library, port});
        m_scan = std::make_unique<ModuleScan>(plan, clock, clock);
        finished = false;
        m_subscription = m_scan->Finished.subscribe([this] { finished = true; });
        m_scan->start();
        EXPECT_TRUE(clock.advanceUntil([this] { return finished; }, 10u * 60u * 1000u));
        return *m_scan;
    }
    PortScanResult result(int index) const { return m_scan->results().at(static_cast<std::size_t>(index)); }

    test::VirtualScheduler clock;
    SimLine line{clock, &clock};
    bool finished = false;

private:
    std::unique_ptr<ModuleScan> m_scan;
    Subscription m_subscription;
};

TEST(ScanTiming, EachProbeWaitsOnlyAsLongAsItsRateNeeds)
{
    // The probe (8 bytes), the end-of-frame silence, the scan's 50 ms allowance, the answer
    // (15 bytes) and a 50 ms margin, each rounded up: at 300 bit/s 267 + 117 + 50 + 500 + 50.
    const std::map<std::int32_t, std::uint32_t> waits = {{9600, 129}, {19200, 115}, {38400, 109}, {4800, 157},
                                                         {2400, 212}, {1200, 322},  {600, 543},   {300, 984}};
    std::uint32_t total = 0;
    for (const std::int32_t rate : DefaultScanRates()) {
        EXPECT_EQ(ProbeWaitMs(rate), waits.at(rate)) << rate;
        total += ProbeWaitMs(rate);
    }
    EXPECT_EQ(total, 2571u);
    // A network port: the slowest line's time and 100 ms for the gateway's round trip.
    EXPECT_EQ(ProbeWaitMs(300, true), 1084u);
    const EngineTiming timing = ProbeTiming(9600, 300, true);
    EXPECT_EQ(timing.retries, 0);
    EXPECT_EQ(LineTiming::ReplyTimeoutMs(8, 15, 9600, timing.answerTimeMs, timing.marginMs), 1084u);
}

// ---- every port at once ---------------------------------------------------------------------------

struct Placement {
    int port;
    std::int32_t rate;
};

class ScanFindsTheModule : public ModuleScanTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(ScanFindsTheModule, OnItsPortAtItsRateAndNothingElse)
{
    const Placement& p = GetParam();
    for (int port = 1; port <= 16; ++port)
        line.addSilentPort(port);
    line.attachModule(p.port, Module(p.rate, 7));

    const ModuleScan& s = scan(line, 1, 16);
    const std::vector<FoundModule> found = s.modules();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].port, p.port);
    EXPECT_EQ(found[0].rate, p.rate);
    EXPECT_EQ(found[0].station, 0);
    EXPECT_EQ(found[0].address, 7);
    EXPECT_EQ(found[0].moduleBaudCode, *RunnableModuleBaudCode(p.rate));
    EXPECT_EQ(found[0].registers.front(), kDeviceTypeValue);
    EXPECT_EQ(found[0].moduleTemperature, 307);

    // The port stopped at the module's rate, and no rate before it was credited with a find.
    const PortScanResult mine = result(p.port - 1);
    EXPECT_EQ(mine.state, State::Found);
    const auto& rates = DefaultScanRates();
    const auto at = std::find(rates.begin(), rates.end(), p.rate);
    EXPECT_EQ(mine.ratesTried, std::vector<std::int32_t>(rates.begin(), at + 1));
    EXPECT_TRUE(mine.sightings.empty());
    // The others tried every rate, each for its own wait, all at the same time, and kept the quiet
    // after the last probe, in which a late answer to it would be seen.
    const std::uint32_t allWaits =
        std::accumulate(rates.begin(), rates.end(), 0u,
                        [](std::uint32_t sum, std::int32_t rate) { return sum + ProbeWaitMs(rate); }) +
        LineTiming::QuietAfterFailureMs(rates.back(), ScanTiming::kAnswerAllowanceMs, ScanTiming::kMarginMs);
    for (int port = 1; port <= 16; ++port) {
        if (port == p.port)
            continue;
        const PortScanResult other = result(port - 1);
        EXPECT_EQ(other.state, State::Silent) << port;
        EXPECT_EQ(other.ratesTried, rates) << port;
        // Each wait ends on a poll of the port, every 2 ms: at most 2 ms late a rate.
        EXPECT_GE(other.elapsedMs, allWaits) << port;
        EXPECT_LE(other.elapsedMs, allWaits + 8 * ScanTiming::kPollIntervalMs + 1) << port;
    }
    // The scan ends with its last port (after a find, the module temperature is read too).
    std::uint32_t last = 0;
    for (const PortScanResult& r : s.results())
        last = std::max(last, r.elapsedMs);
    EXPECT_EQ(s.elapsedMs(), last);
    for (int port = 1; port <= 16; ++port)
        EXPECT_FALSE(line.isOpen(port)) << port;
}

INSTANTIATE_TEST_SUITE_P(EveryRate, ScanFindsTheModule,
                         ::testing::Values(Placement{1, 9600}, Placement{6, 19200}, Placement{16, 38400},
                                           Placement{11, 4800}, Placement{3, 2400}, Placement{8, 1200},
                                           Placement{13, 600}, Placement{16, 300}),
                         [](const ::testing::TestParamInfo<Placement>& info) {
                             return "COM" + std::to_string(info.param.port) + "At" + std::to_string(info.param.rate);
                         });

TEST_F(ModuleScanTest, ModulesOnSeveralPortsAreAllFoundAtOnce)
{
    line.attachModule(2, Module(38400, 4));
    line.attachModule(5, Module(300, 9));
    line.attachModule(9, Module(9600, 1));
    for (const int port : {1, 3, 4})
        line.addSilentPort(port);

    const ModuleScan& s = scan(line, 1, 9);
    const std::vector<FoundModule> found = s.modules();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].port, 2);
    EXPECT_EQ(found[0].rate, 38400);
    EXPECT_EQ(found[1].port, 5);
    EXPECT_EQ(found[1].rate, 300);
    EXPECT_EQ(found[2].port, 9);
    EXPECT_EQ(found[2].address, 1);
    // The module at 9600 is found by the first probe, before any other rate is tried anywhere.
    EXPECT_EQ(result(8).ratesTried, std::vector<std::int32_t>{9600});
    EXPECT_LE(result(8).elapsedMs, ProbeWaitMs(9600));
}

// ---- what is not a find -----------------------------------------------------------------------------

enum class Fault { Noise, EchoOnly, BadCrc, Exception, Collision, NoiseThenReply, EchoThenReply };

struct FaultCase {
    const char* name;
    Fault fault;
    bool found;  // the module on the port is found all the same
    Outcome::Kind seen;
};

class ScanUnderFaults : public ModuleScanTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ScanUnderFaults, OnlyTheProbesValuesAreAFind)
{
    const FaultCase& c = GetParam();
    test::FaultyAdapter adapter(line, clock);
    switch (c.fault) {
    case Fault::Noise:
        // Begins like an answer, and has no good CRC. It comes when an answer could (after the
        // probe's silence, 3.6 ms at 9600 bit/s): noise before that is no answer and is dropped.
        adapter.noise = {0x00, 0x03, 0x0A, 0x00, 0x24, 0x55, 0x12};
        adapter.noiseDelayMs = 10;
        line.addSilentPort(1);
        break;
    case Fault::EchoOnly:
        adapter.echo = true;
        line.addSilentPort(1);
        break;
    case Fault::BadCrc:
        line.attachModule(1, Module(9600)).faults().badCrc = true;
        break;
    case Fault::Exception:
        line.attachModule(1, Module(9600)).faults().exceptionCode = Exc::kDeviceFailure;
        break;
    case Fault::Collision:
        line.attachModule(1, Module(9600, 3));
        line.addModule(1, Module(9600, 12));
        break;
    case Fault::NoiseThenReply:
        line.attachModule(1, Module(19200)).faults().noiseBefore = {0xFF, 0x00, 0x03, 0x7E};
        break;
    case Fault::EchoThenReply:
        adapter.echo = true;
        line.attachModule(1, Module(19200));
        break;
    }
    line.attachModule(2, Module(2400, 5));

    const ModuleScan& s = scan(adapter, 1, 2);
    const PortScanResult first = result(0);
    EXPECT_EQ(first.state, c.found ? State::Found : State::Silent);
    if (c.found) {
        ASSERT_EQ(first.modules.size(), 1u);
        EXPECT_EQ(first.modules[0].rate, 19200);
        EXPECT_TRUE(first.modules[0].moduleTemperature.has_value());
    } else {
        EXPECT_EQ(first.ratesTried, DefaultScanRates());
        // What came at 9600 is told, for the user to see why nothing was found.
        ASSERT_FALSE(first.sightings.empty());
        EXPECT_EQ(first.sightings[0].rate, 9600);
        EXPECT_EQ(first.sightings[0].outcome.kind, c.seen);
    }
    // The module behind it is found at its rate all the same.
    ASSERT_EQ(s.modules().size(), c.found ? 2u : 1u);
    EXPECT_EQ(s.modules().back().port, 2);
    EXPECT_EQ(s.modules().back().rate, 2400);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, ScanUnderFaults,
    ::testing::Values(FaultCase{"Noise", Fault::Noise, false, Outcome::Kind::BadCrc},
                      FaultCase{"EchoOfTheProbe", Fault::EchoOnly, false, Outcome::Kind::NoReply},
                      FaultCase{"BadCrc", Fault::BadCrc, false, Outcome::Kind::BadCrc},
                      FaultCase{"Exception", Fault::Exception, false, Outcome::Kind::Exception},
                      FaultCase{"TwoModulesAnsweringStationZero", Fault::Collision, false, Outcome::Kind::BadCrc},
                      FaultCase{"NoiseThenTheReply", Fault::NoiseThenReply, true, Outcome::Kind::Values},
                      FaultCase{"EchoThenTheReply", Fault::EchoThenReply, true, Outcome::Kind::Values}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// ---- a bus of several modules ---------------------------------------------------------------------

TEST_F(ModuleScanTest, BusScanFindsEveryModuleByItsOwnStationAndNeverAsksStationZero)
{
    line.attachModule(1, Module(19200, 3));
    line.addModule(1, Module(19200, 12));
    line.addModule(1, Module(19200, 247));
    // A module at another rate is not on this bus as far as the scan can tell.
    line.addModule(1, Module(9600, 20));
    ScanPlan plan;
    plan.rates = {19200};
    plan.stations.resize(248);
    std::iota(plan.stations.begin(), plan.stations.end(), 0);  // 0 included: it must be left out

    const ModuleScan& s = scan(line, 1, 1, plan);
    const std::vector<FoundModule> found = s.modules();
    ASSERT_EQ(found.size(), 3u);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const int station = std::vector<int>{3, 12, 247}[i];
        EXPECT_EQ(found[i].station, station);
        EXPECT_EQ(found[i].address, station);
        EXPECT_EQ(found[i].rate, 19200);
        EXPECT_EQ(found[i].moduleTemperature, 300 + station);
    }
    EXPECT_EQ(result(0).state, State::Found);
    std::size_t probes = 0;
    for (const ByteFrame& frame : line.written(1)) {
        EXPECT_NE(frame[0], 0) << "station 0 asked on a bus";
        probes += frame[3] == 0x00 && frame[5] == 0x05;
    }
    EXPECT_EQ(probes, 247u);
    // 247 probes, each for its wait at 19200 bit/s and the quiet after it (the scan's allowance,
    // the silence and the margin: 50 + 2 + 50 ms), three of them cut short by an answer.
    EXPECT_LE(s.elapsedMs(), 247 * (ProbeWaitMs(19200) + LineTiming::QuietAfterFailureMs(19200, 50, 50) +
                                     ScanTiming::kPollIntervalMs));
}

TEST_F(ModuleScanTest, BusScanGoesOnToTheNextRateOnlyWhenNoModuleAnswered)
{
    line.attachModule(1, Module(4800, 2));
    line.addModule(1, Module(4800, 5));
    ScanPlan plan;
    plan.rates = {9600, 4800, 2400};
    plan.stations = {1, 2, 3, 4, 5, 6};

    const ModuleScan& s = scan(line, 1, 1, plan);
    ASSERT_EQ(s.modules().size(), 2u);
    EXPECT_EQ(s.modules()[0].station, 2);
    EXPECT_EQ(s.modules()[1].station, 5);
    EXPECT_EQ(result(0).ratesTried, (std::vector<std::int32_t>{9600, 4800}));
}

// ---- ports that cannot be used ---------------------------------------------------------------------

TEST_F(ModuleScanTest, APortThatCannotBeOpenedIsReportedWithTheLibrarysAnswer)
{
    // 1: absent; 2: held by another program; 3: a gateway that refuses; 4: a gateway that does not
    // answer; 5: silent; 6: a module whose adapter is pulled while it is scanned.
    line.addBusyPort(2);
    line.addSilentPort(3);
    line.addSilentPort(4);
    line.addSilentPort(5);
    line.attachModule(6, Module(300)).faults().silent = true;
    GatewayLine gateways(line, clock);
    gateways.gateways[3] = {9600, Sio::kConnectionRefused, PortFailure::Refused};
    gateways.gateways[4] = {9600, Sio::kConnectTimedOut, PortFailure::TimedOut};
    bool pulled = false;
    Subscription pull;

    ScanPlan plan;
    for (int port = 1; port <= 6; ++port)
        plan.targets.push_back({&gateways, port});
    ModuleScan s(plan, clock, clock);
    pull = s.Probed.subscribe([&](const ProbeStep& step) {
        if (step.port == 6 && step.rate == 19200 && !pulled) {
            line.removePort(6);
            pulled = true;
        }
    });
    bool done = false;
    Subscription end = s.Finished.subscribe([&] { done = true; });
    s.start();
    ASSERT_TRUE(clock.advanceUntil([&] { return done; }, 60000));

    const std::vector<PortScanResult> r = s.results();
    EXPECT_EQ(r[0].state, State::Unusable);
    EXPECT_EQ(r[0].open.failedAt, LineOpenResult::Step::Open);
    EXPECT_EQ(r[0].open.libraryResult, Sio::kBadPort);
    EXPECT_EQ(r[1].state, State::Unusable);
    EXPECT_EQ(r[1].open.libraryResult, Sio::kBusy);
    for (const int i : {2, 3}) {
        EXPECT_EQ(r[i].state, State::Unusable) << i;
        EXPECT_EQ(r[i].kind, PortKind::RawTcp) << i;
        EXPECT_EQ(r[i].open.failedAt, LineOpenResult::Step::Ioctl) << i;
        EXPECT_EQ(r[i].faultDetail, "as the test says") << i;
    }
    EXPECT_EQ(r[2].open.libraryResult, Sio::kConnectionRefused);
    EXPECT_EQ(r[2].fault, PortFailure::Refused);
    EXPECT_EQ(r[3].fault, PortFailure::TimedOut);
    EXPECT_EQ(r[4].state, State::Silent);
    EXPECT_TRUE(r[4].ratesTried.size() == DefaultScanRates().size());
    EXPECT_EQ(r[5].state, State::Lost);
    EXPECT_TRUE(s.modules().empty());
    EXPECT_FALSE(line.isOpen(5));
}

// ---- network ports ----------------------------------------------------------------------------------

TEST_F(ModuleScanTest, SerialPortsAreProbedAtOnceAndNetworkPortsOnceAfterThemAtOneRate)
{
    // Serial: 1 silent, 2 a module at 38400. Network: 3 a gateway whose line runs at 1200 with a
    // module, 4 a gateway with nothing behind it.
    line.addSilentPort(1);
    line.attachModule(2, Module(38400, 2));
    line.attachModule(3, Module(1200, 3));
    line.addSilentPort(4);
    GatewayLine gateways(line, clock);
    gateways.gateways[3] = {1200, Sio::kOk, PortFailure::None};
    gateways.gateways[4] = {1200, Sio::kOk, PortFailure::None};

    const ModuleScan& s = scan(gateways, 1, 4);
    const std::vector<PortScanResult> r = s.results();
    ASSERT_EQ(s.modules().size(), 2u);
    EXPECT_EQ(s.modules()[0].port, 2);
    EXPECT_EQ(s.modules()[1].port, 3);
    EXPECT_EQ(s.modules()[1].kind, PortKind::RawTcp);
    // The module's own rate is in its baud code; the port was opened at the first rate, which the
    // gateway does not use.
    EXPECT_EQ(s.modules()[1].moduleBaudCode, *RunnableModuleBaudCode(1200));
    EXPECT_EQ(r[2].ratesTried, std::vector<std::int32_t>{9600});
    EXPECT_EQ(r[3].ratesTried, std::vector<std::int32_t>{9600});
    EXPECT_EQ(r[3].state, State::Silent);

    // Both serial ports' first probes went out together, before any connection was made; the
    // connections were made only once the last serial port had finished, and each network port
    // got one probe.
    const auto& events = gateways.events;
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].second, "write 1");
    EXPECT_EQ(events[1].second, "write 2");
    EXPECT_EQ(events[0].first, events[1].first);
    const auto firstConnect = std::find_if(events.begin(), events.end(),
                                           [](const auto& e) { return e.second.rfind("connect", 0) == 0; });
    ASSERT_NE(firstConnect, events.end());
    for (auto it = firstConnect; it != events.end(); ++it)
        EXPECT_TRUE(it->second != "write 1" && it->second != "write 2") << it->second;
    EXPECT_GE(ElapsedMs(firstConnect->first, events[0].first), r[0].elapsedMs - 1);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const auto& e) { return e.second == "write 4"; }), 1);
    // The silent gateway's one wait covers a line at 300 bit/s and the round trip.
    EXPECT_GE(r[3].elapsedMs - r[0].elapsedMs, ProbeWaitMs(300, true));
}

TEST_F(ModuleScanTest, StopClosesEveryPortAndNothingFollows)
{
    for (int port = 1; port <= 4; ++port)
        line.addSilentPort(port);
    ScanPlan plan;
    for (int port = 1; port <= 4; ++port)
        plan.targets.push_back({&line, port});
    ModuleScan s(plan, clock, clock);
    int events = 0;
    Subscription a = s.PortFinished.subscribe([&](const PortScanResult&) { ++events; });
    Subscription b = s.Finished.subscribe([&] { ++events; });
    s.start();
    clock.advance(500);
    ASSERT_TRUE(line.isOpen(1));
    s.stop();
    clock.advance(5000);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(s.running());
    for (const PortScanResult& r : s.results())
        EXPECT_EQ(r.state, State::Stopped);
    for (int port = 1; port <= 4; ++port)
        EXPECT_FALSE(line.isOpen(port));
}

}  // namespace
}  // namespace vx
