// vx36 serve in real time: two vx36-sim modules on pseudo-terminals, a real mosquitto broker and a
// real Prometheus server, each started here on 127.0.0.1 at a free port and stopped at the end.
// Every wait has a deadline generous for a loaded two-core machine; a program that is missing
// fails the test and says so.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "port/net/qt/LoopbackPorts.h"
#include "support/LoopbackHttp.h"
#include "support/ChildProcess.h"

namespace vx {
namespace {

using test::FreePort;
using test::HttpGet;

using test::ChildProcess;
namespace fs = std::filesystem;

constexpr int kDeadlineMs = 20000;
constexpr const char* kMosquitto = "/usr/sbin/mosquitto";
constexpr const char* kMosquittoSub = "/usr/bin/mosquitto_sub";
constexpr const char* kPrometheus = "/usr/bin/prometheus";
constexpr const char* kPromtool = "/usr/bin/promtool";

#ifdef VX36_CLI_PATH
constexpr const char* kVx36 = VX36_CLI_PATH;
constexpr const char* kSim = VX36_SIM_PATH;
#else
constexpr const char* kVx36 = "";
constexpr const char* kSim = "";
#endif


// Calls `done` every 100 ms until it holds or `ms` have passed.
bool WaitFor(const std::function<bool()>& done, int ms = kDeadlineMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

bool Executable(const char* path) { return ::access(path, X_OK) == 0; }

class ServeLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Executable(kVx36)) << "vx36 was not built beside this test (VX36_CLI_PATH)";
        ASSERT_TRUE(Executable(kSim)) << "vx36-sim was not built beside this test (VX36_SIM_PATH)";
        directory = fs::temp_directory_path() /
                    ("vx36-serve-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void TearDown() override
    {
        if (serve)
            serve->signal(SIGTERM);
        serve.reset();
        prometheus.reset();
        broker.reset();
        sims[0].reset();
        sims[1].reset();
        if (!directory.empty())
            fs::remove_all(directory);
    }

    std::string link(int i) const { return (directory / ("sim" + std::to_string(i + 1))).string(); }

    // Module i's simulator, its terminal linked at link(i).
    void startSim(int i)
    {
        std::vector<std::string> args = {"--steady", "--link", link(i)};
        if (i == 1)
            args.insert(args.end(), {"--temps", "10.5,-3.2,100.0,0.1,55.5,20.0,849.9,-199.9"});
        sims[i] = std::make_unique<ChildProcess>(kSim, args);
        ASSERT_TRUE(sims[i]->started()) << sims[i]->error();
        ASSERT_FALSE(sims[i]->firstLine(kDeadlineMs).empty()) << "vx36-sim printed no terminal path: " << sims[i]->err();
    }

    void startBroker()
    {
        ASSERT_TRUE(Executable(kMosquitto)) << kMosquitto << " is missing: install Debian's mosquitto (scripts/install-deps)";
        brokerPort = FreePort();
        ASSERT_NE(brokerPort, 0);
        const fs::path config = directory / "mosquitto.conf";
        std::ofstream(config) << "listener " << brokerPort << " 127.0.0.1\nallow_anonymous true\npersistence false\n";
        broker = std::make_unique<ChildProcess>(kMosquitto, std::vector<std::string>{"-c", config.string()});
        ASSERT_TRUE(broker->started()) << broker->error();
        ASSERT_TRUE(WaitFor([&] { return Connects(brokerPort); })) << "mosquitto does not listen: " << broker->err();
    }

    static bool Connects(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    void startServe(bool mqtt)
    {
        metricsPort = FreePort();
        std::vector<std::string> args = {"serve",
                                         "--module",
                                         link(0) + ",name=one",
                                         "--module",
                                         link(1) + ",station=1,name=two",
                                         "--interval",
                                         "0.5",
                                         "--metrics",
                                         "127.0.0.1:" + std::to_string(metricsPort)};
        if (mqtt)
            args.insert(args.end(), {"--mqtt", "mqtt://127.0.0.1:" + std::to_string(brokerPort) + "/test/line7"});
        serve = std::make_unique<ChildProcess>(kVx36, args);
        ASSERT_TRUE(serve->started()) << serve->error();
    }

    std::string metrics() { return HttpGet(metricsPort, "/metrics"); }

    // Prometheus on 127.0.0.1:`port`, waited for until it says it is ready (its own log line).
    void startPrometheus(const fs::path& config, int port)
    {
        prometheus = std::make_unique<ChildProcess>(
            kPrometheus, std::vector<std::string>{"--config.file=" + config.string(),
                                                  "--storage.tsdb.path=" + (directory / "tsdb").string(),
                                                  "--web.listen-address=127.0.0.1:" + std::to_string(port)});
        ASSERT_TRUE(prometheus->started()) << prometheus->error();
        ASSERT_TRUE(prometheus->waitForErr("Server is ready to receive web requests.", kDeadlineMs))
            << prometheus->err();
    }

    static bool Has(const std::string& text, const std::string& line)
    {
        return text.find(line + "\n") != std::string::npos;
    }

    // The retained messages under `topic` that a new subscriber gets at once, "topic payload" a line.
    // Up to `count` messages on `topic`, for at most `waitSeconds`. `retainedOnly`: what the broker
    // holds alone; the first message published meanwhile ends the wait.
    std::vector<std::string> retained(const std::string& topic, int count, int waitSeconds = 10, bool retainedOnly = false)
    {
        std::vector<std::string> args = {"-h", "127.0.0.1", "-p", std::to_string(brokerPort), "-v", "-t", topic, "-C",
                                         std::to_string(count), "-W", std::to_string(waitSeconds)};
        if (retainedOnly)
            args.push_back("--retained-only");
        ChildProcess sub(kMosquittoSub, args);
        EXPECT_TRUE(sub.started()) << sub.error();
        const int status = sub.finish(kDeadlineMs);
        lastSubscriber = "mosquitto_sub " + topic + ": status " + std::to_string(status) + ", " + sub.err();
        std::vector<std::string> lines;
        std::istringstream text(sub.out());
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    std::string lastSubscriber;  // how the last subscriber ended, for a failure's message
    fs::path directory;
    std::unique_ptr<ChildProcess> sims[2];
    std::unique_ptr<ChildProcess> broker;
    std::unique_ptr<ChildProcess> prometheus;
    std::unique_ptr<ChildProcess> serve;
    int brokerPort = 0;
    int metricsPort = 0;
};

const char* const kSixteen[] = {
    "vx36_temperature_celsius{module=\"one\",channel=\"1\"} 23.1",
    "vx36_temperature_celsius{module=\"one\",channel=\"2\"} 22.8",
    "vx36_temperature_celsius{module=\"one\",channel=\"3\"} 23.5",
    "vx36_temperature_celsius{module=\"one\",channel=\"4\"} 22.6",
    "vx36_temperature_celsius{module=\"one\",channel=\"5\"} 24.0",
    "vx36_temperature_celsius{module=\"one\",channel=\"6\"} 21.9",
    "vx36_temperature_celsius{module=\"one\",channel=\"7\"} 23.3",
    "vx36_temperature_celsius{module=\"one\",channel=\"8\"} 22.5",
    "vx36_temperature_celsius{module=\"two\",channel=\"1\"} 10.5",
    "vx36_temperature_celsius{module=\"two\",channel=\"2\"} -3.2",
    "vx36_temperature_celsius{module=\"two\",channel=\"3\"} 100.0",
    "vx36_temperature_celsius{module=\"two\",channel=\"4\"} 0.1",
    "vx36_temperature_celsius{module=\"two\",channel=\"5\"} 55.5",
    "vx36_temperature_celsius{module=\"two\",channel=\"6\"} 20.0",
    "vx36_temperature_celsius{module=\"two\",channel=\"7\"} 849.9",
    "vx36_temperature_celsius{module=\"two\",channel=\"8\"} -199.9",
};

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST_F(ServeLive, PublishesSixteenTemperaturesAndFollowsAModuleThatGoesAndComesBack)
{
    ASSERT_TRUE(Executable(kMosquittoSub)) << kMosquittoSub << " is missing: install Debian's mosquitto-clients";
    startSim(0);
    startSim(1);
    startBroker();
    startServe(true);

    std::string text;
    ASSERT_TRUE(WaitFor([&] {
        text = metrics();
        return Has(text, "vx36_up{module=\"one\"} 1") && Has(text, "vx36_up{module=\"two\"} 1");
    })) << text << serve->err();
    for (const char* line : kSixteen)
        EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    EXPECT_EQ(Count(text, "\nvx36_temperature_celsius{"), 16u) << text;

    // A state message a module, and both online.
    const std::vector<std::string> states = retained("test/line7/+/state", 2);
    ASSERT_EQ(states.size(), 2u) << serve->err();
    for (const std::string& state : states) {
        const bool one = state.rfind("test/line7/one/state {", 0) == 0;
        const bool two = state.rfind("test/line7/two/state {", 0) == 0;
        EXPECT_TRUE(one || two) << state;
        EXPECT_NE(state.find(one ? "\"temperatures\":[23.1,22.8,23.5,22.6,24.0,21.9,23.3,22.5]"
                                 : "\"temperatures\":[10.5,-3.2,100.0,0.1,55.5,20.0,849.9,-199.9]"),
                  std::string::npos)
            << state;
        EXPECT_NE(state.find("\"outcome\":\"answered\",\"temperatures\""), std::string::npos) << state;
        EXPECT_NE(state.find("\"module_temperature\":31.2}"), std::string::npos) << state;
    }
    EXPECT_EQ(retained("test/line7/one/availability", 1), std::vector<std::string>{"test/line7/one/availability online"});

    // Module one's simulator goes away: it is down and offline; module two goes on.
    sims[0]->signal(SIGTERM);
    EXPECT_EQ(sims[0]->finish(kDeadlineMs), 0);
    ASSERT_TRUE(WaitFor([&] {
        text = metrics();
        return Has(text, "vx36_up{module=\"one\"} 0");
    })) << text << serve->err();
    EXPECT_TRUE(Has(text, "vx36_up{module=\"two\"} 1")) << text;
    EXPECT_EQ(Count(text, "\nvx36_temperature_celsius{module=\"one\""), 0u) << text;
    EXPECT_EQ(Count(text, "\nvx36_temperature_celsius{module=\"two\""), 8u) << text;
    ASSERT_TRUE(WaitFor([&] {
        return retained("test/line7/one/availability", 1) ==
               std::vector<std::string>{"test/line7/one/availability offline"};
    }));

    // It comes back at the same place: up and online again, without a restart of serve.
    startSim(0);
    ASSERT_TRUE(WaitFor([&] {
        text = metrics();
        return Has(text, "vx36_up{module=\"one\"} 1");
    })) << text << serve->err();
    EXPECT_TRUE(Has(text, kSixteen[0])) << text;
    ASSERT_TRUE(WaitFor([&] {
        return retained("test/line7/one/availability", 1) ==
               std::vector<std::string>{"test/line7/one/availability online"};
    }));

    // SIGTERM: both offline, then a clean exit.
    serve->signal(SIGTERM);
    EXPECT_EQ(serve->finish(kDeadlineMs), 0) << serve->err();
    const std::vector<std::string> last = retained("test/line7/+/availability", 2);
    EXPECT_EQ(Count(serve->err(), "stopped"), 1u) << serve->err();
    ASSERT_EQ(last.size(), 2u);
    for (const std::string& line : last)
        EXPECT_NE(line.find(" offline"), std::string::npos) << line;
    serve.reset();
}

TEST_F(ServeLive, ModulesOnOneBusAreEachAnsweredAtTheirStation)
{
    sims[0] = std::make_unique<ChildProcess>(kSim, std::vector<std::string>{"--steady", "--address", "5", "--stations", "3",
                                                                             "--link", link(0)});
    ASSERT_TRUE(sims[0]->started()) << sims[0]->error();
    ASSERT_FALSE(sims[0]->firstLine(kDeadlineMs).empty()) << sims[0]->err();
    metricsPort = FreePort();
    serve = std::make_unique<ChildProcess>(
        kVx36, std::vector<std::string>{"serve", "--module", link(0) + ",station=5", "--module", link(0) + ",station=6",
                                        "--module", link(0) + ",station=7", "--interval", "0.2", "--metrics",
                                        "127.0.0.1:" + std::to_string(metricsPort)});
    ASSERT_TRUE(serve->started()) << serve->error();
    std::string text;
    const std::string name = link(0) + "/";
    ASSERT_TRUE(WaitFor([&] {
        text = metrics();
        return Has(text, "vx36_module_address{module=\"" + name + "7\"} 7") &&
               Has(text, "vx36_module_address{module=\"" + name + "5\"} 5") &&
               Has(text, "vx36_module_address{module=\"" + name + "6\"} 6");
    })) << text << serve->err();
    for (int station = 5; station <= 7; ++station) {
        const std::string module = "module=\"" + name + std::to_string(station) + "\"";
        EXPECT_TRUE(Has(text, "vx36_up{" + module + "} 1")) << text;
        EXPECT_TRUE(Has(text, "vx36_temperature_celsius{" + module + ",channel=\"1\"} 23.1")) << text;
        EXPECT_TRUE(Has(text, "vx36_polls_total{" + module + ",outcome=\"no_reply\"} 0")) << text;
        EXPECT_TRUE(Has(text, "vx36_polls_total{" + module + ",outcome=\"bad_crc\"} 0")) << text;
    }
    serve->signal(SIGTERM);
    EXPECT_EQ(serve->finish(kDeadlineMs), 0) << serve->err();
    serve.reset();
}

TEST_F(ServeLive, ABrokerThatComesLateGetsEachModulesAvailabilityAndLatestState)
{
    ASSERT_TRUE(Executable(kMosquittoSub)) << kMosquittoSub << " is missing: install Debian's mosquitto-clients";
    startSim(0);
    startSim(1);
    brokerPort = FreePort();
    ASSERT_NE(brokerPort, 0);
    startServe(true);
    std::string text;
    ASSERT_TRUE(WaitFor([&] {
        text = metrics();
        return Has(text, "vx36_up{module=\"one\"} 1") && Has(text, "vx36_up{module=\"two\"} 1");
    })) << text << serve->err();

    // The broker starts only now, at the address serve has been trying.
    const fs::path config = directory / "mosquitto.conf";
    std::ofstream(config) << "listener " << brokerPort << " 127.0.0.1\nallow_anonymous true\npersistence false\n";
    broker = std::make_unique<ChildProcess>(kMosquitto, std::vector<std::string>{"-c", config.string()});
    ASSERT_TRUE(broker->started()) << broker->error();
    ASSERT_TRUE(WaitFor([&] { return retained("test/line7/+/availability", 2).size() == 2; })) << serve->err();
    EXPECT_EQ(retained("test/line7/two/availability", 1), std::vector<std::string>{"test/line7/two/availability online"});
    const std::vector<std::string> state = retained("test/line7/two/state", 1);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_NE(state[0].find("\"temperatures\":[10.5,-3.2,100.0,0.1,55.5,20.0,849.9,-199.9]"), std::string::npos)
        << state[0];
}

TEST_F(ServeLive, BadLinesAreUsageErrorsThatNeverRepeatAPassword)
{
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"serve"}, "no module to serve"},
        {{"serve", "--module", "COM1,station=300"}, "1 to 247"},
        {{"serve", "--module", "/dev/null", "--mqtt", "mqtt://vx36:hunter2@127.0.0.1/p"}, "credentials file"},
        {{"serve", "--module", "/dev/null", "--interval", "0.05"}, "0.1 to 86400"},
        {{"serve", "--module", "/dev/null", "--metrics", "127.0.0.1:0"}, "not a TCP port"},
        {{"serve", "--module", "/dev/null", "--port", "COM1"}, "in --module"},
        {{"serve", "--config", "/nonexistent/serve.ini"}, "no such file"},
        {{"serve", "--module", "nosuch://x"}, "not a port this program knows"},
    };
    for (const auto& c : cases) {
        ChildProcess process(kVx36, c.args);
        ASSERT_TRUE(process.started()) << process.error();
        EXPECT_EQ(process.finish(kDeadlineMs), 2) << process.err();
        EXPECT_NE(process.err().find(c.says), std::string::npos) << process.err();
        EXPECT_EQ(process.err().find("hunter2"), std::string::npos) << process.err();
    }
}

TEST_F(ServeLive, PrometheusScrapesTheSixteenSeriesAndPromtoolPassesTheExposition)
{
    ASSERT_TRUE(Executable(kPrometheus)) << kPrometheus << " is missing: install Debian's prometheus";
    ASSERT_TRUE(Executable(kPromtool)) << kPromtool << " is missing: install Debian's prometheus";
    startSim(0);
    startSim(1);
    startServe(false);
    std::string text;
    ASSERT_TRUE(WaitFor([&] {
        text = metrics();
        return Has(text, "vx36_up{module=\"one\"} 1") && Has(text, "vx36_up{module=\"two\"} 1");
    })) << text << serve->err();

    ChildProcess check(kPromtool, {"check", "metrics"}, text);
    ASSERT_TRUE(check.started()) << check.error();
    EXPECT_EQ(check.finish(kDeadlineMs), 0) << check.out() << check.err();
    EXPECT_EQ(check.out() + check.err(), "") << "promtool has remarks";

    const int prometheusPort = FreePort();
    const fs::path config = directory / "prometheus.yml";
    std::ofstream(config) << "global:\n  scrape_interval: 250ms\n  evaluation_interval: 250ms\n"
                             "scrape_configs:\n  - job_name: vx36\n    static_configs:\n"
                             "      - targets: ['127.0.0.1:"
                          << metricsPort << "']\n";
    startPrometheus(config, prometheusPort);
    std::string answer;
    ASSERT_TRUE(WaitFor(
        [&] {
            answer = HttpGet(prometheusPort, "/api/v1/query?query=vx36_temperature_celsius");
            return Count(answer, "\"__name__\":\"vx36_temperature_celsius\"") == 16;
        }))
        << answer;
    EXPECT_NE(answer.find("\"status\":\"success\""), std::string::npos) << answer;
    // Every value as the simulators give it.
    const std::regex sample("\"channel\":\"(\\d)\".*?\"module\":\"(one|two)\"\\}.*?\"value\":\\[[0-9.]+,\"([-0-9.]+)\"\\]");
    int matched = 0;
    for (std::sregex_iterator it(answer.begin(), answer.end(), sample), end; it != end; ++it) {
        const std::string expected = std::string("vx36_temperature_celsius{module=\"") + (*it)[2].str() +
                                     "\",channel=\"" + (*it)[1].str() + "\"} ";
        const auto line = std::find_if(std::begin(kSixteen), std::end(kSixteen),
                                       [&](const char* l) { return std::string(l).rfind(expected, 0) == 0; });
        ASSERT_NE(line, std::end(kSixteen)) << expected;
        EXPECT_DOUBLE_EQ(std::stod(std::string(*line).substr(expected.size())), std::stod((*it)[3].str())) << expected;
        ++matched;
    }
    EXPECT_EQ(matched, 16) << answer;
}

// A counter's value in an exposition, or -1 when it has no such sample.
double Sample(const std::string& text, const std::string& series)
{
    const auto at = text.find("\n" + series + " ");
    if (at == std::string::npos)
        return -1;
    return std::stod(text.substr(at + series.size() + 2));
}

TEST_F(ServeLive, GatewaysThatNeverAcceptCostTheOtherModulesAndTheMetricsNothing)
{
    startSim(0);
    startSim(1);
    // Four gateways whose connections hang: listening, their queue full, never accepting.
    std::vector<std::unique_ptr<test::HangingPort>> hanging;
    for (int i = 0; i < 4; ++i) {
        hanging.push_back(std::make_unique<test::HangingPort>());
        ASSERT_EQ(hanging.back()->error(), "");
    }
    metricsPort = FreePort();
    std::vector<std::string> args = {"serve", "--module", link(0) + ",name=one", "--module", link(1) + ",name=two"};
    for (int i = 0; i < 4; ++i) {
        const std::string scheme = i % 2 ? "modbus-tcp://" : "tcp://";
        args.insert(args.end(), {"--module", scheme + "127.0.0.1:" + std::to_string(hanging[i]->port()) +
                                                 ",name=hung" + std::to_string(i + 1)});
    }
    args.insert(args.end(), {"--interval", "0.5", "--metrics", "127.0.0.1:" + std::to_string(metricsPort)});
    serve = std::make_unique<ChildProcess>(kVx36, args);
    ASSERT_TRUE(serve->started()) << serve->error();

    std::string text;
    ASSERT_TRUE(WaitFor([&] {
        text = metrics();
        return Has(text, "vx36_up{module=\"one\"} 1") && Has(text, "vx36_up{module=\"two\"} 1");
    })) << text << serve->err();
    const double before = Sample(text, "vx36_polls_total{module=\"one\",outcome=\"answered\"}");
    ASSERT_GE(before, 1) << text;

    // 4 s: each hung gateway's first try runs out (3 s) and the next begins (1 s later). Whether the
    // healthy modules keep their polls through every try and backoff is tested in virtual time
    // (tests/serve/PortPollerTest.cpp, GatewaysThatNeverConnectCostTheHealthyPortsNothing).
    const auto start = std::chrono::steady_clock::now();
    std::vector<long> scrapes;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(4)) {
        const auto asked = std::chrono::steady_clock::now();
        text = metrics();
        scrapes.push_back(static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count()));
        EXPECT_TRUE(Has(text, "vx36_up{module=\"hung1\"} 0")) << text;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double seconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count() / 1000.0;
    const double after = Sample(text, "vx36_polls_total{module=\"one\",outcome=\"answered\"}");
    ASSERT_GT(scrapes.size(), 15u);
    for (std::size_t i = 0; i < scrapes.size(); ++i)
        EXPECT_LT(scrapes[i], 100) << "scrape " << i << " took " << scrapes[i] << " ms";
    // Two polls a second, as if the gateways were not configured at all (a poll's slack at either end).
    EXPECT_GE(after - before, seconds * 2 - 2) << (after - before) << " polls in " << seconds << " s\n" << serve->err();
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(Has(text, "vx36_up{module=\"hung" + std::to_string(i) + "\"} 0")) << text;
    serve->signal(SIGTERM);
    EXPECT_EQ(serve->finish(kDeadlineMs), 0) << serve->err();
    EXPECT_NE(serve->err().find("gateway unreachable: timed out connecting to tcp://127.0.0.1:"), std::string::npos)
        << serve->err();
    serve.reset();
}

