// The vx36 executable on network ports in real time, against vx36-sim behind its simulated
// gateways on 127.0.0.1: read over tcp:// and modbus-tcp://, a connection refused, and a scan of a
// pseudo-terminal and a gateway together.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cli/pty/Vx36Process.h"
#include "port/net/qt/LoopbackPorts.h"
#include "sim/pty/SimProcess.h"

namespace vx {
namespace {

using sim::test::SimProcess;
using test::Vx36Process;

// Runs the vx36 executable against vx36-sim serving as a raw TCP or Modbus TCP gateway, and checks
// both its output and its messages about the line rate. Start launches the simulator with --steady
// prepended and returns the address the simulator prints, so no port is chosen here. The
// parameterised test runs once per gateway kind, both by address and through a [Ports] alias in a
// temporary console settings file. Further tests cover a refused connection, an unknown scheme,
// and a scan that mixes a pseudo-terminal, a gateway and a refusing port.
constexpr int kDeadlineMs = 20000;

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Starts vx36 with `args`, waits up to kDeadlineMs, and returns its status with stdout and stderr.
Ran Vx36(const std::vector<std::string>& args)
{
    Vx36Process process(args);
    EXPECT_TRUE(process.started()) << process.error();
    Ran run;
    run.status = process.finish(kDeadlineMs);
    run.out = process.out();
    run.err = process.err();
    return run;
}

// vx36-sim started with `args`; its first line (a terminal's path or a gateway's address).
std::string Start(std::unique_ptr<SimProcess>& sim, std::vector<std::string> args)
{
    args.insert(args.begin(), "--steady");
    sim = std::make_unique<SimProcess>(args, kDeadlineMs);
    EXPECT_TRUE(sim->started()) << sim->error();
    // On a failed start the result is empty, and the callers' checks on the address then fail.
    return sim->started() ? sim->firstLine() : std::string();
}

class Vx36OverTheNetwork : public ::testing::TestWithParam<const char*> {};

TEST_P(Vx36OverTheNetwork, ReadsTheTemperaturesAndSaysTheGatewaySetsTheRate)
{
    std::unique_ptr<SimProcess> sim;
    const std::string address =
        Start(sim, {GetParam(), "0", "--baud", "19200", "--temps", "25.3,25,-0.5,0.1,0,99.9,-30,21.5"});
    ASSERT_EQ(address.rfind(std::string(GetParam()).substr(2) + "://127.0.0.1:", 0), 0u) << address;

    const Ran run = Vx36({"read", "temps", "--csv", "--port", address, "--baud", "19200"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each temperature is printed with one decimal, so "25" in the simulator's list appears as
    // 25.0.
    EXPECT_EQ(run.out, "channel,temperature\n1,25.3\n2,25.0\n3,-0.5\n4,0.1\n5,0.0\n6,99.9\n7,-30.0\n8,21.5\n");
    // vx36 reports on stderr that it does not set the rate on a network port, and names the rate
    // it was asked for.
    EXPECT_EQ(run.err, "vx36: " + address +
                           ": connected; the line rate is the gateway's own setting and is not set by vx36 "
                           "(19200 bit/s asked for)\n");

    // The same gateway as a [Ports] entry of the console's settings.
    const std::filesystem::path config = std::filesystem::temp_directory_path() /
                                         ("vx36-net-" + std::string(GetParam() + 2) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config / "vx36-console");
    std::ofstream(config / "vx36-console" / "vx36-console.conf") << "[Ports]\nCOM5=" << address << "\n";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // XDG_CONFIG_HOME is set only around this run, so vx36 finds COM5 in the console's settings.
    const Ran numbered = Vx36({"read", "temps", "--csv", "--port", "COM5", "--baud", "19200"});
    ::unsetenv("XDG_CONFIG_HOME");
    // The environment and the directory are restored before any ASSERT, because an ASSERT that
    // fails returns early and would leave them behind.
    std::filesystem::remove_all(config);
    ASSERT_EQ(numbered.status, 0) << numbered.err;
    EXPECT_EQ(numbered.out, run.out);
    // When the port is an alias, vx36 names both the alias and its address in the message.
    EXPECT_EQ(numbered.err.rfind("vx36: COM5 (" + address + "): connected;", 0), 0u) << numbered.err;
}

INSTANTIATE_TEST_SUITE_P(Gateways, Vx36OverTheNetwork, ::testing::Values("--tcp", "--modbus-tcp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The third character is 't' only for "--tcp", so "--modbus-tcp" is
                             // named ModbusTcp.
                             return std::string(info.param[2] == 't' ? "RawTcp" : "ModbusTcp");
                         });

TEST(Vx36OverTheNetworkFails, ARefusedConnectionIsAPortProblem)
{
    const test::RefusingPort refusing;
    // A non-empty error means the refusing port could not be set up.
    ASSERT_EQ(refusing.error(), "");
    const std::string address = "tcp://127.0.0.1:" + std::to_string(refusing.port());
    const Ran run = Vx36({"read", "--port", address});
    // Status 3 is what vx36 exits with when it cannot open a port, as opposed to 2 for a usage
    // error below.
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "vx36: error: cannot open " + address + ": connection refused by " + address +
                           ": nothing listens there, or the gateway takes one connection and has one already\n");
    // A scheme of no kind this program knows is a usage error.
    EXPECT_EQ(Vx36({"read", "--port", "udp://127.0.0.1:5020"}).status, 2);
}

TEST(Vx36ScanOverTheNetwork, FindsTheModuleOnATerminalAndTheOneBehindAGateway)
{
    std::unique_ptr<SimProcess> serial;
    std::unique_ptr<SimProcess> gateway;
    // The serial module answers at 38400 at station 4 and the gateway's module at station 5, so
    // each JSON entry shows which one it found.
    const std::string pty = Start(serial, {"--baud", "38400", "--address", "4"});
    const std::string address = Start(gateway, {"--modbus-tcp", "0", "--baud", "1200", "--address", "5"});
    ASSERT_FALSE(pty.empty());
    ASSERT_FALSE(address.empty());
    const test::RefusingPort refusing;
    const std::string refused = "tcp://127.0.0.1:" + std::to_string(refusing.port());

    // The refused port is listed with the others, and the scan still has to exit 0 after reporting
    // that port as unusable.
    const Ran run = Vx36({"scan", "--ports", pty + "," + address + "," + refused, "--json"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("{\"port\":\"" + pty + "\",\"device\":\"" + pty +
                           "\",\"kind\":\"serial\",\"rate\":38400,\"station\":4,\"probed_station\":0,\"baud_code\":7,"
                           "\"module_baud\":38400,\"module_temperature\":31.2}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("{\"port\":\"" + address + "\",\"device\":\"" + address +
                           "\",\"kind\":\"modbus-tcp\",\"rate\":null,\"station\":5,\"probed_station\":0,\"baud_code\":2,"
                           "\"module_baud\":1200,\"module_temperature\":31.2}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"state\":\"unusable\",\"rates\":[],\"modules\":0,\"seen\":[],\"reason\":\"cannot be opened: "
                           "connection refused by " + refused),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find(address + ": connected; the line rate is the gateway's own setting"), std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace vx
