// The vx36 executable against a Modbus slave nobody here wrote, in real time: pymodbus's RTU server
// (Debian's python3-pymodbus, tests/support/pymodbus_slave.py) on one end of a socat pseudo-terminal
// pair, answering at once as software slaves on a virtual pair do, and its Modbus TCP server on
// 127.0.0.1. The slave's own registers are the truth. Each test starts its own socat and pymodbus
// on free paths and ports and stops them; a missing tool fails the test and says so.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/LoopbackHttp.h"

namespace vx {
namespace {

using test::ChildProcess;
using test::FreePort;
using test::HttpGet;
namespace fs = std::filesystem;

// Runs the vx36 executable against pymodbus slaves whose registers are filled from the tables
// below, so every expected output is derived from the same numbers. The GenericSlave fixture
// checks the tools in SetUp, starts socat and pymodbus in a per-test temporary directory, and
// stops every child in TearDown. Each test first starts a slave, by startRtuSlave on end A of the
// pair or by startSlave with a TCP server, then calls vx36, which talks on end B or on a given
// address and keeps out and err. The tests cover read all, watch, set, scan, the serve metrics, a
// socat TCP bridge, and a slave that answers after a random delay.
constexpr int kDeadlineMs = 20000;
constexpr const char* kSocat = "/usr/bin/socat";
constexpr const char* kPython = "/usr/bin/python3";
#ifdef VX36_CLI_PATH
constexpr const char* kVx36 = VX36_CLI_PATH;
constexpr const char* kSlaveScript = VX36_PYMODBUS_SLAVE;
#else
// Without the macros these paths are empty, and the access check in SetUp fails with a message
// that names the macro.
constexpr const char* kVx36 = "";
constexpr const char* kSlaveScript = "";
#endif

// The slave's holding registers: station address 17, baud code 5 (9600), module temperature 31.2,
// eight temperatures (an open sensor on channel 5), eight offsets and eight sensor types.
constexpr int kTemps[8] = {231, -52, 1000, 0, -2048, 8499, 240, 199};
// Offsets are in tenths of a degree: 127 is 12.7 and -128 is -12.8.
constexpr int kOffsets[8] = {11, -12, 0, 0, 5, 0, 127, -128};
// A type of 1 is printed as PT1000 and a type of 0 as PT100 in the expected outputs.
constexpr int kTypes[8] = {1, 0, 1, 0, 0, 0, 0, 1};

std::string Registers()
{
    // Register 0 is the device type (36), 1 is the station address, 3 is the baud code and 5 is
    // the module temperature in tenths.
    std::string text = "0=36,1=17,2=256,3=5,4=8,5=312";
    for (int i = 0; i < 8; ++i) {
        // Channel i's temperature sits at 0x28+i, its offset at 0x1F4+i and its type at 0x258+i.
        // Channel 3's offset is therefore register 502.
        text += "," + std::to_string(0x28 + i) + "=" + std::to_string(kTemps[i]);
        text += "," + std::to_string(0x1F4 + i) + "=" + std::to_string(kOffsets[i]);
        text += "," + std::to_string(0x258 + i) + "=" + std::to_string(kTypes[i]);
    }
    return text;
}

std::string Tenths(int tenths)
{
    char text[16];
    // The value is in tenths with one decimal: -52 gives "-5.2", 8499 gives "849.9" and 0 gives
    // "0.0".
    std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
    return text;
}

// read all --json as it must read from those registers.
std::string ExpectedReadAll()
{
    std::string json = "{\"address\":17,\"baud\":9600,\"baud_code\":5,\"module_temperature\":31.2,\"channels\":[";
    for (int i = 0; i < 8; ++i) {
        // -2048 marks an open sensor, which is reported as a null temperature with open true
        // instead of as a number.
        json += std::string(i ? "," : "") + "{\"channel\":" + std::to_string(i + 1) + ",\"temperature\":" +
                (kTemps[i] == -2048 ? "null,\"open\":true" : Tenths(kTemps[i]) + ",\"open\":false") +
                ",\"offset\":" + Tenths(kOffsets[i]) + ",\"type\":\"" + (kTypes[i] ? "PT1000" : "PT100") + "\"}";
    }
    return json + "]}";
}

// The temperatures as each line of watch --json gives them.
std::string ExpectedTemperatures()
{
    std::string json = "\"temperatures\":[";
    for (int i = 0; i < 8; ++i)
        json += std::string(i ? "," : "") + (kTemps[i] == -2048 ? "null" : Tenths(kTemps[i]));
    return json + "]}";
}

bool WaitFor(const std::function<bool()>& done, int ms = kDeadlineMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // done is checked before the deadline, so a condition that is already true returns at once.
    // Otherwise the loop polls every 20 ms and gives false once `ms` has passed.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Something listens on 127.0.0.1:PORT, as the kernel's table says: a connection to find out would
// be one more client of a forking bridge, opening the serial device beside the test's own.
bool Listening(int port)
{
    std::ifstream table("/proc/net/tcp");
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, address, remote, state;
        fields >> slot >> address >> remote >> state;
        // 0A is the listening state in that table, so a connection that is merely established does
        // not count.
        if (address == local && state == "0A")
            return true;
    }
    return false;
}


class GenericSlave : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each missing tool stops the test with an ASSERT whose message says what to install.
        ASSERT_EQ(::access(kVx36, X_OK), 0) << "vx36 was not built beside this test (VX36_CLI_PATH)";
        ASSERT_EQ(::access(kSocat, X_OK), 0) << kSocat << " is missing: install Debian's socat (scripts/install-deps)";
        ChildProcess probe(kPython, {"-c", "import pymodbus"});
        ASSERT_TRUE(probe.started()) << kPython << " is missing: " << probe.error();
        ASSERT_EQ(probe.finish(kDeadlineMs), 0)
            << "pymodbus is missing: install Debian's python3-pymodbus (scripts/install-deps)\n" << probe.err();
        // The pid and the test name keep runs apart, and removing the directory first clears
        // whatever a crashed earlier run left.
        directory = fs::temp_directory_path() /
                    ("vx36-peer-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
        slaveEnd = (directory / "A").string();
        port = (directory / "B").string();
    }