TEST_F(ServeLive, ALostTwoModuleBusIsPublishedAsPortLostForBothAndSaidOnce)
{
    ASSERT_TRUE(Executable(kMosquittoSub)) << kMosquittoSub << " is missing: install Debian's mosquitto-clients";
    startBroker();
    sims[0] = std::make_unique<ChildProcess>(kSim, std::vector<std::string>{"--steady", "--address", "1", "--stations", "2",
                                                                             "--link", link(0)});
    ASSERT_TRUE(sims[0]->started()) << sims[0]->error();
    ASSERT_FALSE(sims[0]->firstLine(kDeadlineMs).empty()) << sims[0]->err();
    metricsPort = FreePort();
    serve = std::make_unique<ChildProcess>(
        kVx36, std::vector<std::string>{"serve", "--module", link(0) + ",station=1,name=one", "--module",
                                        link(0) + ",station=2,name=two", "--interval", "0.2", "--metrics",
                                        "127.0.0.1:" + std::to_string(metricsPort), "--mqtt",
                                        "mqtt://127.0.0.1:" + std::to_string(brokerPort) + "/test/bus"});
    ASSERT_TRUE(serve->started()) << serve->error();
    std::string text;
    ASSERT_TRUE(WaitFor([&] {
        text = metrics();
        return Has(text, "vx36_up{module=\"one\"} 1") && Has(text, "vx36_up{module=\"two\"} 1");
    })) << text;

    // The bus goes: its device's name first, as a pulled adapter's goes, then its simulator dies,
    // its terminal with it. A simulator killed with its link left behind would leave the name
    // pointing at a terminal number the system gives the next terminal made (another test's, or
    // the new simulator's before it is ready), and serve would rightly open whatever is there.
    fs::remove(link(0));
    sims[0]->signal(SIGKILL);
    sims[0]->finish(kDeadlineMs);
    ASSERT_TRUE(WaitFor([&] {
        text = metrics();
        return Sample(text, "vx36_polls_total{module=\"one\",outcome=\"port_lost\"}") >= 2 &&
               Sample(text, "vx36_polls_total{module=\"two\",outcome=\"port_lost\"}") >= 2;
    })) << text;
    EXPECT_TRUE(Has(text, "vx36_up{module=\"one\"} 0")) << text;
    EXPECT_TRUE(Has(text, "vx36_up{module=\"two\"} 0")) << text;
    EXPECT_GT(Sample(text, "vx36_down_since_timestamp_seconds{module=\"two\"}"), 1.7e9) << text;
    // Both published as lost: never "answered" with nothing in it.
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<std::string> states = retained("test/bus/+/state", 2);
        return states.size() == 2 && std::all_of(states.begin(), states.end(), [](const std::string& state) {
                   return state.find("\"outcome\":\"port_lost\"") != std::string::npos;
               });
    })) << ::testing::PrintToString(retained("test/bus/+/state", 2));
    EXPECT_EQ(retained("test/bus/two/availability", 1), std::vector<std::string>{"test/bus/two/availability offline"});

    // It comes back: both answer again.
    sims[0] = std::make_unique<ChildProcess>(kSim, std::vector<std::string>{"--steady", "--address", "1", "--stations", "2",
                                                                             "--link", link(0)});
    ASSERT_TRUE(sims[0]->started()) << sims[0]->error();
    ASSERT_TRUE(WaitFor([&] {
        text = metrics();
        return Has(text, "vx36_up{module=\"one\"} 1") && Has(text, "vx36_up{module=\"two\"} 1");
    })) << text;
    serve->signal(SIGTERM);
    EXPECT_EQ(serve->finish(kDeadlineMs), 0) << serve->err();
    const std::string& said = serve->err();
    // Each change said once, in words that fit.
    EXPECT_EQ(Count(said, "one: down: its port is lost"), 1u) << said;
    EXPECT_EQ(Count(said, "two: down: its port is lost"), 1u) << said;
    EXPECT_EQ(Count(said, "one: up: answers"), 2u) << said;
    EXPECT_EQ(Count(said, ": the port was lost"), 1u) << said;
    EXPECT_EQ(Count(said, ": open again at 9600 bit/s"), 1u) << said;
    EXPECT_EQ(Count(said, "(answered)"), 0u) << said;
    serve.reset();
}

