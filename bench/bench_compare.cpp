// The console beside what limits it and beside a generic master, in one run and one table:
//
//   - the physical limit of a poll of the eight temperatures at 9600 bit/s: the line time of the
//     request (8 bytes) and of the reply (21 bytes), the end-of-frame silences, and the simulated
//     module's answer time, all from the one line-timing model;
//   - pymodbus (Debian's python3-pymodbus, bench/pymodbus_poll.py) polling the same registers as
//     fast as it can, and `vx36 watch --interval 0` beside it: polls a second and CPU per poll,
//     against the same vx36-sim on a pseudo-terminal; and `vx36 read temps`, one request through
//     the core's engine and a whole one-shot process;
//   - the monitor window at full speed with all eight channels drawn: CPU of its process (every
//     thread) over the X server (Xvfb), as a user has it on a desktop;
//   - the console's start-up as a user sees it: the real vx36-console under the same X server,
//     splash included, from the moment it is spawned to the main window mapped by the server and
//     then drawn (its pixels as they finally stay);
//   - the fast scan of 16 silent ports: in virtual time, and `vx36 scan` in real time on 16
//     pseudo-terminals nobody answers on;
//   - the trend alone: the CPU of one refresh of a full 1-minute span, drawn and painted.
//
// Every real-time figure is the median of several runs (--repeat N, 3 unless given; the start-up 5
// or more): other work on the machine slows single runs. The load average is printed beside the
// table. --only PART runs one part (polling, read, scan, start-up, chart, monitor); `--only chart`
// under valgrind --tool=callgrind shows where a refresh's time goes. It talks only to its own X
// server's local socket and to pseudo-terminals.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "MonitorRig.h"
#include "ProcessUse.h"
#include "WindowWatch.h"
#include "XServer.h"
#include "cli/pty/Vx36Process.h"
#include "console/Texts.h"
#include "core/Await.h"
#include "core/ModuleClient.h"
#include "core/TransactionEngine.h"
#include "monitor/MonitorSession.h"
#include "monitor/window/TrendChart.h"
#include "platform/qtcore/QtEventLoop.h"
#include "port/LineTiming.h"
#include "scan/ModuleScan.h"
#include "shell/SplashLayout.h"
#include "shell/frmSplash.h"
#include "sim/LineTiming.h"
#include "sim/SimLine.h"
#include "sim/pty/SimProcess.h"
#include "support/ChildProcess.h"
#include "support/VirtualScheduler.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kRate = 9600;
// A read of the eight temperatures: request 8 bytes, reply 3 + 16 + 2.
constexpr std::size_t kRequestBytes = 8;
constexpr std::size_t kReplyBytes = 21;
// vx36-sim's answer delay after a request's last byte, given to it explicitly.
constexpr int kSimDelayMs = 5;
constexpr int kPolls = 300;
constexpr int kRequests = 100;
constexpr int kOneShots = 10;
constexpr int kScanPorts = 16;
// The monitor: the 1-minute trend is full (as many points as the plot is wide) well within this.
constexpr int kMonitorWarmUpMs = 40000;
constexpr int kMonitorWindowMs = 15000;
// After the main window is mapped, its pixels are sampled this long: the splash closes half a
// second after it, and what stays then is the drawn window.
constexpr int kDrawnWatchMs = 2000;

// Today's figures, before the engine woke on the port's readiness.
constexpr double kBeforeWatchCpu300 = 0.65;
constexpr double kBeforePymodbusCpu300 = 0.27;
constexpr double kBeforeReadTempsMs = 35.8;
constexpr double kBeforePollsPerSecond = 27.5;
constexpr double kBeforeMonitorPercent = 10.4;
constexpr double kBeforeStartUpSeconds = 1.68;
constexpr double kMonitorGoalPercent = 5.0;
constexpr double kScanGoalSeconds = 3.0;

#ifndef VX36_BUILD_TYPE
#define VX36_BUILD_TYPE "unknown"
#endif

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    file >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "bench_compare: %s\n", why.c_str());
    std::exit(1);
}

void Progress(const std::string& what)
{
    std::fprintf(stderr, "bench_compare: %s (load %s)\n", what.c_str(), LoadAverage().c_str());
}

struct Row {
    std::string what;
    std::string measured;
    std::string reference;
};

