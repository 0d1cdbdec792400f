// The command line's speed in real time, against vx36-sim on a pseudo-terminal:
//   - `read temps` per request, 100 requests, at 9600, 38400 and 1200 bit/s, through the core's
//     engine over Qt SerialPort, against 1.2 × (line time of request and reply + the simulated
//     module's answer time);
//   - `vx36 watch --interval 0`: polls a second at 9600 and 38400, and the CPU it uses for 300
//     polls at 9600;
//   - a one-shot `vx36 read temps` process, start to end, against line time + 50 ms.
//
// The simulated module starts its answer 5 ms after a request's last byte has passed, but not
// before it has seen the request end, after 3.5 characters of silence (at least 5 ms on a pseudo-
// terminal); a master leaves the silence after the answer before its next request
// (port/LineTiming.h). So one request and its answer take, beyond their line time: at 9600 bit/s
// 5 + 3.6 ms (38.8 ms in all); at 1200 29.2 + 29.2 ms (300.0 ms in all).

#include <QCoreApplication>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include "cli/pty/Vx36Process.h"
#include "core/Await.h"
#include "core/ModuleClient.h"
#include "core/TransactionEngine.h"
#include "platform/qtcore/QtCorePlatform.h"
#include "platform/qtcore/QtEventLoop.h"
#include "platform/qtcore/QtTimer.h"
#include "port/LineTiming.h"
#include "port/serial/PortMap.h"
#include "port/serial/SerialPComm.h"
#include "sim/pty/SimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRequests = 100;
constexpr int kStarts = 20;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Line time of the read of eight temperatures: 8 + 21 bytes.
double LineTimeMs(std::int32_t rate) { return static_cast<double>(vx::LineTiming::LineTimeUs(29, rate)) / 1000.0; }

// Beyond the line time: the simulated module's answer time (its 5 ms delay, or the silence if
// longer) and the silence before the next request.
double AnswerTimeMs(std::int32_t rate)
{
    const double silenceMs = static_cast<double>(vx::LineTiming::FrameSilenceUs(rate)) / 1000.0;
    return std::max(5.0, silenceMs) + silenceMs;
}

// CPU seconds of the children this process has waited for.
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::unique_ptr<vx::sim::test::SimProcess> StartSim(std::int32_t rate, std::string& pty)
{
    auto sim = std::make_unique<vx::sim::test::SimProcess>(
        std::vector<std::string>{"--steady", "--baud", std::to_string(rate)}, 10000);
    pty = sim->started() ? sim->firstLine() : "";
    if (pty.empty())
        std::fprintf(stderr, "bench_cli: vx36-sim did not start: %s\n", sim->error().c_str());
    return sim;
}

bool PerRequest(std::int32_t rate)
{
    std::string pty;
    auto sim = StartSim(rate, pty);
    if (pty.empty())
        return false;
    vx::PortMap map({{1, pty}});
    vx::SerialPComm comm(map);
    vx::QtTickClock clock;
    vx::QtTimerFactory timers;
    vx::QtEventLoop loop;
    vx::TransactionEngine engine(comm, clock, timers);
    if (!engine.open(1, rate).opened()) {
        std::fprintf(stderr, "bench_cli: cannot open %s\n", pty.c_str());
        return false;
    }
    vx::ModuleClient client(engine);
    std::vector<double> times;
    int failures = 0;
    for (int i = 0; i < kRequests; ++i) {
        const auto start = Clock::now();
        const auto result = vx::Await<vx::Result<vx::ChannelValues>>(loop, [&](auto then) { client.readTemperatures(then); });
        times.push_back(Ms(Clock::now() - start));
        failures += result && result->ok() ? 0 : 1;
    }
    const double mean = std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
    const double reference = 1.2 * (LineTimeMs(rate) + AnswerTimeMs(rate));
    std::printf("read temps at %6d bit/s: mean %6.1f ms, median %6.1f, max %6.1f a request (%d failed); "
                "reference 1.2 × (%.1f + %.1f) = %.1f ms: %s\n",
                rate, mean, Median(times), *std::max_element(times.begin(), times.end()), failures, LineTimeMs(rate),
                AnswerTimeMs(rate), reference, mean <= reference && failures == 0 ? "within" : "OVER");
    return failures == 0;
}

bool Watch(std::int32_t rate)
{
    std::string pty;
    auto sim = StartSim(rate, pty);
    if (pty.empty())
        return false;
    vx::test::Vx36Process watch({"watch", "--interval", "0", "--count", "200", "--port", pty, "--baud", std::to_string(rate)});
    const int status = watch.finish(60000);
    std::smatch match;
    const std::string err = watch.err();
    if (status != 0 || !std::regex_search(err, match, std::regex("\\(([0-9.]+) a second\\)"))) {
        std::fprintf(stderr, "bench_cli: watch at %d ended with %d: %s\n", rate, status, err.c_str());
        return false;
    }
    const double cycle = LineTimeMs(rate) + AnswerTimeMs(rate);
    std::printf("watch --interval 0 at %6d bit/s: %s polls a second; one poll's line and answer time %.1f ms "
                "would allow %.1f\n",
                rate, match[1].str().c_str(), cycle, 1000.0 / cycle);
    return true;
}

// CPU of `vx36 watch --interval 0` for 300 polls at 9600 bit/s: what waiting for the module costs.
bool WatchCpu()
{
    std::string pty;
    auto sim = StartSim(9600, pty);
    if (pty.empty())
        return false;
    const double before = ChildrenCpuSeconds();
    vx::test::Vx36Process watch({"watch", "--interval", "0", "--count", "300", "--port", pty, "--baud", "9600"});
    const int status = watch.finish(60000);
    const double cpu = ChildrenCpuSeconds() - before;
    if (status != 0) {
        std::fprintf(stderr, "bench_cli: watch ended with %d: %s\n", status, watch.err().c_str());
        return false;
    }
    std::printf("watch --interval 0 --count 300 at 9600 bit/s: %.2f s of CPU, %.2f ms a poll\n", cpu, cpu * 1000 / 300);
    return true;
}

bool StartUp()
{
    std::string pty;
    auto sim = StartSim(9600, pty);
    if (pty.empty())
        return false;
    std::vector<double> times;
    for (int i = 0; i < kStarts; ++i) {
        const auto start = Clock::now();
        vx::test::Vx36Process read({"read", "temps", "--port", pty, "--baud", "9600"});
        const int status = read.finish(10000);
        times.push_back(Ms(Clock::now() - start));
        if (status != 0) {
            std::fprintf(stderr, "bench_cli: vx36 read temps ended with %d: %s\n", status, read.err().c_str());
            return false;
        }
    }
    const double reference = LineTimeMs(9600) + 50.0;
    const double median = Median(times);
    std::printf("one-shot vx36 read temps at 9600 bit/s, start to end: median %.1f ms, min %.1f, max %.1f over %d "
                "runs; reference line time + 50 = %.1f ms: %s\n",
                median, *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                kStarts, reference, median <= reference ? "within" : "OVER");
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;
    for (const std::int32_t rate : {9600, 38400, 1200})
        ok = PerRequest(rate) && ok;
    for (const std::int32_t rate : {9600, 38400})
        ok = Watch(rate) && ok;
    ok = WatchCpu() && ok;
    ok = StartUp() && ok;
    return ok ? 0 : 1;
}