// A connection to 127.0.0.1:PORT, or -1.
int ConnectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// What the server sends on `fd` within `ms` (less when it closes the connection: `closed`).
std::string ReadFor(int fd, int ms, bool& closed)
{
    std::string received;
    closed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            closed = true;
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

bool SendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// A field of /proc/PID/status, in kB ("VmRSS").
long StatusKb(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// User and system CPU time of a process so far, in seconds.
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15)
            ticks += std::stol(field);
    }
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

class ServeEndpoint : public ServeLive {
protected:
    void startServeOnOne(const std::string& metricsHost = "127.0.0.1")
    {
        startSim(0);
        metricsPort = FreePort();
        serve = std::make_unique<ChildProcess>(
            kVx36, std::vector<std::string>{"serve", "--module", link(0) + ",name=one", "--interval", "0.2", "--metrics",
                                            metricsHost + ":" + std::to_string(metricsPort)});
        ASSERT_TRUE(serve->started()) << serve->error();
        std::string text;
        ASSERT_TRUE(WaitFor([&] {
            text = metrics();
            return Has(text, "vx36_up{module=\"one\"} 1");
        })) << text;
    }
};

TEST_F(ServeEndpoint, HeadHttp10AndConnectionCloseAreAnsweredAsHttpSaysAndClosed)
{
    startServeOnOne();
    bool closed = false;
    // HEAD: the head alone, its Content-Length that of the body GET would have.
    int fd = ConnectTo(metricsPort);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "HEAD /metrics HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string answer = ReadFor(fd, 1000, closed);
    EXPECT_FALSE(closed) << "a kept HTTP/1.1 connection was closed";
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    ASSERT_NE(answer.find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), "") << "HEAD sent a body";
    EXPECT_NE(answer.find("Content-Length: "), std::string::npos);
    // The same connection then serves a GET.
    ASSERT_TRUE(SendAll(fd, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n"));
    answer = ReadFor(fd, 1000, closed);
    EXPECT_NE(answer.find("vx36_up{module=\"one\"} 1\n"), std::string::npos) << answer;
    ::close(fd);

    for (const std::string request : {"GET /metrics HTTP/1.0\r\n\r\n", "GET /metrics HTTP/1.1\r\nConnection: close\r\n\r\n"}) {
        fd = ConnectTo(metricsPort);
        ASSERT_GE(fd, 0);
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(SendAll(fd, request));
        answer = ReadFor(fd, 5000, closed);
        EXPECT_TRUE(closed) << request;
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2)) << request;
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
        EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
        EXPECT_NE(answer.find("vx36_up{module=\"one\"} 1\n"), std::string::npos) << answer;
        ::close(fd);
    }
}

