// The network backend's waits and its CPU while it waits, in real time on 127.0.0.1 (what the tests
// check without a clock: which failure, which result, which note; here, how long and how much CPU):
//   - a connection that cannot be made fails within the connect wait (400 ms here) and a second:
//     a refused port and a port that never accepts;
//   - once the failure is known, a write into it gives the reason at once (goal: under 100 ms);
//   - listing ports connects nowhere and asks no name service (goal: under 100 ms);
//   - the port object over a gateway that went away idles (goal: under 25 % of a core over 300 ms;
//     the main window on the same dropped gateway adds only its log line);
//   - writes to a peer that reads nothing return at once (goal: each under 50 ms) until the backlog
//     is full and the port is lost (goal: under 5 s in all).
// Each figure is printed with its goal; the exit status is 1 when one misses it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "port/cComm.h"
#include "port/net/qt/LoopbackPorts.h"
#include "port/net/qt/TcpPComm.h"
#include "port/serial/CpuUse.h"
#include "support/qt/EventLoopWait.h"
#include "platform/qtcore/QtCorePlatform.h"
#include "platform/qtcore/QtTimer.h"
#include "sim/net/TcpHost.h"

namespace {

using namespace vx;

constexpr int kConnectWaitMs = 400;
constexpr int kPort = 5;

int g_missed = 0;

void Report(const char* what, double value, const char* unit, double goal)
{
    const bool met = value < goal;
    std::printf("  %-62s %8.1f %-3s goal: under %.0f %s%s\n", what, value, unit, goal, unit, met ? "" : "  MISSED");
    if (!met)
        ++g_missed;
}

// A TcpPComm whose ports are the given addresses, names never looked up.
struct Backend {
    explicit Backend(std::map<int, std::string> addresses) : entries(std::move(addresses)) { comm.InitObject(poll); }

    std::map<int, std::string> entries;
    TcpPComm tcp{[this](int com) -> std::optional<std::string> {
                     const auto it = entries.find(com);
                     return it == entries.end() ? std::nullopt : std::optional<std::string>(it->second);
                 },
                 [](const std::string&, int) { return Resolution{{}, PortFailure::HostNotFound, "Host not found"}; },
                 kConnectWaitMs};
    QtTickClock clock;
    QtTimer poll;
    cComm comm{tcp, clock};
};

void ConnectFailure(const char* name, const std::string& address)
{
    Backend backend({{kPort, address}});
    QElapsedTimer elapsed;
    elapsed.start();
    backend.comm.OpenComm(kPort, 9600);
    Report((std::string(name) + ": open fails after").c_str(), static_cast<double>(elapsed.elapsed()), "ms",
           kConnectWaitMs + 1000);
    int rc = backend.tcp.sio_open(kPort);
    if (rc == Sio::kOk)
        backend.tcp.sio_ioctl(kPort, 12, 3);
    const std::uint8_t request[8] = {0x00, 0x03, 0x00, 0x28, 0x00, 0x08, 0xC5, 0xD5};
    elapsed.restart();
    backend.tcp.sio_write(kPort, request, 8);
    Report((std::string(name) + ": a write once the failure is known takes").c_str(),
           static_cast<double>(elapsed.elapsed()), "ms", 100);
    backend.tcp.sio_close(kPort);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("network backend, connect wait %d ms, on 127.0.0.1\n", kConnectWaitMs);

    const test::RefusingPort refusing;
    const test::HangingPort hanging;
    if (!refusing.error().empty() || !hanging.error().empty()) {
        std::fprintf(stderr, "bench_net_waits: no loopback ports: %s%s\n", refusing.error().c_str(),
                     hanging.error().c_str());
        return 2;
    }
    ConnectFailure("refused", "tcp://127.0.0.1:" + std::to_string(refusing.port()));
    ConnectFailure("never accepted", "modbus-tcp://127.0.0.1:" + std::to_string(hanging.port()));

    {
        Backend backend({{2, "tcp://127.0.0.1:" + std::to_string(hanging.port())},
                         {4, "modbus-tcp://gateway.invalid"},
                         {7, "tcp://[::1]"}});
        std::vector<std::int32_t> ports;
        QElapsedTimer elapsed;
        elapsed.start();
        backend.comm.GetComPortList(ports);
        Report("listing three network ports takes", static_cast<double>(elapsed.elapsed()), "ms", 100);
    }

    {
        std::string error;
        sim::ModuleConfig config;
        config.realistic = false;
        sim::TcpHostOptions options;
        options.mode = sim::GatewayMode::RawTcp;
        auto host = sim::TcpHost::start(config, options, &error);
        if (!host) {
            std::fprintf(stderr, "bench_net_waits: no simulated gateway: %s\n", error.c_str());
            return 2;
        }
        Backend backend({{kPort, host->address()}});
        if (backend.comm.OpenComm(kPort, 9600) != cComm::kOpened) {
            std::fprintf(stderr, "bench_net_waits: the simulated gateway would not open\n");
            return 2;
        }
        host.reset();
        test::RunEventsUntil([&] { return backend.tcp.portFault(kPort) == PortFailure::Lost; }, 3000);
        const test::CpuUse cpu;
        test::RunEventsFor(300);
        Report("a dropped gateway's port object: CPU over 300 ms", cpu.fraction() * 100, "%", 25);
    }

    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost)) {
            std::fprintf(stderr, "bench_net_waits: no loopback listener\n");
            return 2;
        }
        std::vector<std::unique_ptr<QTcpSocket>> accepted;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            accepted.emplace_back(server.nextPendingConnection());
            accepted.back()->setReadBufferSize(1);
        });
        Backend backend({{kPort, "tcp://127.0.0.1:" + std::to_string(server.serverPort())}});
        if (backend.comm.OpenComm(kPort, 9600) != cComm::kOpened) {
            std::fprintf(stderr, "bench_net_waits: the listener would not open\n");
            return 2;
        }
        backend.tcp.sio_SetWriteTimeouts(kPort, 1000);
        const std::vector<std::uint8_t> chunk(4096, 0x55);
        QElapsedTimer all;
        all.start();
        qint64 longest = 0;
        for (int writes = 1; writes <= 64 * 1024; ++writes) {
            QElapsedTimer one;
            one.start();
            const int rc = backend.tcp.sio_write(kPort, chunk.data(), static_cast<int>(chunk.size()));
            longest = std::max(longest, one.elapsed());
            if (rc < 0)
                break;
            if (writes % 64 == 0)
                QCoreApplication::processEvents();
        }
        Report("a peer that reads nothing: the longest write takes", static_cast<double>(longest), "ms", 50);
        Report("a peer that reads nothing: writes until the port is lost take", static_cast<double>(all.elapsed()),
               "ms", 5000);
    }
    return g_missed == 0 ? 0 : 1;
}
