// vx36: the VX36-M console's command line. No window: the commands (cli) on the real serial and
// network ports, the system's clock, and serve's HTTP server and MQTT publisher.

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/main/OpenPortLibrary.h"
#include "platform/FileSizeSignal.h"
#include "platform/qtcore/QtCorePlatform.h"
#include "platform/qtcore/QtEventLoop.h"
#include "platform/qtcore/QtTimer.h"
#include "platform/qtcore/QtWallClock.h"
#include "serve/http/MetricsHttpServer.h"
#include "serve/mqtt/MqttPublisher.h"

#ifdef _WIN32
#include <io.h>
#define VX36_ISATTY _isatty
#else
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>
#define VX36_ISATTY ::isatty
#endif

namespace {

std::atomic<bool> g_interrupted{false};

#ifndef _WIN32
int g_wakeWrite = -1;

// Only what is safe in a signal handler: a flag and a byte down a pipe. The event loop does the rest.
void OnStopSignal(int)
{
    g_interrupted.store(true);
    const char byte = 1;
    const ssize_t ignored = ::write(g_wakeWrite, &byte, 1);
    (void)ignored;
}
#else
void OnStopSignal(int) { g_interrupted.store(true); }
#endif

// Ctrl-C and SIGTERM end a watch (and stop other commands between requests) through the event
// loop; a second Ctrl-C ends the program at once.
void InstallStopSignals(QCoreApplication& app)
{
#ifndef _WIN32
    int wake[2];
    if (::pipe(wake) != 0)
        return;
    ::fcntl(wake[0], F_SETFL, O_NONBLOCK);
    ::fcntl(wake[1], F_SETFL, O_NONBLOCK);
    ::fcntl(wake[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(wake[1], F_SETFD, FD_CLOEXEC);
    g_wakeWrite = wake[1];
    auto* notifier = new QSocketNotifier(wake[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, [fd = wake[0]] {
        char buffer[16];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        std::signal(SIGINT, SIG_DFL);
    });
    // No SA_RESTART: a read of the terminal (calibrate's question) ends with the signal.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
#else
    std::signal(SIGINT, OnStopSignal);
    // Windows has no pipe to wake the loop with; a slow timer looks at the flag.
    auto* timer = new QTimer(&app);
    QObject::connect(timer, &QTimer::timeout, [] {});
    timer->start(100);
#endif
}

std::string NowIso()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + zone;
}

bool ColourAllowed()
{
    const char* term = std::getenv("TERM");
    return std::getenv("NO_COLOR") == nullptr && !(term && std::strcmp(term, "dumb") == 0);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vx36"));
    InstallStopSignals(app);
    // A record or a profile past a file-size limit is a failed write (status 5), not the end.
    vx::IgnoreFileSizeSignal();

    vx::QtSettingsStore settings;
    vx::QtTickClock clock;
    vx::QtTimerFactory timers;
    vx::QtEventLoop loop;
    vx::QtWallClock wall;
    vx::CliEnvironment env{[&settings](const std::string& portName) { return vx::OpenPortLibrary(portName, settings); },
                           settings,
                           clock,
                           timers,
                           loop,
                           std::cout,
                           std::cerr,
                           std::cin};
    env.outIsTerminal = VX36_ISATTY(1) != 0;
    env.errIsTerminal = VX36_ISATTY(2) != 0;
    env.inIsTerminal = VX36_ISATTY(0) != 0;
    env.colourAllowed = ColourAllowed();
    env.interrupted = [] { return g_interrupted.load(); };
    env.now = NowIso;
    env.wall = &wall;
    env.metricsServer = [](std::function<std::string()> render) -> std::unique_ptr<vx::MetricsServer> {
        return std::make_unique<vx::MetricsHttpServer>(std::move(render));
    };
    env.mqttPublisher = [](const vx::MqttSettings& settings,
                           std::vector<std::string> moduleNames) -> std::unique_ptr<vx::StatePublisher> {
        return std::make_unique<vx::MqttPublisher>(settings, std::move(moduleNames));
    };

    std::vector<std::string> args(argv + 1, argv + argc);
    const int status = vx::RunCli(args, env);
    std::cout.flush();
    return status;
}
