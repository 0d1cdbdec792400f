// Length of a search in real time, through the window as a user runs it (自动查找), on the real
// serial path: COM1 to COM15 are pseudo-terminals nobody answers on, and COM16 carries the simulated
// module at 38400 bit/s (the worst case) or is silent too (no module). Compared with the 44.1 s that
// the designed reply waits give: 16 ports × (1200 + 600 + 300 + 150 + 4 × 100 ms of waits, 8 × 10 ms
// of pauses and one 10 ms step that fails at 56000) + 300 ms before the first step.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "console/frmMain.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qtcore/QtTimer.h"
#include "port/serial/PortMap.h"
#include "port/serial/SerialPComm.h"
#include "sim/pty/PtyHost.h"

namespace {

constexpr double kDesignedSeconds = 44.1;
constexpr int kLimitMs = 120000;

struct Run {
    double seconds = 0;
    bool ended = false;
    std::string port;
    std::string rate;
};

Run Search(bool withModule)
{
    std::vector<int> masters;
    std::map<int, std::string> ports;
    for (int com = 1; com <= 16; ++com) {
        if (com == 16 && withModule)
            break;
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            std::fprintf(stderr, "bench_search_live: posix_openpt failed at COM%d\n", com);
            std::exit(1);
        }
        masters.push_back(master);
        ports[com] = ptsname(master);
    }
    std::unique_ptr<vx::sim::PtyHost> host;
    if (withModule) {
        vx::sim::ModuleConfig config;
        config.baudCode = 7;  // 38400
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

    auto* search = window->controlAs<QPushButton>("Command1");
    QElapsedTimer elapsed;
    elapsed.start();
    search->click();
    while (!search->isEnabled() && elapsed.elapsed() < kLimitMs)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Run run;
    run.seconds = elapsed.elapsed() / 1000.0;
    run.ended = search->isEnabled();
    // The lists show the find; without one they keep what they showed before.
    if (window->monitorText().find("通讯正常") != std::string::npos) {
        run.port = window->controlAs<QComboBox>("ComboPort")->currentText().toStdString();
        run.rate = window->controlAs<QComboBox>("Combt")->currentText().toStdString();
    }
    window.reset();
    for (int m : masters)
        close(m);
    return run;
}

void Report(const char* what, const Run& run)
{
    const std::string found = run.port.empty() ? std::string("nothing") : run.port + " at " + run.rate;
    std::printf("%-38s %6.2f s = %.3f x %.1f s%s; found %s\n", what, run.seconds, run.seconds / kDesignedSeconds,
                kDesignedSeconds, run.ended ? "" : " (did not end)", found.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Report("module at 38400 on COM16 (real time):", Search(true));
    Report("no module (real time):", Search(false));
    return 0;
}