TEST_F(ServeEndpoint, ALongHeaderLineAndAHalfSentRequestCostBoundedMemoryAndTime)
{
    startServeOnOne();
    const long rssBefore = StatusKb(serve->pid(), "VmRSS");
    // A request sent by half: its head is given up 10 s after its first byte.
    const int half = ConnectTo(metricsPort);
    ASSERT_GE(half, 0);
    const auto halfAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(SendAll(half, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n"));

    // Two clients, each a header line of 256 MB that never ends: refused at 8 KiB, closed.
    std::vector<std::thread> senders;
    std::atomic<std::uint64_t> sent[2] = {0, 0};
    std::string answers[2];
    for (int i = 0; i < 2; ++i) {
        senders.emplace_back([&, i] {
            const int fd = ConnectTo(metricsPort);
            if (fd < 0)
                return;
            SendAll(fd, "GET /metrics HTTP/1.1\r\nX-Endless: ");
            const std::string chunk(1 << 20, 'a');
            for (int mb = 0; mb < 256 && SendAll(fd, chunk); ++mb)
                sent[i] += chunk.size();
            bool closed = false;
            answers[i] = ReadFor(fd, 2000, closed);
            ::close(fd);
        });
    }
    for (auto& sender : senders)
        sender.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(answers[i].rfind("HTTP/1.1 431 Request Header Fields Too Large\r\n", 0), 0u) << answers[i].substr(0, 100);
        EXPECT_LT(sent[i].load(), 64u << 20) << "the server kept reading";
    }
    const long rssAfter = StatusKb(serve->pid(), "VmRSS");
    EXPECT_LT(rssAfter - rssBefore, 8 * 1024) << rssBefore << " kB before, " << rssAfter << " kB after";
    // Scrapes meanwhile are answered.
    EXPECT_TRUE(Has(metrics(), "vx36_up{module=\"one\"} 1"));

    bool closed = false;
    const std::string answer = ReadFor(half, 15000, closed);
    const auto waited = std::chrono::steady_clock::now() - halfAt;
    EXPECT_TRUE(closed);
    EXPECT_EQ(answer.rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u) << answer;
    EXPECT_GE(waited, std::chrono::milliseconds(9500));
    EXPECT_LT(waited, std::chrono::milliseconds(12000));
    ::close(half);
}

TEST_F(ServeEndpoint, WithDescriptorsUsedUpServeNeitherSpinsNorStopsPolling)
{
    startServeOnOne();
    const pid_t pid = serve->pid();
    // A kept connection to read the metrics through while no new one can be had.
    const int kept = ConnectTo(metricsPort);
    ASSERT_GE(kept, 0);
    bool closed = false;
    ASSERT_TRUE(SendAll(kept, "GET /metrics HTTP/1.1\r\n\r\n"));
    ASSERT_NE(ReadFor(kept, 1000, closed).find("vx36_up{module=\"one\"} 1"), std::string::npos);

    // Its descriptor limit lowered so that two more can be opened.
    std::vector<int> open;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        open.push_back(std::stoi(entry.path().filename().string()));
    int limit = 1;
    while (limit < 4096 && limit - std::count_if(open.begin(), open.end(), [&](int fd) { return fd < limit; }) < 2)
        ++limit;
    // Its soft limit alone (the hard one may not be raised back).
    std::string softBefore;
    {
        std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
        for (std::string line; std::getline(limits, line);) {
            if (line.rfind("Max open files", 0) == 0) {
                std::istringstream words(line.substr(14));
                words >> softBefore;
            }
        }
    }
    ASSERT_FALSE(softBefore.empty());
    ChildProcess lower("/usr/bin/prlimit", {"--pid", std::to_string(pid), "--nofile=" + std::to_string(limit) + ":"});
    ASSERT_TRUE(lower.started()) << lower.error();
    ASSERT_EQ(lower.finish(kDeadlineMs), 0) << lower.err();

    std::vector<int> clients;
    for (int i = 0; i < 8; ++i)
        clients.push_back(ConnectTo(metricsPort));  // the system's queue takes them; serve cannot
    const auto scrape = [&] {
        SendAll(kept, "GET /metrics HTTP/1.1\r\n\r\n");
        return ReadFor(kept, 1000, closed);
    };
    const double before = Sample(scrape(), "vx36_polls_total{module=\"one\",outcome=\"answered\"}");
    const double cpuBefore = CpuSeconds(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = (CpuSeconds(pid) - cpuBefore) / seconds;
    const double after = Sample(scrape(), "vx36_polls_total{module=\"one\",outcome=\"answered\"}");
    EXPECT_LT(cpu, 0.1) << "serve spins: " << cpu * 100 << " % of a core";
    // Five polls a second go on.
    EXPECT_GE(after - before, 0.8 * 5 * seconds) << before << " → " << after;

    // Descriptors again: the waiting connections are served.
    ChildProcess raise("/usr/bin/prlimit", {"--pid", std::to_string(pid), "--nofile=" + softBefore + ":"});
    ASSERT_TRUE(raise.started());
    ASSERT_EQ(raise.finish(kDeadlineMs), 0) << raise.err();
    for (int fd : clients) {
        if (fd >= 0)
            ::close(fd);
    }
    ::close(kept);
    std::string text;
    EXPECT_TRUE(WaitFor([&] {
        text = metrics();
        return Has(text, "vx36_up{module=\"one\"} 1");
    }, 5000));
    serve->signal(SIGTERM);
    EXPECT_EQ(serve->finish(kDeadlineMs), 0);
    EXPECT_EQ(Count(serve->err(), "metrics: cannot take a connection"), 1u) << serve->err();
    EXPECT_EQ(Count(serve->err(), "metrics: taking connections again"), 1u) << serve->err();
    serve.reset();
}

TEST_F(ServeEndpoint, ListeningBeyondLoopbackIsSaidOnceWithTheAddress)
{
    startServeOnOne("0.0.0.0");
    serve->signal(SIGTERM);
    EXPECT_EQ(serve->finish(kDeadlineMs), 0);
    EXPECT_EQ(Count(serve->err(), "warning: the metrics listen on 0.0.0.0:" + std::to_string(metricsPort) +
                                      ", where other machines can reach them"),
              1u)
        << serve->err();
    serve.reset();
}

class ServeMqtt : public ServeLive {
protected:
    // A broker at `brokerPort` (a free one unless given), with `extra` lines in its config.
    void startBrokerWith(const std::string& extra)
    {
        ASSERT_TRUE(Executable(kMosquitto)) << kMosquitto << " is missing";
        if (brokerPort == 0)
            brokerPort = FreePort();
        const fs::path config = directory / "mosquitto.conf";
        // Connections and refusals, not every message: the log is read only now and then, and a
        // broker that wrote a line a message would fill the pipe and stall until it was read.
        std::ofstream(config) << "listener " << brokerPort << " 127.0.0.1\npersistence false\nlog_dest stderr\n"
                              << "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n" << extra;
        broker = std::make_unique<ChildProcess>(kMosquitto, std::vector<std::string>{"-c", config.string()});
        ASSERT_TRUE(broker->started()) << broker->error();
        ASSERT_TRUE(WaitFor([&] { return Connects(brokerPort); })) << "mosquitto does not listen: " << broker->err();
    }
    // Everything the broker has said, once it has stopped.
    std::string stopBroker()
    {
        broker->signal(SIGTERM);
        broker->finish(kDeadlineMs);
        const std::string said = broker->err();
        broker.reset();
        return said;
    }
    void startServeOn(const std::vector<std::string>& modules, const std::vector<std::string>& more = {})
    {
        metricsPort = FreePort();
        std::vector<std::string> args = {"serve"};
        for (const std::string& module : modules)
            args.insert(args.end(), {"--module", module});
        args.insert(args.end(), {"--interval", "0.5", "--metrics", "127.0.0.1:" + std::to_string(metricsPort), "--mqtt",
                                 "mqtt://127.0.0.1:" + std::to_string(brokerPort) + "/test/line7"});
        args.insert(args.end(), more.begin(), more.end());
        serve = std::make_unique<ChildProcess>(kVx36, args);
        ASSERT_TRUE(serve->started()) << serve->error();
    }
};

TEST_F(ServeMqtt, SixModulesMakeOneBrokerConnectionWhoseLastWillSaysServeIsGone)
{
    ASSERT_TRUE(Executable(kMosquittoSub)) << kMosquittoSub << " is missing: install Debian's mosquitto-clients";
    startBrokerWith("allow_anonymous true\n");
    for (int i = 0; i < 2; ++i) {
        sims[i] = std::make_unique<ChildProcess>(kSim, std::vector<std::string>{"--steady", "--address", "1", "--stations", "3",
                                                                                 "--link", link(i)});
        ASSERT_TRUE(sims[i]->started()) << sims[i]->error();
        ASSERT_FALSE(sims[i]->firstLine(kDeadlineMs).empty()) << sims[i]->err();
    }
    std::vector<std::string> modules;
    for (int i = 0; i < 2; ++i) {
        for (int station = 1; station <= 3; ++station)
            modules.push_back(link(i) + ",station=" + std::to_string(station) + ",name=m" + std::to_string(i) +
                              std::to_string(station));
    }
    startServeOn(modules);
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<std::string> online = retained("test/line7/+/availability", 6);
        return online.size() == 6 && std::all_of(online.begin(), online.end(), [](const std::string& line) {
                   return line.find(" online") != std::string::npos;
               });
    })) << ::testing::PrintToString(retained("test/line7/+/availability", 6));
    EXPECT_EQ(retained("test/line7/availability", 1), std::vector<std::string>{"test/line7/availability online"});
    EXPECT_EQ(retained("test/line7/+/state", 6).size(), 6u);

    // serve dies without a word: the broker says it is gone, by its last will.
    serve->signal(SIGKILL);
    serve->finish(kDeadlineMs);
    ASSERT_TRUE(WaitFor([&] {
        return retained("test/line7/availability", 1) == std::vector<std::string>{"test/line7/availability offline"};
    })) << ::testing::PrintToString(retained("test/line7/availability", 1));
    // Each module's own stays as serve last said it: a consumer reads both (README).
    EXPECT_EQ(retained("test/line7/m01/availability", 1), std::vector<std::string>{"test/line7/m01/availability online"});
    serve.reset();

    const std::string said = stopBroker();
    EXPECT_EQ(Count(said, " as vx36-"), 1u) << said;
}