class Table {
public:
    void section(const std::string& title) { m_rows.push_back({title, "", ""}); }
    void add(std::string what, std::string measured, std::string reference)
    {
        m_rows.push_back({"  " + std::move(what), std::move(measured), std::move(reference)});
    }
    void print(const std::string& heading) const
    {
        std::printf("%s\n", heading.c_str());
        std::printf("%-58s %-24s %s\n", "measure", "this run", "reference");
        std::printf("%s\n", std::string(130, '-').c_str());
        for (const Row& row : m_rows) {
            if (row.measured.empty() && row.reference.empty())
                std::printf("%s\n", row.what.c_str());
            else
                std::printf("%-58s %-24s %s\n", row.what.c_str(), row.measured.c_str(), row.reference.c_str());
        }
    }

private:
    std::vector<Row> m_rows;
};

// vx36-sim on a pseudo-terminal at 9600 bit/s, answering kSimDelayMs after each request.
struct Sim {
    explicit Sim(bool steady)
    {
        std::vector<std::string> args{"--baud", std::to_string(kRate), "--delay", std::to_string(kSimDelayMs)};
        if (steady)
            args.push_back("--steady");
        process = std::make_unique<vx::sim::test::SimProcess>(args, 10000);
        pty = process->started() ? process->firstLine() : "";
        if (pty.empty())
            Fail("vx36-sim did not start: " + process->error());
    }
    std::unique_ptr<vx::sim::test::SimProcess> process;
    std::string pty;
};

// Pseudo-terminals nobody answers on, held open here.
struct SilentPorts {
    explicit SilentPorts(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int master = posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
                Fail("posix_openpt failed");
            masters.push_back(master);
            paths.push_back(ptsname(master));
        }
    }
    ~SilentPorts()
    {
        for (int m : masters)
            close(m);
    }
    std::vector<int> masters;
    std::vector<std::string> paths;
};

// ---- the physical limit ----

struct Limit {
    double requestMs;  // the request's line time
    double answerMs;   // from the request's end to the reply's first byte
    double replyMs;    // the reply's line time
    double silenceMs;  // the silence a master leaves after the reply before its next request
    double requestToReplyMs() const { return requestMs + answerMs + replyMs; }
    double pollMs() const { return requestToReplyMs() + silenceMs; }
};

Limit PhysicalLimit()
{
    const auto ms = [](std::uint64_t us) { return static_cast<double>(us) / 1000.0; };
    // The simulated module starts its answer kSimDelayMs after the request's last byte, but never
    // before it has seen the request end after the end-of-frame silence.
    const auto answer = std::max<std::uint64_t>(kSimDelayMs * 1000u, vx::sim::Silence(kRate).count());
    return Limit{ms(vx::LineTiming::LineTimeUs(kRequestBytes, kRate)), ms(answer),
                 ms(vx::LineTiming::LineTimeUs(kReplyBytes, kRate)), ms(vx::LineTiming::FrameSilenceUs(kRate))};
}

// ---- polling: pymodbus beside vx36 watch ----

struct PollRun {
    double seconds = 0;
    double cpu = 0;
    int polls = 0;
};

PollRun RunPymodbus(const std::string& pty, int polls)
{
    const double before = vx::bench::CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    vx::test::ChildProcess master("/usr/bin/python3", {VX36_BENCH_DIR "/pymodbus_poll.py", "--port", pty, "--baud",
                                                       std::to_string(kRate), "--count", std::to_string(polls)});
    if (!master.started())
        Fail("cannot start /usr/bin/python3 (Debian's python3-pymodbus): " + master.error());
    const int status = master.finish(120000);
    PollRun run{Ms(Clock::now() - start) / 1000.0, vx::bench::CpuSeconds(RUSAGE_CHILDREN) - before, polls};
    std::smatch match;
    if (status != 0 || !std::regex_search(master.out(), match, std::regex("seconds=([0-9.]+)")))
        Fail("pymodbus_poll.py ended with " + std::to_string(status) + ": " + master.out() + master.err());
    run.seconds = std::stod(match[1].str());  // the polling loop alone, as watch reports its own
    return run;
}

