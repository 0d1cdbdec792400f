// The monitor measured (figures to compare with the goals, not pass/fail):
//   1. poll rate at 9600 bit/s "as fast as the line allows", in real time against the simulated
//      module on a pseudo-terminal (the vx36-sim server, run in this process on its own thread),
//      through the real serial backend; goal at least 20 polls a second (line time 30.2 ms a poll);
//   2. CPU of the console's thread with the monitor window shown and all eight channels drawn, over
//      20 s; goal under 15 % of one core at 10 polls a second. The window's intervals are 0.2 s to
//      60 s or as fast as the line allows, so it is measured at both ends around 10 a second: 5 a
//      second (0.2 s) and as fast as the line allows (about 27 a second);
//   3. memory over 24 hours at 1 poll a second, in virtual time against the in-process simulated
//      line: the trend store's size against its cap, and the process's resident memory.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <sys/resource.h>

#include "MonitorRig.h"
#include "ProcessUse.h"
#include "core/SharedLine.h"
#include "monitor/MonitorSession.h"
#include "monitor/TrendStore.h"
#include "monitor/window/TrendChart.h"
#include "monitor/window/frmMonitor.h"
#include "port/cComm.h"
#include "sim/SimLine.h"
#include "sim/pty/PtyHost.h"
#include "support/VirtualScheduler.h"

namespace {

using namespace vx;

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void PollRate()
{
    sim::ModuleConfig config;
    std::unique_ptr<sim::PtyHost> host = sim::PtyHost::start(config);
    if (!host) {
        std::printf("poll rate: no pseudo-terminal\n");
        return;
    }
    vx::bench::MonitorRig rig(host->slavePath());
    if (!rig.open(9600)) {
        std::printf("poll rate: the port did not open\n");
        return;
    }
    MonitorSession session(rig.line(), rig.clock(), rig.timers(), [&] { return rig.owner(); });
    session.setIntervalMs(MonitorSession::kAsFastAsPossible);
    session.start();
    RunFor(1500);  // the settings are read first
    const std::uint64_t before = session.answered();
    const std::uint64_t missedBefore = session.polls() - session.answered();
    QElapsedTimer timer;
    timer.start();
    RunFor(10000);
    const double seconds = timer.elapsed() / 1000.0;
    const std::uint64_t answered = session.answered() - before;
    std::printf("poll rate at 9600 bit/s, as fast as the line allows: %.1f polls/s over %.1f s (%llu answered, %llu "
                "missed); goal >= 20, line time 30.2 ms a poll\n",
                answered / seconds, seconds, static_cast<unsigned long long>(answered),
                static_cast<unsigned long long>(session.polls() - session.answered() - missedBefore));
    session.stop();
}

void DrawingCpu()
{
    sim::ModuleConfig config;
    config.openCircuit[5] = true;
    std::unique_ptr<sim::PtyHost> host = sim::PtyHost::start(config);
    if (!host) {
        std::printf("drawing: no pseudo-terminal\n");
        return;
    }
    vx::bench::MonitorRig rig(host->slavePath());
    rig.open(9600);
    std::unique_ptr<frmMonitor> shown = rig.makeWindow();
    frmMonitor& window = *shown;
    window.resize(1100, 760);
    window.show();
    window.setSpanIndex(0);
    window.start();
    const auto measure = [&](int intervalMs, int spanIndex, const char* what) {
        window.setIntervalMs(intervalMs);
        window.setSpanIndex(spanIndex);
        RunFor(3000);
        const double cpuBefore = vx::bench::CpuSeconds(RUSAGE_THREAD);
        const std::uint64_t before = window.session().answered();
        QElapsedTimer timer;
        timer.start();
        RunFor(20000);
        const double seconds = timer.elapsed() / 1000.0;
        const double cpu = vx::bench::CpuSeconds(RUSAGE_THREAD) - cpuBefore;
        std::printf("drawing, all channels shown, %s: %.1f %% of one core over %.1f s (%.1f polls/s, %zu points on "
                    "the lines); goal < 15 %% at 10 polls/s\n",
                    what, 100.0 * cpu / seconds, seconds, (window.session().answered() - before) / seconds,
                    window.chart().pointsDrawn());
    };
    measure(200, 0, "0.2 s interval, last 1 min");
    measure(MonitorSession::kAsFastAsPossible, 0, "as fast as the line allows, last 1 min");
    measure(MonitorSession::kAsFastAsPossible, 2, "as fast as the line allows, last 1 h");
    window.stop();
}

void DayOfMemory()
{
    test::VirtualScheduler clock;
    sim::SimLine line(clock);
    line.attachModule(1, sim::ModuleConfig{});
    SharedLine shared(line, clock);
    std::unique_ptr<Timer> poll = clock.createTimer();
    cComm comm(shared.ownerSide(), clock);
    comm.InitObject(*poll);
    comm.OpenComm(1, 9600);
    TrendStore store;
    MonitorSession session(shared, clock, clock, [&]() -> std::optional<OwnerPort> {
        return OwnerPort{1, 9600, "COM1", ""};
    });
    Subscription onReading = session.OnReading.subscribe([&](const Reading& r) { store.add(r.timeMs, r.tenths); });
    session.setIntervalMs(1000);
    session.start();
    const long rssStart = vx::bench::ResidentKiB();
    std::printf("memory over 24 h at 1 poll/s (virtual time), cap of the trend store %.0f KiB:\n",
                TrendStore::MemoryCapBytes() / 1024.0);
    for (int hour = 1; hour <= 24; ++hour) {
        clock.advance(3600 * 1000);
        line.clearWritten();  // the simulated line's own record of every frame is not the console's
        if (hour == 1 || hour == 2 || hour % 6 == 0)
            std::printf("  after %2d h: %llu polls, store %zu points, %.0f KiB; resident %+ld KiB since the start\n",
                        hour, static_cast<unsigned long long>(session.answered()), store.pointCount(),
                        store.memoryBytes() / 1024.0, vx::bench::ResidentKiB() - rssStart);
    }
    session.stop();
    comm.CloseComm();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    DayOfMemory();
    PollRate();
    DrawingCpu();
    return 0;
}
