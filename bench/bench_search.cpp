// Length of a search in virtual time: a module at 38400 bit/s on COM16 behind fifteen silent ports,
// and no module at all; with the reply wait that covers the port object's end-of-burst report (a
// silent step ends once the whole answer would have been on the line and polled), and with the
// bare 4.5-times-the-probe wait for comparison. The counters say what each search found, and how
// its length compares with the 44.1 s that the designed waits give with nothing answering.
//
// Beside it, the fast scan (vx36 scan, 快速查找) on the same ports: every port at once, each rate
// waited for as long as it needs. Its goal is under 3 s for both cases.

#include <benchmark/benchmark.h>

#include "detect/cAutoComm.h"
#include "scan/ModuleScan.h"
#include "sim/SimLine.h"
#include "support/VirtualScheduler.h"

namespace {

using namespace vx;

struct Outcome {
    double seconds = 0;
    double foundAfter = 0;  // when the module's port ended (the fast scan goes on with the others)
    std::int32_t port = 0;
    std::int32_t rate = 0;
};

Outcome Search(bool withModule, bool bareWait)
{
    test::VirtualScheduler clock;
    sim::SimLine line(clock);
    for (int port = 1; port <= 15; ++port)
        line.addSilentPort(port);
    if (withModule) {
        sim::ModuleConfig config;
        config.moduleBaudCode = 7;  // 38400
        line.attachModule(16, config);
    } else {
        line.addSilentPort(16);
    }
    test::ScriptedPump pump;
    auto poll = clock.createTimer();
    auto settle = clock.createTimer();
    cComm comm(line, clock);
    comm.InitObject(*poll);
    auto windowStandsAside = settle->Tick.subscribe([&] { settle->setEnabled(false); });
    auto engine = cAutoComm::create(pump);
    engine->setBareReplyWait(bareWait);
    Outcome outcome;
    bool done = false;
    auto found = engine->RecvData.subscribe([&](ByteFrame&, bool&) {
        outcome.port = engine->ComPort();
        outcome.rate = engine->Baudrate();
    });
    auto end = engine->AllOK.subscribe([&] { done = true; });
    engine->InitComm(comm, *settle, *BuildFrame("00 03 00 00 00 05"));
    engine->StartAutoDetect();
    const auto start = clock.elapsed();
    clock.advanceUntil([&] { return done; }, 10u * 60u * 1000u);
    outcome.seconds = static_cast<double>(clock.elapsed() - start) / 1000.0;
    return outcome;
}

void BM_Search(benchmark::State& state)
{
    const bool withModule = state.range(0) != 0;
    const bool bare = state.range(1) != 0;
    Outcome outcome;
    for (auto _ : state)
        outcome = Search(withModule, bare);
    state.SetLabel(std::string(withModule ? "module at COM16, 38400" : "no module") +
                   (bare ? ", bare 4.5x wait" : ", wait covers the report"));
    state.counters["virtual_s"] = outcome.seconds;
    state.counters["x_44.1s"] = outcome.seconds / 44.1;
    state.counters["found_port"] = outcome.port;
    state.counters["found_rate"] = outcome.rate;
}
BENCHMARK(BM_Search)->Args({1, 0})->Args({1, 1})->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

Outcome FastScan(bool withModule)
{
    test::VirtualScheduler clock;
    sim::SimLine line(clock);
    for (int port = 1; port <= 15; ++port)
        line.addSilentPort(port);
    if (withModule) {
        sim::ModuleConfig config;
        config.moduleBaudCode = 7;  // 38400
        line.attachModule(16, config);
    } else {
        line.addSilentPort(16);
    }
    ScanPlan plan;
    for (int port = 1; port <= 16; ++port)
        plan.targets.push_back({&line, port});
    ModuleScan scan(plan, clock, clock);
    bool done = false;
    Subscription end = scan.Finished.subscribe([&] { done = true; });
    scan.start();
    clock.advanceUntil([&] { return done; }, 60u * 1000u);
    Outcome outcome;
    outcome.seconds = scan.elapsedMs() / 1000.0;
    if (!scan.modules().empty()) {
        outcome.port = scan.modules().front().port;
        outcome.rate = scan.modules().front().rate;
        outcome.foundAfter = scan.results().back().elapsedMs / 1000.0;
    }
    return outcome;
}

void BM_FastScan(benchmark::State& state)
{
    const bool withModule = state.range(0) != 0;
    Outcome outcome;
    for (auto _ : state)
        outcome = FastScan(withModule);
    state.SetLabel(withModule ? "fast scan, module at COM16, 38400" : "fast scan, no module");
    state.counters["virtual_s"] = outcome.seconds;
    state.counters["x_goal_3s"] = outcome.seconds / 3.0;
    state.counters["found_after_s"] = outcome.foundAfter;
    state.counters["found_port"] = outcome.port;
    state.counters["found_rate"] = outcome.rate;
}
BENCHMARK(BM_FastScan)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
