// vx36 serve at scale, in real time: one process serving 64 modules on 16 ports (16 vx36-sim
// pseudo-terminals at 9600 bit/s, four stations each), beside `vx36 watch` on one port.
//   - at --interval 1: the process's CPU share and resident memory, and the polls a second it
//     keeps up on each port (4 expected: four modules, one poll a second each);
//   - at --interval 0.1: the polls a second each port sustains when asked for more than its line
//     carries (a read of eight at 9600 bit/s is 29 bytes, 30.2 ms, plus the answer time);
//   - `vx36 watch --interval 0` on one of the ports: its polls a second.
//   - at plant scale: 1024 modules on 64 buses of 16 stations (64 vx36-sim), about 10 % of them
//     never installed (102 stations that do not answer), --interval 1, MQTT on: CPU, resident
//     memory, threads, and each live module's achieved interval (goal: under 5 % of a core, under
//     64 MiB, a fixed small number of threads, every live module within 10 % of its interval).
// The figures come from the process's /proc entries and its own /metrics.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessUse.h"
#include "support/ChildProcess.h"

namespace {

using vx::test::ChildProcess;
using Clock = std::chrono::steady_clock;

constexpr int kPorts = 16;
constexpr int kStationsPerPort = 4;
constexpr int kWarmUpSeconds = 5;
constexpr int kMeasureSeconds = 30;

int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The body of http://127.0.0.1:PORT/metrics (Content-Length tells its end).
std::string Metrics(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return {};
    }
    const std::string request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::write(fd, request.data(), request.size()) < 0) {
        ::close(fd);
        return {};
    }
    std::string response;
    const std::regex lengthHeader("\r\ncontent-length: *(\\d+)", std::regex::icase);
    for (int waited = 0; waited < 50; ++waited) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        response.append(buffer, static_cast<std::size_t>(n));
        const auto end = response.find("\r\n\r\n");
        std::smatch m;
        const std::string headers = response.substr(0, end);
        if (end != std::string::npos && std::regex_search(headers, m, lengthHeader) &&
            response.size() - end - 4 >= std::stoul(m[1].str()))
            break;
    }
    ::close(fd);
    const auto body = response.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : response.substr(body + 4);
}

// Answered polls of every module, by the port in its name (PORT/STATION).
std::map<std::string, double> AnsweredByPort(const std::string& metrics)
{
    std::map<std::string, double> byPort;
    const std::regex line("vx36_polls_total\\{module=\"(.*)/\\d+\",outcome=\"answered\"\\} (\\d+)");
    std::istringstream text(metrics);
    for (std::string l; std::getline(text, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line))
            byPort[m[1].str()] += std::stod(m[2].str());
    }
    return byPort;
}

struct Figures {
    double cpuPercent = 0;
    long rssKiB = 0;
    long threads = 0;
    double minPerPort = 1e9;
    double maxPerPort = 0;
    double meanPerPort = 0;
};

bool Serve(const std::vector<std::string>& ptys, const char* interval, Figures& f, int brokerPort = 0)
{
    const int metricsPort = FreePort();
    std::vector<std::string> args = {"serve", "--interval", interval, "--metrics", "127.0.0.1:" + std::to_string(metricsPort)};
    if (brokerPort)
        args.insert(args.end(), {"--mqtt", "mqtt://127.0.0.1:" + std::to_string(brokerPort) + "/bench"});
    for (const std::string& pty : ptys) {
        for (int s = 1; s <= kStationsPerPort; ++s)
            args.insert(args.end(), {"--module", pty + ",station=" + std::to_string(s)});
    }
    ChildProcess serve(VX36_CLI_PATH, args);
    if (!serve.started()) {
        std::fprintf(stderr, "bench_serve: %s\n", serve.error().c_str());
        return false;
    }
    std::this_thread::sleep_for(std::chrono::seconds(kWarmUpSeconds));
    const auto before = AnsweredByPort(Metrics(metricsPort));
    const double cpuBefore = vx::bench::ProcessCpuSeconds(serve.pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
    const auto after = AnsweredByPort(Metrics(metricsPort));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.cpuPercent = 100 * (vx::bench::ProcessCpuSeconds(serve.pid()) - cpuBefore) / seconds;
    f.rssKiB = vx::bench::StatusField(std::to_string(serve.pid()), "VmRSS:");
    f.threads = vx::bench::StatusField(std::to_string(serve.pid()), "Threads:");
    if (after.size() != ptys.size()) {
        std::fprintf(stderr, "bench_serve: /metrics names %zu ports of %zu\n", after.size(), ptys.size());
        return false;
    }
    double total = 0;
    for (const auto& [port, count] : after) {
        const double rate = (count - before.at(port)) / seconds;
        f.minPerPort = std::min(f.minPerPort, rate);
        f.maxPerPort = std::max(f.maxPerPort, rate);
        total += rate;
    }
    f.meanPerPort = total / static_cast<double>(after.size());
    serve.signal(SIGTERM);
    serve.finish(10000);
    return true;
}

// Answered polls of every module, by its name.
std::map<std::string, double> AnsweredByModule(const std::string& metrics)
{
    std::map<std::string, double> byModule;
    const std::regex line("vx36_polls_total\\{module=\"(.*)\",outcome=\"answered\"\\} (\\d+)");
    std::istringstream text(metrics);
    for (std::string l; std::getline(text, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line))
            byModule[m[1].str()] = std::stod(m[2].str());
    }
    return byModule;
}