PollRun RunWatch(const std::string& pty, int polls)
{
    const double before = vx::bench::CpuSeconds(RUSAGE_CHILDREN);
    vx::test::Vx36Process watch(
        {"watch", "--interval", "0", "--count", std::to_string(polls), "--port", pty, "--baud", std::to_string(kRate)});
    const int status = watch.finish(120000);
    PollRun run{0, vx::bench::CpuSeconds(RUSAGE_CHILDREN) - before, polls};
    std::smatch match;
    const std::string err = watch.err();
    if (status != 0 || !std::regex_search(err, match, std::regex("in ([0-9.]+) s \\(")))
        Fail("vx36 watch ended with " + std::to_string(status) + ": " + err);
    run.seconds = std::stod(match[1].str());
    return run;
}

struct PollFigures {
    std::vector<double> pollsPerSecond;
    std::vector<double> cpuFull;  // CPU of a whole run of kPolls
    std::vector<double> cpuOne;   // CPU of a whole run of one poll: start-up, opening, one poll
    double perPollMs() const { return (Median(cpuFull) - Median(cpuOne)) * 1000.0 / (kPolls - 1); }
};

void Polling(Table& table, int repeat)
{
    const Limit limit = PhysicalLimit();
    Sim sim(true);
    PollFigures pymodbus;
    PollFigures watch;
    // Interleaved, so that a busy spell on the machine falls on both alike.
    for (int i = 0; i < repeat; ++i) {
        Progress("polling, run " + std::to_string(i + 1) + " of " + std::to_string(repeat));
        for (auto [figures, run] : {std::pair{&pymodbus, &RunPymodbus}, std::pair{&watch, &RunWatch}}) {
            const PollRun full = run(sim.pty, kPolls);
            figures->pollsPerSecond.push_back(full.polls / full.seconds);
            figures->cpuFull.push_back(full.cpu);
            figures->cpuOne.push_back(run(sim.pty, 1).cpu);
        }
    }
    const std::string limitText = Format("limit %.1f a second", 1000.0 / limit.pollMs());
    table.section("polling the eight temperatures at 9600 bit/s, vx36-sim --delay 5 on a pseudo-terminal");
    table.add("physical limit of one poll",
              Format("%.1f ms", limit.pollMs()) + Format(" = %.1f polls/s", 1000.0 / limit.pollMs()),
              Format("request %.1f", limit.requestMs) + Format(" + answer %.1f", limit.answerMs) +
                  Format(" + reply %.1f", limit.replyMs) + Format(" + silence %.1f ms", limit.silenceMs));
    table.add("pymodbus (generic master): polls a second", Format("%.1f", Median(pymodbus.pollsPerSecond)), limitText);
    table.add("vx36 watch --interval 0: polls a second", Format("%.1f", Median(watch.pollsPerSecond)),
              Format("%.1f before the engine change; ", kBeforePollsPerSecond) + limitText);
    table.add("pymodbus: CPU of the process, 300 polls", Format("%.2f s", Median(pymodbus.cpuFull)),
              Format("%.2f s before", kBeforePymodbusCpu300));
    table.add("vx36 watch: CPU of the process, 300 polls", Format("%.2f s", Median(watch.cpuFull)),
              Format("%.2f s before", kBeforeWatchCpu300));
    table.add("pymodbus: CPU of start-up and one poll", Format("%.3f s", Median(pymodbus.cpuOne)), "");
    table.add("vx36 watch: CPU of start-up and one poll", Format("%.3f s", Median(watch.cpuOne)), "");
    table.add("pymodbus: CPU a poll, start-up left out", Format("%.2f ms", pymodbus.perPollMs()),
              "(300-poll run - 1-poll run) / 299");
    const bool met = watch.perPollMs() <= pymodbus.perPollMs();
    table.add("vx36 watch: CPU a poll, start-up left out", Format("%.2f ms", watch.perPollMs()),
              std::string("goal: no more than pymodbus: ") + (met ? "met" : "NOT MET"));
}

// ---- vx36 read temps ----

