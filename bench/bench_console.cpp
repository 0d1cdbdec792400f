// The console as a user starts it, measured in real time:
//   - the time from the program's start to the end of the main window's load, with COM1 to COM100
//     each a pseudo-terminal, so that every port the load tries opens, is set up and closed;
//   - resident memory after the load;
//   - CPU used while a port is open and idle (the 50 ms poll), after 打开 was clicked as a user
//     would, over two windows of 30 s each.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QComboBox>
#include <QPushButton>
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

#include "ProcessUse.h"
#include "console/window/frmMain.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qtcore/QtTimer.h"
#include "port/serial/PortMap.h"
#include "port/serial/SerialPComm.h"
#include "sim/pty/PtyHost.h"

namespace {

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
    const long rss = vx::bench::ResidentKiB();

    // Open COM1 at 9600 bit/s as a user does: the port list, the rate list, then 打开. Where the
    // focus goes then matters: a text box with the focus blinks its caret twice a second.
    auto* portList = window->controlAs<QComboBox>("ComboPort");
    auto* rates = window->controlAs<QComboBox>("Combt");
    portList->setCurrentIndex(portList->findText(QStringLiteral("COM1")));
    rates->setCurrentIndex(rates->findText(QStringLiteral("9600")));
    window->activateWindow();
    // A mouse click gives the button the focus before it is pressed.
    auto* open = window->controlAs<QPushButton>("cmdOpenPort");
    open->setFocus(Qt::MouseFocusReason);
    open->click();
    const bool opened = window->engine().oComm().PortOpen();
    QApplication::processEvents();
    const QWidget* focus = QApplication::focusWidget();
    const std::string focusName = focus ? focus->objectName().toStdString() : std::string("none");

    constexpr int kWindows = 2;
    constexpr int kWindowMs = 30000;
    std::vector<double> shares;
    for (int i = 0; i < kWindows; ++i) {
        const double cpuBefore = vx::bench::CpuSeconds();
        QElapsedTimer idle;
        idle.start();
        // A local loop: the application's quit would close the window (and its port) too.
        QEventLoop loop;
        QTimer::singleShot(kWindowMs, &loop, &QEventLoop::quit);
        loop.exec();
        shares.push_back((vx::bench::CpuSeconds() - cpuBefore) / (idle.elapsed() / 1000.0));
    }

    std::printf("ports listed at load:                 %d of 100\n", window->controlAs<QComboBox>("ComboPort")->count());
    std::printf("start to main window loaded:          %.3f s (load itself %.3f s, before it %.3f s)\n",
                startToLoaded, loadSeconds, beforeLoad);
    std::printf("resident memory after load:           %.1f MiB\n", rss / 1024.0);
    std::printf("focus after 打开:                     %s (port %s)\n", focusName.c_str(), opened ? "open" : "NOT OPEN");
    for (std::size_t i = 0; i < shares.size(); ++i)
        std::printf("CPU while a port is open and idle:    %.3f %% of one core over %d s (window %zu)\n",
                    shares[i] * 100.0, kWindowMs / 1000, i + 1);
    window.reset();
    for (int m : masters)
        close(m);
    return 0;
}