// The machine's load average over the last minute, as /proc/loadavg gives it.
std::string LoadAverage()
{
    std::string load;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// 1024 modules on 64 buses of 16 stations, 102 of them not there, MQTT on.
int Plant()
{
    constexpr int kBuses = 64;
    constexpr int kStations = 16;
    constexpr int kPlantWarmUpSeconds = 150;  // the dead stations' backoff reaches its minute
    constexpr int kPlantMeasureSeconds = 60;
    std::vector<std::unique_ptr<ChildProcess>> sims;
    std::vector<std::string> ptys;
    std::vector<int> live;
    for (int i = 0; i < kBuses; ++i) {
        // 38 buses with two stations missing, 26 with one: 102 dead of 1024.
        live.push_back(i < 38 ? kStations - 2 : kStations - 1);
        sims.push_back(std::make_unique<ChildProcess>(
            VX36_SIM_PATH, std::vector<std::string>{"--steady", "--stations", std::to_string(live.back())}));
        const std::string pty = sims.back()->firstLine(10000);
        if (pty.empty()) {
            std::fprintf(stderr, "bench_serve: vx36-sim did not start: %s\n", sims.back()->error().c_str());
            return 1;
        }
        ptys.push_back(pty);
    }
    const int brokerPort = FreePort();
    const std::string config = "/tmp/bench_serve_plant_" + std::to_string(::getpid()) + ".conf";
    std::ofstream(config) << "listener " << brokerPort << " 127.0.0.1\nallow_anonymous true\npersistence false\n";
    ChildProcess broker("/usr/sbin/mosquitto", {"-c", config});
    if (!broker.started()) {
        std::fprintf(stderr, "bench_serve: mosquitto: %s\n", broker.error().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int metricsPort = FreePort();
    std::vector<std::string> args = {"serve", "--interval", "1", "--metrics", "127.0.0.1:" + std::to_string(metricsPort),
                                     "--mqtt", "mqtt://127.0.0.1:" + std::to_string(brokerPort) + "/plant"};
    std::map<std::string, bool> alive;
    for (int i = 0; i < kBuses; ++i) {
        for (int s = 1; s <= kStations; ++s) {
            const std::string name = "bus" + std::to_string(i) + "_" + std::to_string(s);
            args.insert(args.end(), {"--module", ptys[i] + ",station=" + std::to_string(s) + ",name=" + name});
            alive[name] = s <= live[i];
        }
    }
    ChildProcess serve(VX36_CLI_PATH, args);
    if (!serve.started()) {
        std::fprintf(stderr, "bench_serve: %s\n", serve.error().c_str());
        return 1;
    }
    std::fprintf(stderr, "bench_serve: plant: %d s to settle, then %d s measured\n", kPlantWarmUpSeconds, kPlantMeasureSeconds);
    std::this_thread::sleep_for(std::chrono::seconds(kPlantWarmUpSeconds));
    // A share of a core is worth less on a busy machine (its caches and the hypervisor's are
    // shared): the load around the window is said with it.
    const std::string loadBefore = LoadAverage();
    const auto before = AnsweredByModule(Metrics(metricsPort));
    const double cpuBefore = vx::bench::ProcessCpuSeconds(serve.pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kPlantMeasureSeconds));
    const auto after = AnsweredByModule(Metrics(metricsPort));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = 100 * (vx::bench::ProcessCpuSeconds(serve.pid()) - cpuBefore) / seconds;
    const long rss = vx::bench::StatusField(std::to_string(serve.pid()), "VmRSS:");
    const long threads = vx::bench::StatusField(std::to_string(serve.pid()), "Threads:");
    const std::string loadAfter = LoadAverage();
    double shortest = 1e9;
    double longest = 0;
    double sum = 0;
    int counted = 0;
    int within = 0;
    int answeredDead = 0;
    for (const auto& [name, up] : alive) {
        const auto a = after.find(name);
        const auto b = before.find(name);
        const double polls = a == after.end() || b == before.end() ? 0 : a->second - b->second;
        if (!up) {
            answeredDead += polls > 0;
            continue;
        }
        const double interval = polls > 0 ? seconds / polls : 1e9;
        shortest = std::min(shortest, interval);
        longest = std::max(longest, interval);
        sum += interval;
        ++counted;
        within += interval <= 1.1;
    }
    std::printf("  plant: %zu modules on %d buses, %d live, --interval 1, MQTT on\n", alive.size(), kBuses, counted);
    std::printf("    CPU %5.2f %% of a core  resident %6.1f MiB  threads %ld  (load average %s before, %s after)\n", cpu,
                rss / 1024.0, threads, loadBefore.c_str(), loadAfter.c_str());
    std::printf("    each live module's interval: mean %.3f s (%.3f to %.3f); %d of %d within 10 %%; dead ones answered: %d\n",
                counted ? sum / counted : 0.0, shortest, longest, within, counted, answeredDead);
    serve.signal(SIGTERM);
    serve.finish(10000);
    std::remove(config.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // --plant: the plant-scale run alone (a few minutes).
    if (argc > 1 && std::string(argv[1]) == "--plant")
        return Plant();

    std::vector<std::unique_ptr<ChildProcess>> sims;
    std::vector<std::string> ptys;
    for (int i = 0; i < kPorts; ++i) {
        sims.push_back(std::make_unique<ChildProcess>(
            VX36_SIM_PATH, std::vector<std::string>{"--steady", "--stations", std::to_string(kStationsPerPort)}));
        const std::string pty = sims.back()->firstLine(10000);
        if (pty.empty()) {
            std::fprintf(stderr, "bench_serve: vx36-sim did not start: %s\n", sims.back()->error().c_str());
            return 1;
        }
        ptys.push_back(pty);
    }
    std::printf("vx36 serve, %d modules on %d ports at 9600 bit/s (vx36-sim, %d stations a port); %d s measured\n",
                kPorts * kStationsPerPort, kPorts, kStationsPerPort, kMeasureSeconds);
    for (const char* interval : {"1", "0.1"}) {
        Figures f;
        if (!Serve(ptys, interval, f))
            return 1;
        std::printf("  --interval %-3s  CPU %5.1f %%  resident %6.1f MiB  threads %3ld  polls/s a port: mean %5.2f (%5.2f to %5.2f)\n",
                    interval, f.cpuPercent, f.rssKiB / 1024.0, f.threads, f.meanPerPort, f.minPerPort, f.maxPerPort);
    }

    // With MQTT too: one connection to a broker started here.
    const int brokerPort = FreePort();
    const std::string config = "/tmp/bench_serve_mosquitto_" + std::to_string(::getpid()) + ".conf";
    std::ofstream(config) << "listener " << brokerPort << " 127.0.0.1\nallow_anonymous true\npersistence false\n";
    {
        ChildProcess broker("/usr/sbin/mosquitto", {"-c", config});
        if (!broker.started()) {
            std::fprintf(stderr, "bench_serve: mosquitto: %s\n", broker.error().c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Figures f;
        if (!Serve(ptys, "1", f, brokerPort))
            return 1;
        std::printf("  --interval 1 and MQTT  CPU %5.1f %%  resident %6.1f MiB  threads %3ld  polls/s a port: mean %5.2f (%5.2f to %5.2f)\n",
                    f.cpuPercent, f.rssKiB / 1024.0, f.threads, f.meanPerPort, f.minPerPort, f.maxPerPort);
    }
    std::remove(config.c_str());

    // vx36 watch on one of the ports, as fast as the line allows.
    ChildProcess watch(VX36_CLI_PATH, {"watch", "--interval", "0", "--count", "300", "--port", ptys[0], "--baud", "9600",
                                       "--station", "1"});
    const int status = watch.finish(120000);
    std::smatch m;
    const std::string err = watch.err();
    if (status != 0 || !std::regex_search(err, m, std::regex("\\(([0-9.]+) a second\\)"))) {
        std::fprintf(stderr, "bench_serve: vx36 watch failed (%d): %s\n", status, err.c_str());
        return 1;
    }
    std::printf("  vx36 watch --interval 0 on one port: %s polls/s\n", m[1].str().c_str());
    sims.clear();
    return Plant();
}