TEST_F(ServeMqtt, ABrokerLostAndFoundAgainIsSaidOnceEachAndGetsEverythingAgain)
{
    startSim(0);
    startBrokerWith("allow_anonymous true\n");
    startServeOn({link(0) + ",name=one"});
    ASSERT_TRUE(WaitFor([&] {
        return retained("test/line7/one/availability", 1) == std::vector<std::string>{"test/line7/one/availability online"};
    }));
    stopBroker();
    // Down for a few seconds: serve polls on, and says so once.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_TRUE(Has(metrics(), "vx36_up{module=\"one\"} 1"));
    startBrokerWith("allow_anonymous true\n");
    ASSERT_TRUE(WaitFor([&] {
        return retained("test/line7/one/availability", 1) == std::vector<std::string>{"test/line7/one/availability online"} &&
               retained("test/line7/availability", 1) == std::vector<std::string>{"test/line7/availability online"} &&
               retained("test/line7/one/state", 1).size() == 1;
    }, 40000)) << serve->err();
    serve->signal(SIGTERM);
    EXPECT_EQ(serve->finish(kDeadlineMs), 0);
    const std::string& said = serve->err();
    EXPECT_EQ(Count(said, "MQTT: connected to 127.0.0.1:" + std::to_string(brokerPort) + "\n"), 1u) << said;
    EXPECT_EQ(Count(said, "MQTT: lost the broker at 127.0.0.1:"), 1u) << said;
    EXPECT_LE(Count(said, "MQTT: cannot reach the broker at 127.0.0.1:"), 1u) << said;
    EXPECT_EQ(Count(said, "MQTT: connected to 127.0.0.1:" + std::to_string(brokerPort) + " again"), 1u) << said;
    // A clean stop: serve said offline itself.
    EXPECT_EQ(retained("test/line7/availability", 1), std::vector<std::string>{"test/line7/availability offline"});
    serve.reset();
}

