// Length of a search in real time, through the window as a user runs it (自动查找), on the real
// serial path: COM1 to COM15 are pseudo-terminals nobody answers on, and COM16 carries the simulated
// module at 38400 bit/s (the worst case) or is silent too (no module). Compared with the 44.1 s that
// the designed reply waits give: 16 ports × (1200 + 600 + 300 + 150 + 4 × 100 ms of waits, 8 × 10 ms
// of pauses and one 10 ms step that fails at 56000) + 300 ms before the first step.
//
// Beside it, the same two cases for the fast scan: the window's 快速查找 on the same ports, and
// `vx36 scan` as a process with vx36-sim (a process of its own) on COM16; their goal is 3 s.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "cli/pty/Vx36Process.h"
#include "console/window/frmMain.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qtcore/QtTimer.h"
#include "port/serial/PortMap.h"
#include "port/serial/SerialPComm.h"
#include "sim/pty/PtyHost.h"
#include "sim/pty/SimProcess.h"

namespace {

constexpr double kDesignedSeconds = 44.1;
constexpr double kScanGoalSeconds = 3.0;
constexpr int kLimitMs = 120000;

enum class Button { AutoSearch, FastScan };

// Fifteen pseudo-terminals nobody answers on (and a sixteenth without a module), held open here.
struct SilentPorts {
    explicit SilentPorts(int count)
    {
        for (int com = 1; com <= count; ++com) {
            const int master = posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
                std::fprintf(stderr, "bench_search_live: posix_openpt failed at COM%d\n", com);
                std::exit(1);
            }
            masters.push_back(master);
            paths[com] = ptsname(master);
        }
    }
    ~SilentPorts()
    {
        for (int m : masters)
            close(m);
    }
    std::vector<int> masters;
    std::map<int, std::string> paths;
};

struct Run {
    double seconds = 0;
    bool ended = false;
    std::string port;
    std::string rate;
};

Run Search(bool withModule, Button button)
{
    SilentPorts silent(withModule ? 15 : 16);
    std::map<int, std::string> ports = silent.paths;
    std::unique_ptr<vx::sim::PtyHost> host;
    if (withModule) {
        vx::sim::ModuleConfig config;
        config.moduleBaudCode = 7;  // 38400
        std::string error;
        host = vx::sim::PtyHost::start(config, &error);
        if (!host) {
            std::fprintf(stderr, "bench_search_live: no pseudo-terminal: %s\n", error.c_str());
            std::exit(1);
        }
        ports[16] = host->slavePath();
    }

    vx::QtTimerFactory timers;
    vx::QtTickClock clock;
    vx::QtEventPump pump;
    vx::QtMessageBox messages;
    vx::QtSettingsStore settings;
    vx::PortMap map(ports);
    vx::SerialPComm comm(map);
    auto window = std::make_unique<vx::frmMain>(
        vx::ConsoleEnvironment{timers, clock, pump, messages, settings, comm, "vx36-console-bench"});
    window->show();
    QApplication::processEvents();

    auto* search = window->controlAs<QPushButton>(button == Button::AutoSearch ? "Command1" : "cmdFastScan");
    const auto running = [&] { return button == Button::AutoSearch ? !search->isEnabled() : window->fastScanning(); };
    QElapsedTimer elapsed;
    elapsed.start();
    search->click();
    while (running() && elapsed.elapsed() < kLimitMs)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Run run;
    run.seconds = elapsed.elapsed() / 1000.0;
    run.ended = !running();
    // The lists show the find; without one they keep what they showed before.
    const std::string log = window->monitorText();
    if (log.find("通讯正常") != std::string::npos || log.find("快速查找完成: 找到 ") != std::string::npos) {
        run.port = window->controlAs<QComboBox>("ComboPort")->currentText().toStdString();
        run.rate = window->controlAs<QComboBox>("Combt")->currentText().toStdString();
    }
    window.reset();
    return run;
}

// vx36 scan as a user runs it, from the process's start to its end; vx36-sim serves COM16.
Run CommandScan(bool withModule)
{
    SilentPorts silent(withModule ? 15 : 16);
    std::map<int, std::string> ports = silent.paths;
    std::unique_ptr<vx::sim::test::SimProcess> sim;
    if (withModule) {
        sim = std::make_unique<vx::sim::test::SimProcess>(std::vector<std::string>{"--baud", "38400"}, 10000);
        ports[16] = sim->started() ? sim->firstLine() : "";
        if (ports[16].empty()) {
            std::fprintf(stderr, "bench_search_live: vx36-sim did not start: %s\n", sim->error().c_str());
            std::exit(1);
        }
    }
    std::string list;
    for (const auto& [com, path] : ports)
        list += (list.empty() ? "" : ",") + path;
    QElapsedTimer elapsed;
    elapsed.start();
    vx::test::Vx36Process scan({"scan", "--ports", list});
    const int status = scan.finish(kLimitMs);
    Run run;
    run.seconds = elapsed.elapsed() / 1000.0;
    run.ended = status == 0 || status == 4;
    // "port  device  rate ..." then the module's row: its device and its rate.
    const std::string& out = scan.out();
    const auto row = out.find('\n');
    if (status == 0 && row != std::string::npos) {
        std::istringstream line(out.substr(row + 1));
        std::string device;
        line >> run.port >> device >> run.rate;
        if (run.port == ports[16])
            run.port = "COM16 (" + run.port + ")";
    }
    return run;
}

void Report(const char* what, const Run& run, double reference, const char* referenceName)
{
    const std::string found = run.port.empty() ? std::string("nothing") : run.port + " at " + run.rate;
    std::printf("%-52s %6.2f s = %.3f x %s%s; found %s\n", what, run.seconds, run.seconds / reference, referenceName,
                run.ended ? "" : " (did not end)", found.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Report("自动查找, module at 38400 on COM16 (real time):", Search(true, Button::AutoSearch), kDesignedSeconds, "44.1 s");
    Report("自动查找, no module (real time):", Search(false, Button::AutoSearch), kDesignedSeconds, "44.1 s");
    Report("快速查找, module at 38400 on COM16 (real time):", Search(true, Button::FastScan), kScanGoalSeconds, "3 s goal");
    Report("快速查找, no module (real time):", Search(false, Button::FastScan), kScanGoalSeconds, "3 s goal");
    Report("vx36 scan, module at 38400 on COM16 (real time):", CommandScan(true), kScanGoalSeconds, "3 s goal");
    Report("vx36 scan, no module (real time):", CommandScan(false), kScanGoalSeconds, "3 s goal");
    return 0;
}
