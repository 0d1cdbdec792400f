// The console as a user starts it, measured in real time:
//   - the time from the program's start to the end of the main window's load, with COM1 to COM100
//     each a pseudo-terminal, so that every port the load tries opens, is set up and closed;
//   - resident memory after the load;
//   - CPU used while a port is open and idle (the 50 ms poll), over 10 s.

#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include "console/frmMain.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qtcore/QtTimer.h"
#include "port/serial/PortMap.h"
#include "port/serial/SerialPComm.h"
#include "sim/pty/PtyHost.h"

namespace {

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Seconds since the process started, from /proc.
double SecondsSinceProcessStart()
{
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const auto afterName = stat.rfind(')');
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = afterName + 2; i <= stat.size(); ++i) {
        if (i == stat.size() || stat[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += stat[i];
        }
    }
    const double startTicks = std::stod(fields[19]);  // field 22 of the stat line
    std::ifstream uptimeFile("/proc/uptime");
    double uptime = 0;
    uptimeFile >> uptime;
    return uptime - startTicks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // COM1 is the simulated module; COM2 to COM100 are pseudo-terminals nobody answers on.
    std::string error;
    auto host = vx::sim::PtyHost::start(vx::sim::ModuleConfig{}, &error);
    if (!host) {
        std::fprintf(stderr, "bench_console: no pseudo-terminal: %s\n", error.c_str());
        return 1;
    }
    std::map<int, std::string> ports{{1, host->slavePath()}};
    std::vector<int> masters;
    for (int com = 2; com <= 100; ++com) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            std::fprintf(stderr, "bench_console: posix_openpt failed at COM%d\n", com);
            return 1;
        }
        masters.push_back(master);
        ports[com] = ptsname(master);
    }

    vx::QtTimerFactory timers;
    vx::QtTickClock clock;
    vx::QtEventPump pump;
    vx::QtMessageBox messages;
    vx::QtSettingsStore settings;
    vx::PortMap map(ports);
    vx::SerialPComm comm(map);
    const double beforeLoad = SecondsSinceProcessStart();
    QElapsedTimer loadTimer;
    loadTimer.start();
    auto window = std::make_unique<vx::frmMain>(
        vx::ConsoleEnvironment{timers, clock, pump, messages, settings, comm, "vx36-console-bench"});
    const double loadSeconds = loadTimer.elapsed() / 1000.0;
    const double startToLoaded = SecondsSinceProcessStart();
    window->show();
    QApplication::processEvents();
    const long rss = ResidentKiB();

    const int opened = window->oComm().OpenComm(1, 9600);
    QApplication::processEvents();
    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer idle;
    idle.start();
    QTimer::singleShot(10000, &app, &QApplication::quit);
    QApplication::exec();
    const double cpuShare = (ProcessCpuSeconds() - cpuBefore) / (idle.elapsed() / 1000.0);

    std::printf("ports listed at load:                 %d of 100\n", window->controlAs<QComboBox>("ComboPort")->count());
    std::printf("start to main window loaded:          %.3f s (load itself %.3f s, before it %.3f s)\n",
                startToLoaded, loadSeconds, beforeLoad);
    std::printf("resident memory after load:           %.1f MiB\n", rss / 1024.0);
    std::printf("CPU while a port is open and idle:    %.3f %% of one core over %.1f s (open result %d)\n",
                cpuShare * 100.0, idle.elapsed() / 1000.0, opened);
    window.reset();
    for (int m : masters)
        close(m);
    return 0;
}