void ReadTemps(Table& table, int repeat)
{
    const Limit limit = PhysicalLimit();
    Sim sim(true);
    std::vector<double> perRequest;
    {
        vx::PortMap map({{1, sim.pty}});
        vx::SerialPComm comm(map);
        vx::QtTickClock clock;
        vx::QtTimerFactory timers;
        vx::QtEventLoop loop;
        vx::TransactionEngine engine(comm, clock, timers);
        if (!engine.open(1, kRate).opened())
            Fail("cannot open " + sim.pty);
        vx::ModuleClient client(engine);
        for (int i = 0; i < kRequests * repeat; ++i) {
            const auto start = Clock::now();
            const auto result =
                vx::Await<vx::Result<vx::ChannelValues>>(loop, [&](auto then) { client.readTemperatures(then); });
            if (!result || !result->ok())
                Fail("read temps through the engine failed");
            perRequest.push_back(Ms(Clock::now() - start));
        }
    }
    std::vector<double> oneShot;
    for (int i = 0; i < kOneShots; ++i) {
        const auto start = Clock::now();
        vx::test::Vx36Process read({"read", "temps", "--port", sim.pty, "--baud", std::to_string(kRate)});
        const int status = read.finish(10000);
        if (status != 0)
            Fail("vx36 read temps ended with " + std::to_string(status) + ": " + read.err());
        oneShot.push_back(Ms(Clock::now() - start));
    }
    table.section("vx36 read temps at 9600 bit/s, same simulated module");
    table.add("one request through the core's engine, back to back", Format("%.1f ms", Median(perRequest)),
              Format("%.1f ms before; ", kBeforeReadTempsMs) +
                  Format("limit %.1f + ", limit.requestToReplyMs()) + Format("%.1f silence", limit.silenceMs));
    table.add("a one-shot vx36 read temps process, start to end", Format("%.1f ms", Median(oneShot)),
              Format("limit %.1f ms on the line", limit.requestToReplyMs()));
}

// ---- the monitor ----

void Monitor(Table& table, int repeat, pid_t xServer)
{
    Sim sim(false);  // drifting readings: the lines move as on a real module
    vx::bench::MonitorRig rig(sim.pty);
    if (!rig.open(kRate))
        Fail("the monitor's port did not open on " + sim.pty);
    std::unique_ptr<vx::frmMonitor> window = rig.makeWindow();
    window->resize(1100, 760);
    window->show();
    window->setSpanIndex(0);
    window->setIntervalMs(vx::MonitorSession::kAsFastAsPossible);
    window->start();
    Progress("monitor: filling the 1-minute trend");
    RunFor(kMonitorWarmUpMs);
    std::vector<double> shares, serverShares, rates;
    for (int i = 0; i < repeat; ++i) {
        Progress("monitor, window " + std::to_string(i + 1) + " of " + std::to_string(repeat));
        const double cpu = vx::bench::CpuSeconds();
        const double serverCpu = vx::bench::ProcessCpuSeconds(xServer);
        const std::uint64_t answered = window->session().answered();
        QElapsedTimer elapsed;
        elapsed.start();
        RunFor(kMonitorWindowMs);
        const double seconds = elapsed.elapsed() / 1000.0;
        shares.push_back(100.0 * (vx::bench::CpuSeconds() - cpu) / seconds);
        serverShares.push_back(100.0 * (vx::bench::ProcessCpuSeconds(xServer) - serverCpu) / seconds);
        rates.push_back(static_cast<double>(window->session().answered() - answered) / seconds);
    }
    const std::size_t points = window->chart().pointsDrawn();
    window->stop();
    const double share = Median(shares);
    table.section("the monitor at full speed, all eight channels drawn, last 1 min (under Xvfb)");
    table.add("polls a second", Format("%.1f", Median(rates)), std::to_string(points) + " points on the lines");
    table.add("CPU of the monitor's process, every thread", Format("%.1f %% of one core", share),
              Format("goal < %.0f %%: ", kMonitorGoalPercent) + (share < kMonitorGoalPercent ? "met" : "NOT MET") +
                  Format("; %.1f %% before", kBeforeMonitorPercent));
    table.add("CPU of the X server meanwhile", Format("%.1f %% of one core", Median(serverShares)), "");
}