TEST_F(ServeMqtt, ABrokerThatWantsAUserRefusesAndServeSaysSoOnce)
{
    startSim(0);
    startBrokerWith("allow_anonymous false\n");
    startServeOn({link(0) + ",name=one"});
    std::string text;
    ASSERT_TRUE(WaitFor([&] {
        text = metrics();
        return Has(text, "vx36_up{module=\"one\"} 1");
    })) << text;
    // Tried at once and again after 1 s: refused each time (the broker says so), said once.
    ASSERT_TRUE(broker->waitForErr("not authorised", kDeadlineMs, 2)) << broker->err();
    serve->signal(SIGTERM);
    EXPECT_EQ(serve->finish(kDeadlineMs), 0);
    const std::string& said = serve->err();
    EXPECT_EQ(Count(said, "MQTT: the broker at 127.0.0.1:" + std::to_string(brokerPort) +
                              " refuses the connection: Connection Refused: not authorised."),
              1u)
        << said;
    const std::string brokerSaid = stopBroker();
    EXPECT_GE(Count(brokerSaid, "not authorised"), 2u) << brokerSaid;
    serve.reset();
}

TEST_F(ServeMqtt, ACredentialsFileOthersMayReadDrawsAWarningNamingItsMode)
{
    startSim(0);
    startBrokerWith("allow_anonymous true\n");
    const fs::path credentials = directory / "mqtt.credentials";
    std::ofstream(credentials) << "username = vx36\npassword = hunter2\n";
    const fs::path config = directory / "serve.ini";
    std::ofstream(config) << "[serve]\nmqtt_credentials = " << credentials.string() << "\n";
    for (const auto mode : {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                            fs::perms::owner_read | fs::perms::owner_write}) {
        fs::permissions(credentials, mode);
        startServeOn({link(0) + ",name=one"}, {"--config", config.string()});
        ASSERT_TRUE(WaitFor([&] {
            return retained("test/line7/one/availability", 1) == std::vector<std::string>{"test/line7/one/availability online"};
        })) << serve->err();
        serve->signal(SIGTERM);
        EXPECT_EQ(serve->finish(kDeadlineMs), 0);
        const bool open = (mode & fs::perms::others_read) != fs::perms::none;
        EXPECT_EQ(Count(serve->err(), "warning: the MQTT credentials file " + credentials.string() +
                                          " has mode 0644: other users can read the password"),
                  open ? 1u : 0u)
            << serve->err();
        EXPECT_EQ(serve->err().find("hunter2"), std::string::npos);
        serve.reset();
    }
}