    void TearDown() override
    {
        // The bridge holds end B and the slave holds end A, so both stop before the socat pair
        // that owns the terminals. Pointers that are null or never started are only reset.
        for (auto* process : {&bridge, &slave, &pair}) {
            if (*process && (*process)->started()) {
                (*process)->signal(SIGTERM);
                (*process)->finish(kDeadlineMs);
            }
            process->reset();
        }
        if (!directory.empty())
            fs::remove_all(directory);
    }

    // The socat pair and pymodbus's RTU server on its end A; vx36 opens end B.
    void startRtuSlave(std::vector<std::string> extra = {})
    {
        pair = std::make_unique<ChildProcess>(
            kSocat, std::vector<std::string>{"pty,raw,echo=0,link=" + slaveEnd, "pty,raw,echo=0,link=" + port});
        ASSERT_TRUE(pair->started()) << pair->error();
        // pymodbus is started only once both links exist, because before that it would open a path
        // that is not there yet.
        ASSERT_TRUE(WaitFor([&] { return fs::exists(slaveEnd) && fs::exists(port); })) << "socat made no pair\n" << pair->err();
        // `extra` is appended after the registers, for example the jitter options.
        std::vector<std::string> args = {kSlaveScript, "--rtu", slaveEnd, "--registers", Registers()};
        args.insert(args.end(), extra.begin(), extra.end());
        startSlave(args);
    }

    void startSlave(const std::vector<std::string>& args)
    {
        slave = std::make_unique<ChildProcess>(kPython, args);
        ASSERT_TRUE(slave->started()) << slave->error();
        // The script prints "ready" once it serves. Its later lines record the writes it receives,
        // so exactly one line is allowed here.
        ASSERT_TRUE(slave->waitForLines(1, kDeadlineMs)) << "pymodbus did not start\n" << slave->out() << slave->err();
        ASSERT_EQ(slave->out(), "ready\n") << slave->err();
    }

    // Runs vx36 on `on` (the pair's end B unless given); the status, with out and err kept.
    int vx36(std::vector<std::string> args, const std::string& on = "")
    {
        // The port and the rate go after the command's own arguments. Every call runs at 9600, the
        // rate that baud code 5 in the registers stands for.
        args.insert(args.end(), {"--port", on.empty() ? port : on, "--baud", "9600"});
        ChildProcess process(kVx36, args);
        EXPECT_TRUE(process.started()) << process.error();
        const int status = process.finish(kDeadlineMs);
        // out and err are overwritten by each call, so a test reads them before calling vx36
        // again.
        out = process.out();
        err = process.err();
        return status;
    }