// One refresh of the trend with the 1-minute span full (a minute at 24 polls a second, the eight
// lines drifting), drawn and painted at once; it says how the monitor's share of a core splits
// between the trend and the rest, and it runs under callgrind (--only chart) to find where the
// time goes.
void ChartRefresh(Table& table, int repeat)
{
    constexpr int kRefreshes = 40;
    constexpr std::int64_t kSpanMs = 60 * 1000;
    constexpr std::int64_t kPollMs = 1000 / 24;
    // As a module's converter gives them: a new sample every 250 ms, a tenth of noise either way
    // and a slow drift, so that successive polls often read the same.
    vx::TrendStore store;
    std::int64_t now = 0;
    for (; now <= kSpanMs; now += kPollMs) {
        const std::int64_t sample = now / 250;
        vx::ChannelValues tenths{};
        for (int ch = 0; ch < vx::kChannels; ++ch) {
            const auto noise = static_cast<int>((sample * 2654435761u + static_cast<std::uint64_t>(ch) * 40503u) >> 7 & 0xffff) % 3 - 1;
            tenths[static_cast<std::size_t>(ch)] = 230 + 5 * ch + static_cast<int>(now / 20000) + noise;
        }
        store.add(now, tenths);
    }
    vx::TrendChart chart;
    chart.resize(1000, 500);
    chart.show();
    RunFor(200);
    std::vector<double> perRefresh;
    for (int i = 0; i < repeat; ++i) {
        const double cpu = vx::bench::CpuSeconds(RUSAGE_THREAD);
        for (int r = 0; r < kRefreshes; ++r) {
            chart.draw(store, now - kSpanMs, now, 0);
            // The scene says what changed through a queued call; the view's repaint is posted then.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        perRefresh.push_back((vx::bench::CpuSeconds(RUSAGE_THREAD) - cpu) * 1000.0 / kRefreshes);
    }
    table.section("the trend alone: one refresh of the 1-minute span at 24 polls a second (1000 x 500 px)");
    table.add("CPU of one draw and paint", Format("%.2f ms", Median(perRefresh)),
              std::to_string(chart.pointsDrawn()) + " points; 4 refreshes a second");
}

// ---- the start-up ----

struct StartUp {
    double splashMapped = 0;
    double mainMapped = 0;
    double mainDrawn = 0;
};

// The first sample from which on every sample matches the last one (99 % of its pixels alike):
// when the window has been drawn as it stays.
std::optional<Clock::time_point> DrawnAt(const std::vector<std::pair<Clock::time_point, std::vector<std::uint32_t>>>& samples)
{
    if (samples.empty() || samples.back().second.empty())
        return std::nullopt;
    const std::vector<std::uint32_t>& last = samples.back().second;
    const auto alike = [&](const std::vector<std::uint32_t>& s) {
        if (s.size() != last.size())
            return false;
        std::size_t same = 0;
        for (std::size_t i = 0; i < s.size(); ++i)
            same += s[i] == last[i] ? 1 : 0;
        return same * 100 >= s.size() * 99;
    };
    std::optional<Clock::time_point> since;
    for (const auto& [when, pixels] : samples) {
        if (!alike(pixels))
            since.reset();
        else if (!since)
            since = when;
    }
    return since;
}

StartUp StartOnce(const std::string& display)
{
    vx::bench::WindowWatch watch(display);
    if (!watch.connected())
        Fail("cannot reach the X server at " + display);
    const auto start = Clock::now();
    vx::test::ChildProcess console(VX36_CONSOLE_PATH, {});
    if (!console.started())
        Fail("cannot start vx36-console: " + console.error());
    const auto deadline = start + std::chrono::seconds(30);
    const auto splash = watch.waitForMapped(vx::SplashLayout::kCaption, deadline);
    const auto main = watch.waitForMapped(vx::text::kMainCaption, deadline);
    if (!splash || !main)
        Fail(std::string("vx36-console showed no ") + (splash ? "main window" : "splash") + " within 30 s: " + console.err());
    std::vector<std::pair<Clock::time_point, std::vector<std::uint32_t>>> samples;
    while (Clock::now() < main->when + std::chrono::milliseconds(kDrawnWatchMs)) {
        samples.emplace_back(Clock::now(), watch.sample(main->window));
        ::usleep(5000);
    }
    const auto drawn = DrawnAt(samples);
    console.signal(SIGTERM);
    console.finish(10000);
    if (!drawn)
        Fail("the main window's pixels could not be read");
    return StartUp{Ms(splash->when - start) / 1000.0, Ms(main->when - start) / 1000.0, Ms(*drawn - start) / 1000.0};
}

void StartUpTimes(Table& table, int repeat, const std::string& display)
{
    std::vector<double> splash, mapped, drawn, between;
    const int runs = std::max(repeat, 5);
    for (int i = 0; i < runs; ++i) {
        Progress("start-up, run " + std::to_string(i + 1) + " of " + std::to_string(runs));
        const StartUp s = StartOnce(display);
        splash.push_back(s.splashMapped);
        mapped.push_back(s.mainMapped);
        drawn.push_back(s.mainDrawn);
        between.push_back(s.mainMapped - s.splashMapped);
    }
    table.section("vx36-console's start-up under Xvfb, from spawn (median of " + std::to_string(runs) + ")");
    table.add("splash mapped", Format("%.3f s", Median(splash)), "");
    table.add("main window mapped", Format("%.3f s", Median(mapped)), "");
    table.add("  of which from the splash to the main window", Format("%.3f s", Median(between)),
              Format("the splash's 15 ticks of 100 ms (%.1f s) and the window's load", vx::frmSplash::kShowMainAtTick * vx::frmSplash::kTickMs / 1000.0));
    table.add("main window drawn", Format("%.3f s", Median(drawn)), Format("%.2f s before", kBeforeStartUpSeconds));
}

// ---- the fast scan of 16 silent ports ----

double VirtualScanSeconds()
{
    vx::test::VirtualScheduler clock;
    vx::sim::SimLine line(clock);
    vx::ScanPlan plan;
    for (int port = 1; port <= kScanPorts; ++port) {
        line.addSilentPort(port);
        plan.targets.push_back({&line, port});
    }
    vx::ModuleScan scan(plan, clock, clock);
    bool done = false;
    vx::Subscription end = scan.Finished.subscribe([&] { done = true; });
    scan.start();
    clock.advanceUntil([&] { return done; }, 60u * 1000u);
    if (!done || !scan.modules().empty())
        Fail("the virtual scan did not end with nothing found");
    return scan.elapsedMs() / 1000.0;
}

void Scan(Table& table, int repeat)
{
    std::vector<double> real;
    for (int i = 0; i < repeat; ++i) {
        SilentPorts silent(kScanPorts);
        std::string list;
        for (const std::string& path : silent.paths)
            list += (list.empty() ? "" : ",") + path;
        const auto start = Clock::now();
        vx::test::Vx36Process scan({"scan", "--ports", list});
        const int status = scan.finish(60000);
        if (status < 0)
            Fail("vx36 scan did not end within 60 s");
        real.push_back(Ms(Clock::now() - start) / 1000.0);
    }
    const double virtualSeconds = VirtualScanSeconds();
    const std::string goal = Format("goal < %.0f s", kScanGoalSeconds);
    table.section("the fast scan of 16 silent ports");
    table.add("in virtual time (the scan itself)", Format("%.2f s", virtualSeconds), goal);
    table.add("vx36 scan on 16 pseudo-terminals, start to end", Format("%.2f s", Median(real)), goal);
}

}  // namespace