std::string UrlEncoded(const std::string& text)
{
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Every "expr" of a Grafana dashboard's JSON, its escapes undone.
std::vector<std::string> DashboardQueries(const std::string& json)
{
    std::vector<std::string> queries;
    const std::regex expr("\"expr\": \"((?:[^\"\\\\]|\\\\.)*)\"");
    for (std::sregex_iterator it(json.begin(), json.end(), expr), end; it != end; ++it) {
        std::string query;
        const std::string raw = (*it)[1].str();
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size())
                ++i;
            query += raw[i];
        }
        queries.push_back(query);
    }
    return queries;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

TEST_F(ServeLive, TheShippedRulesAndEveryDashboardQueryWorkOnTheLivePrometheus)
{
    ASSERT_TRUE(Executable(kPrometheus)) << kPrometheus << " is missing: install Debian's prometheus";
    // Module one with an open sensor on channel 6.
    sims[0] = std::make_unique<ChildProcess>(kSim, std::vector<std::string>{"--steady", "--open-circuit", "6", "--link", link(0)});
    ASSERT_TRUE(sims[0]->started()) << sims[0]->error();
    ASSERT_FALSE(sims[0]->firstLine(kDeadlineMs).empty()) << sims[0]->err();
    startSim(1);
    startServe(false);
    std::string text;
    ASSERT_TRUE(WaitFor([&] {
        text = metrics();
        return Has(text, "vx36_up{module=\"one\"} 1") && Has(text, "vx36_up{module=\"two\"} 1");
    })) << text;

    const fs::path source = fs::path(VX36_SOURCE_DIR);
    const int prometheusPort = FreePort();
    const fs::path config = directory / "prometheus.yml";
    std::ofstream(config) << "global:\n  scrape_interval: 250ms\n  evaluation_interval: 250ms\n"
                             "rule_files:\n  - "
                          << (source / "packaging/monitoring/vx36-rules.yml").string()
                          << "\nscrape_configs:\n  - job_name: vx36\n    static_configs:\n"
                             "      - targets: ['127.0.0.1:"
                          << metricsPort << "']\n";
    startPrometheus(config, prometheusPort);
    const auto query = [&](const std::string& promql) {
        return HttpGet(prometheusPort, "/api/v1/query?query=" + UrlEncoded(promql));
    };
    // Enough scrapes for a rate over 15 s.
    std::string answer;
    ASSERT_TRUE(WaitFor(
        [&] {
            answer = query("count_over_time(vx36_up{module=\"one\"}[15s])");
            std::smatch count;
            return std::regex_search(answer, count, std::regex("\"value\":\\[[0-9.]+,\"(\\d+)\"\\]")) &&
                   std::stoi(count[1].str()) >= 6;
        }))
        << answer;

    // The rules are loaded and healthy; the open sensor's alert is on its way.
    ASSERT_TRUE(WaitFor([&] {
        answer = HttpGet(prometheusPort, "/api/v1/alerts");
        return answer.find("\"alertname\":\"VX36SensorOpen\"") != std::string::npos;
    })) << answer;
    EXPECT_NE(answer.find("\"channel\":\"6\""), std::string::npos) << answer;
    EXPECT_EQ(answer.find("VX36ModuleDown"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("VX36ServeAbsent"), std::string::npos) << answer;
    const std::string rules = HttpGet(prometheusPort, "/api/v1/rules");
    for (const char* alert : {"VX36ServeAbsent", "VX36ModuleDown", "VX36PortNoAnswers", "VX36SensorOpen",
                              "VX36TemperatureOutOfRange"})
        EXPECT_NE(rules.find(std::string("\"name\":\"") + alert + "\""), std::string::npos) << alert << "\n" << rules;
    EXPECT_EQ(rules.find("\"health\":\"err"), std::string::npos) << rules;

    // Every query of the dashboard, as Grafana sends it for module one, gives data.
    std::ifstream file(source / "packaging/monitoring/vx36-dashboard.json");
    const std::string dashboard((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::vector<std::string> queries = DashboardQueries(dashboard);
    ASSERT_GE(queries.size(), 8u) << dashboard.substr(0, 200);
    for (const std::string& raw : queries) {
        const std::string promql =
            Replaced(Replaced(Replaced(raw, "$__rate_interval", "15s"), "$module", "one"), "$job", "vx36");
        answer = query(promql);
        EXPECT_NE(answer.find("\"status\":\"success\""), std::string::npos) << promql << "\n" << answer;
        EXPECT_EQ(answer.find("\"result\":[]"), std::string::npos) << "no data: " << promql << "\n" << answer;
    }
    // The variables' queries too: every module, and the job.
    answer = HttpGet(prometheusPort, "/api/v1/label/module/values?match[]=" + UrlEncoded("vx36_up{job=~\"vx36\"}"));
    EXPECT_NE(answer.find("\"one\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"two\""), std::string::npos) << answer;
    answer = HttpGet(prometheusPort, "/api/v1/label/job/values?match[]=vx36_up");
    EXPECT_NE(answer.find("\"vx36\""), std::string::npos) << answer;
}

TEST_F(ServeMqtt, HomeAssistantFindsADeviceAModuleAndLosesTheModulesThatLeaveTheConfig)
{
    ASSERT_TRUE(Executable(kMosquittoSub)) << kMosquittoSub << " is missing: install Debian's mosquitto-clients";
    startBrokerWith("allow_anonymous true\n");
    startSim(0);
    startSim(1);
    startServeOn({link(0) + ",name=one", link(1) + ",name=two"}, {"--mqtt-discovery"});
    std::vector<std::string> configs;
    ASSERT_TRUE(WaitFor([&] {
        configs = retained("homeassistant/#", 34);
        return configs.size() == 34;
    })) << configs.size() << "\n" << serve->err();
    int ofOne = 0;
    for (const std::string& config : configs) {
        EXPECT_NE(config.find("/vx36_test_line7/"), std::string::npos) << config;
        EXPECT_NE(config.find("\"availability\":[{\"topic\":\"test/line7/availability\"}"), std::string::npos) << config;
        ofOne += config.find("\"state_topic\":\"test/line7/one/state\"") != std::string::npos;
    }
    EXPECT_EQ(ofOne, 17);
    serve->signal(SIGTERM);
    EXPECT_EQ(serve->finish(kDeadlineMs), 0);
    EXPECT_NE(serve->err().find("Home Assistant's discovery under homeassistant/"), std::string::npos) << serve->err();
    serve.reset();

    // Module two leaves the config: its seventeen configs go, one's stay. The configs held are
    // counted alone: the removals themselves pass by as they are made.
    startServeOn({link(0) + ",name=one"}, {"--mqtt-discovery=homeassistant"});
    ASSERT_TRUE(WaitFor([&] {
        configs = retained("homeassistant/#", 34, 2, true);
        return configs.size() == 17;
    })) << configs.size() << "\n" << serve->err();
    for (const std::string& config : configs)
        EXPECT_NE(config.find("\"state_topic\":\"test/line7/one/state\""), std::string::npos) << config;
    // And the state they read: a temperature as Home Assistant's template finds it.
    const std::vector<std::string> state = retained("test/line7/one/state", 1);
    ASSERT_EQ(state.size(), 1u) << lastSubscriber;
    EXPECT_NE(state[0].find("\"temperatures\":[23.1,"), std::string::npos) << state[0];
}

}  // namespace
}  // namespace vx