    fs::path directory;
    std::string slaveEnd;
    std::string port;
    std::unique_ptr<ChildProcess> pair;
    std::unique_ptr<ChildProcess> slave;
    std::unique_ptr<ChildProcess> bridge;
    std::string out;
    std::string err;
};

TEST_F(GenericSlave, ReadAllGivesTheSlavesOwnRegisters)
{
    startRtuSlave();
    ASSERT_EQ(vx36({"read", "all", "--json"}), 0) << err;
    EXPECT_EQ(out, ExpectedReadAll() + "\n");
}

TEST_F(GenericSlave, WatchPollsGiveTheSlavesTemperatures)
{
    startRtuSlave();
    ASSERT_EQ(vx36({"watch", "--interval", "0", "--count", "5", "--json"}), 0) << err;
    std::istringstream lines(out);
    int polls = 0;
    // Each line of output is one poll, and every poll must carry all eight temperatures as the
    // registers hold them.
    for (std::string line; std::getline(lines, line); ++polls)
        EXPECT_NE(line.find(ExpectedTemperatures()), std::string::npos) << line;
    EXPECT_EQ(polls, 5) << out << err;
}

TEST_F(GenericSlave, SetIsVerifiedAndTheSlaveHoldsWhatWasWritten)
{
    startRtuSlave();
    ASSERT_EQ(vx36({"set", "offset", "3", "-0.5"}), 0) << err;
    // 0x01F6 = 502; -5 tenths as the register holds it.
    ASSERT_TRUE(slave->waitForLines(2, kDeadlineMs)) << slave->out();
    EXPECT_EQ(slave->out(), "ready\nwrite 502=65531\n");
    ASSERT_EQ(vx36({"set", "type", "2", "pt1000"}), 0) << err;
    // Channel 2's type is register 0x258 + 1 = 601, and pt1000 is written as 1.
    ASSERT_TRUE(slave->waitForLines(3, kDeadlineMs)) << slave->out();
    EXPECT_EQ(slave->out(), "ready\nwrite 502=65531\nwrite 601=1\n");
}

TEST_F(GenericSlave, ScanFindsTheSlaveAtItsAddressAndRate)
{
    startRtuSlave();
    ChildProcess process(kVx36, {"scan", "--ports", port, "--json"});
    ASSERT_TRUE(process.started()) << process.error();
    ASSERT_EQ(process.finish(kDeadlineMs), 0) << process.out() << process.err();
    const std::string& json = process.out();
    EXPECT_NE(json.find("\"rate\":9600"), std::string::npos) << json;
    EXPECT_NE(json.find("\"station\":17"), std::string::npos) << json;
    EXPECT_NE(json.find("\"module_temperature\":31.2"), std::string::npos) << json;
    // The output must not contain the word "several".
    EXPECT_EQ(json.find("several"), std::string::npos) << json;
}

TEST_F(GenericSlave, ServePublishesTheSlavesValuesExactly)
{
    startRtuSlave();
    const int metricsPort = FreePort();
    ChildProcess serve(kVx36, {"serve", "--module", port + ",name=peer", "--interval", "0.2", "--metrics",
                               "127.0.0.1:" + std::to_string(metricsPort)});
    ASSERT_TRUE(serve.started()) << serve.error();
    std::string text;
    // The loop polls until the module is up and its offsets have been published, since the first
    // scrape may come before any poll.
    const bool up = WaitFor([&] {
        text = HttpGet(metricsPort, "/metrics");
        return text.find("vx36_up{module=\"peer\"} 1\n") != std::string::npos &&
               text.find("vx36_offset_celsius{") != std::string::npos;
    });
    // serve is stopped before `up` is asserted, so a timeout still leaves no process behind and
    // its stderr can be shown.
    serve.signal(SIGTERM);
    EXPECT_EQ(serve.finish(kDeadlineMs), 0) << serve.err();
    ASSERT_TRUE(up) << text << serve.err();
    std::vector<std::string> lines = {"vx36_module_temperature_celsius{module=\"peer\"} 31.2",
                                      "vx36_module_address{module=\"peer\"} 17",
                                      "vx36_module_baud_code{module=\"peer\"} 5"};
    for (int i = 0; i < 8; ++i) {
        const std::string labels = "{module=\"peer\",channel=\"" + std::to_string(i + 1) + "\"}";
        // An open channel gets no temperature sample but still gets sensor_open 1.
        if (kTemps[i] != -2048)
            lines.push_back("vx36_temperature_celsius" + labels + " " + Tenths(kTemps[i]));
        lines.push_back("vx36_sensor_open" + labels + (kTemps[i] == -2048 ? " 1" : " 0"));
        lines.push_back("vx36_offset_celsius" + labels + " " + Tenths(kOffsets[i]));
    }
    for (const std::string& line : lines)
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
    std::size_t samples = 0;
    for (auto at = text.find("\nvx36_temperature_celsius{"); at != std::string::npos;
         at = text.find("\nvx36_temperature_celsius{", at + 1))
        ++samples;
    // Exactly one channel holds -2048, so seven of the eight channels have a temperature sample.
    EXPECT_EQ(samples, 7u) << text;
}

TEST_F(GenericSlave, ReadOverARawTcpBridgeToTheSerialPair)
{
    startRtuSlave();
    const int tcpPort = FreePort();
    // fork gives each TCP client its own opening of end B. reuseaddr lets the listener bind even
    // if the port was just in use.
    bridge = std::make_unique<ChildProcess>(
        kSocat, std::vector<std::string>{"TCP-LISTEN:" + std::to_string(tcpPort) + ",bind=127.0.0.1,fork,reuseaddr",
                                         "FILE:" + port + ",raw"});
    ASSERT_TRUE(bridge->started()) << bridge->error();
    ASSERT_TRUE(WaitFor([&] { return Listening(tcpPort); })) << bridge->err();
    ASSERT_EQ(vx36({"read", "all", "--json"}, "tcp://127.0.0.1:" + std::to_string(tcpPort)), 0) << err;
    EXPECT_EQ(out, ExpectedReadAll() + "\n");
}

TEST_F(GenericSlave, ReadOverModbusTcpFromPymodbusTcpServer)
{
    const int tcpPort = FreePort();
    // No socat pair is needed here, because pymodbus itself serves Modbus TCP on the free port.
    startSlave({kSlaveScript, "--tcp", std::to_string(tcpPort), "--registers", Registers()});
    ASSERT_EQ(vx36({"read", "all", "--json"}, "modbus-tcp://127.0.0.1:" + std::to_string(tcpPort)), 0) << err;
    EXPECT_EQ(out, ExpectedReadAll() + "\n");
}

// pymodbus holds each answer a random 0 to 700 ms (seeded): every read is the slave's own values or
// an honest failure (status 4: no answer, or answered late), never another request's values.
TEST_F(GenericSlave, AJitteredSlaveReadsRightOrFailsHonestly)
{
    startRtuSlave({"--jitter", "700", "--seed", "3"});
    std::string temps = "{\"channels\":[";
    for (int i = 0; i < 8; ++i)
        temps += std::string(i ? "," : "") + "{\"channel\":" + std::to_string(i + 1) + ",\"temperature\":" +
                 (kTemps[i] == -2048 ? "null,\"open\":true}" : Tenths(kTemps[i]) + ",\"open\":false}");
    temps += "]}\n";
    int right = 0;
    int honest = 0;
    int wrong = 0;
    // Each run is tallied as right (status 0 and the exact temperatures) or honest (status 4 with
    // no output). Anything else is a failure that prints the run.
    for (int run = 0; run < 6; ++run) {
        const int status = vx36({"read", "temps", "--json"});
        if (status == 0 && out == temps) {
            ++right;
        } else if (status == 4 && out.empty()) {
            ++honest;
        } else {
            ++wrong;
            ADD_FAILURE() << "run " << run << ": status " << status << "\n" << out << err;
        }
    }
    EXPECT_EQ(wrong, 0) << "right " << right << ", honest failures " << honest;
    // The tallies are recorded in the test's report even when every run passed.
    RecordProperty("right", right);
    RecordProperty("honest", honest);
}

}  // namespace
}  // namespace vx