int main(int argc, char** argv)
{
    int repeat = 3;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_compare [--repeat N] [--only polling|read|scan|start-up|chart|monitor]\n");
            return 2;
        }
    }
    const auto wanted = [&](const char* part) { return only.empty() || only == part; };
    const std::string loadBefore = LoadAverage();

    // The console and the monitor draw on an X server of their own, with settings of their own:
    // the user's [Ports] and window settings play no part.
    vx::bench::XServer xServer;
    if (xServer.display().empty())
        Fail("no X server: " + xServer.error());
    char configDir[] = "/tmp/vx36-bench-XXXXXX";
    if (!mkdtemp(configDir))
        Fail("cannot make a settings folder");
    setenv("DISPLAY", xServer.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("XDG_CONFIG_HOME", configDir, 1);
    setenv("XDG_RUNTIME_DIR", configDir, 1);
    QApplication app(argc, argv);

    Table table;
    if (wanted("polling"))
        Polling(table, repeat);
    if (wanted("read")) {
        Progress("read temps");
        ReadTemps(table, repeat);
    }
    if (wanted("scan")) {
        Progress("scan");
        Scan(table, repeat);
    }
    if (wanted("start-up"))
        StartUpTimes(table, repeat, xServer.display());
    if (wanted("chart"))
        ChartRefresh(table, repeat);
    if (wanted("monitor"))
        Monitor(table, repeat, xServer.pid());

    table.print(std::string("VX36-M console against the line's limit and a generic master: build ") + VX36_BUILD_TYPE +
                ", medians of " + std::to_string(repeat) + " runs, load average " + loadBefore + " before, " +
                LoadAverage() + " after, " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores");
    std::filesystem::remove_all(configDir);
    return 0;
}
