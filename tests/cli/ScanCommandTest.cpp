// vx36 scan in virtual time over the simulated line: the table and JSON it prints, a bus scan, and
// its exit status for every kind of end.

#include <gtest/gtest.h>

#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliMessages.h"
#include "sim/SimLine.h"
#include "support/MemorySettingsStore.h"
#include "support/VirtualEventLoop.h"
#include "support/VirtualScheduler.h"

#include "scan/ScanTiming.h"

namespace vx {
namespace {

// Builds a non-realistic module at the given rate and station; the rate must be one
// RunnableModuleBaudCode maps, since its result is dereferenced. moduleTenths is 300 plus the
// address, so station 4 reads 304 tenths (30.4 °C) and station 12 reads 31.2 °C, as the expected
// tables show.
sim::ModuleConfig Module(std::int32_t rate, int address)
{
    sim::ModuleConfig config;
    config.realistic = false;
    config.moduleBaudCode = *RunnableModuleBaudCode(rate);
    config.stationAddress = address;
    config.moduleTenths = static_cast<std::int16_t>(300 + address);
    return config;
}

// The clock, event loop, simulated line and environment all share one VirtualScheduler, so waits
// cost no real time and elapsed times come out exact.
class ScanCommand : public ::testing::Test {
protected:
    // The one factory over the simulated line: COM1 to COM<comCount> are /dev/sim1 ..., and a
    // device path /dev/simN is port N.
    PortLibrary library(const std::string& name)
    {
        PortLibrary lib;
        lib.comm = &line;
        // Only COM1 to COM<comCount> get a device, so chooseCom fails for any higher COM number.
        for (int n = 1; n <= comCount; ++n)
            lib.comNumbers[n] = "/dev/sim" + std::to_string(n);
        // The text returned here follows "cannot be opened: " in the scan's report: kBusy gives
        // the busy message, and any other code gives "no such device".
        lib.explainOpenFailure = [](const std::string& device, int rc) {
            return rc == Sio::kBusy ? "busy: another program has " + device + " open" : "no such device (" + device + ")";
        };
        // An empty name returns the library with no port chosen.
        if (name.empty())
            return lib;
        if (const std::optional<int> com = ComNumberOf(name)) {
            if (!lib.chooseCom(*com)) {
                lib.comm = nullptr;
                lib.error = name + " is not a port on this machine";
            }
        } else if (name.rfind("/dev/sim", 0) == 0) {
            // substr(8) skips the eight characters of "/dev/sim", so "/dev/sim1" opens port 1.
            lib.port = std::stoi(name.substr(8));
            lib.label = lib.device = name;
        } else {
            lib.comm = nullptr;
            lib.error = "\"" + name + "\" is not a port this program knows";
            lib.unknownKind = true;
        }
        return lib;
    }

    int run(std::vector<std::string> args)
    {
        // Both streams are cleared so a test that runs twice sees only the second run's output.
        out.str("");
        err.str("");
        return RunCli(args, env);
    }

    int comCount = 6;
    test::VirtualScheduler clock;
    test::VirtualEventLoop loop{clock};
    sim::SimLine line{clock};
    test::MemorySettingsStore settings;
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    // The factory lambda captures this, so changes to comCount or line take effect on the next
    // run; the one clock is passed for both clock parameters.
    CliEnvironment env{[this](const std::string& name) { return library(name); }, settings, clock, clock, loop, out, err, in};
};

TEST_F(ScanCommand, EveryPortAtOnceATableOfModulesThenThePortsWithoutOne)
{
    // COM1 to COM6 exist (COM7 to COM16 do not): two modules, a busy port, a port whose device has
    // gone, a silent one, and one where two modules share the bus and garble station 0.
    line.addSilentPort(1);
    // COM4 is given nothing, so opening it fails with a non-busy code, which produces the "no such
    // device" line.
    line.attachModule(2, Module(38400, 4));
    line.addBusyPort(3);
    line.attachModule(5, Module(9600, 1));
    line.attachModule(6, Module(2400, 7));
    line.addModule(6, Module(2400, 8));

    // Exit is kOk although four ports had no module, because modules were found. The ScanEnds
    // cases show kNoReply when nothing answers and kPort when no port opens.
    ASSERT_EQ(run({"scan"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(),
              "port  device     rate   station  module baud     module temp\n"
              "COM2  /dev/sim2  38400  4        38400 (code 7)  30.4 °C\n"
              "COM5  /dev/sim5  9600   1        9600 (code 5)   30.1 °C\n"
              "\n"
              "COM1  /dev/sim1  no module answered at 9600, 19200, 38400, 4800, 2400, 1200, 600, 300 bit/s; each probe "
              "waited 50 ms for an answer to start (a slower module: give --answer-time MS)\n"
              "COM3  /dev/sim3  cannot be opened: busy: another program has /dev/sim3 open\n"
              "COM4  /dev/sim4  cannot be opened: no such device (/dev/sim4)\n"
              "COM6  /dev/sim6  no module answered at 9600, 19200, 38400, 4800, 2400, 1200, 600, 300 bit/s; seen: a "
              "damaged reply (bad CRC) at 2400 bit/s (several modules on one bus answer station 0 at once and garble "
              "it: scan the bus with --port COM6 --stations 1-247); each probe waited 50 ms for an answer to start (a "
              "slower module: give --answer-time MS)\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(ScanCommand, ChosenPortsAsJson)
{
    line.addSilentPort(1);
    line.attachModule(4, Module(19200, 12));
    // The ports array follows the --ports order. COM4 answered at 19200, so its rates end there,
    // while the silent /dev/sim1 lists all eight rates. COM9 is past comCount, so it is unusable
    // with an empty device.
    ASSERT_EQ(run({"scan", "--ports", "COM4,/dev/sim1,COM9", "--json"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(),
              "{\"modules\":[{\"port\":\"COM4\",\"device\":\"/dev/sim4\",\"kind\":\"serial\",\"rate\":19200,"
              "\"station\":12,\"probed_station\":0,\"baud_code\":6,\"module_baud\":19200,\"module_temperature\":31.2}],"
              "\"ports\":[{\"port\":\"COM4\",\"device\":\"/dev/sim4\",\"kind\":\"serial\",\"state\":\"found\","
              "\"rates\":[9600,19200],\"modules\":1,\"seen\":[]},"
              "{\"port\":\"/dev/sim1\",\"device\":\"/dev/sim1\",\"kind\":\"serial\",\"state\":\"silent\","
              "\"rates\":[9600,19200,38400,4800,2400,1200,600,300],\"modules\":0,\"seen\":[]},"
              "{\"port\":\"COM9\",\"device\":\"\",\"kind\":\"serial\",\"state\":\"unusable\",\"reason\":\"cannot be "
              "opened: not a port on this machine ('vx36 ports' lists them)\"}],\"elapsed_ms\":2789}\n");
}

TEST_F(ScanCommand, ABusScanFindsEachModuleByItsStationAndNeverAsksStationZero)
{
    line.attachModule(1, Module(19200, 3));
    line.addModule(1, Module(19200, 12));
    ASSERT_EQ(run({"scan", "--port", "COM1", "--baud", "19200", "--stations", "1-20"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(),
              "port  device     rate   station  module baud     module temp\n"
              "COM1  /dev/sim1  19200  3        19200 (code 6)  30.3 °C\n"
              "COM1  /dev/sim1  19200  12       19200 (code 6)  31.2 °C\n");
    // frame[0] is the station address of each written Modbus frame, so no probe went to station 0.
    for (const ByteFrame& frame : line.written(1))
        EXPECT_NE(frame[0], 0);
    // One probe each for stations 1 to 20, plus one temperature read for each of the two modules
    // found.
    EXPECT_EQ(line.written(1).size(), 20u + 2u);  // a probe a station, and two module temperatures
}

TEST_F(ScanCommand, ABusScanShowsTheStationItIsAtAndTheModulesFoundOnATerminalOnly)
{
    line.attachModule(1, Module(19200, 3));
    line.addModule(1, Module(19200, 12));
    const std::vector<std::string> args = {"scan", "--port", "COM1", "--baud", "19200", "--stations", "1-20"};
    ASSERT_EQ(run(args), Exit::kOk) << err.str();
    EXPECT_EQ(err.str(), "");
    // With errIsTerminal set, progress lines go to err. "\r\x1b[K" returns to the start of the
    // line and erases it before each step, and the last step clears it again.
    env.errIsTerminal = true;
    ASSERT_EQ(run(args), Exit::kOk) << err.str();
    const std::string shown = err.str();
    for (const char* step : {"\r\x1b[Kvx36: station 1 of 20, 0 modules found\r", "station 3 of 20, 1 module found (3)\r",
                             "station 20 of 20, 2 modules found (3, 12)\r\x1b[K"})
        EXPECT_NE(shown.find(step), std::string::npos) << step << "\n" << shown;
    // The results on standard output are untouched by it.
    EXPECT_EQ(out.str().rfind("port  device     rate   station", 0), 0u) << out.str();
}

TEST_F(ScanCommand, ABusScanTakesNoLongerThanItSaysASilentStationCostingOneProbesWait)
{
    line.attachModule(1, Module(9600, 3));
    env.errIsTerminal = true;
    const std::uint64_t start = clock.elapsed();
    ASSERT_EQ(run({"scan", "--port", "COM1", "--baud", "9600", "--stations", "1-247"}), Exit::kOk) << err.str();
    const std::uint64_t tookMs = clock.elapsed() - start;
    const std::string shown = err.str();
    const std::size_t at = shown.find("bit/s: up to ");
    ASSERT_NE(at, std::string::npos) << shown;
    // at + 13 skips the 13 characters of "bit/s: up to ", so stoi reads the promised number of
    // seconds.
    const int promisedS = std::stoi(shown.substr(at + 13));
    EXPECT_LE(tookMs, static_cast<std::uint64_t>(promisedS) * 1000) << shown;
    // 246 silent stations, each a probe's wait (129 ms at 9600 bit/s) and a poll's 2 ms at most,
    // and the one module's answer and its temperature.
    EXPECT_LE(tookMs, 246u * (ProbeWaitMs(9600) + 2) + 1000u);
}

TEST_F(ScanCommand, AModuleSlowerThanTheProbesWaitIsSaidToBeThereNotMissing)
{
    sim::ModuleConfig slow = Module(9600, 1);
    // The answer starts after 150 ms, well after the 50 ms probe wait. So the exit is kNoReply,
    // yet the report says a module is there rather than that none answered.
    slow.answerDelayMs = 150;  // past the scan's 50 ms allowance, within the quiet after it
    line.attachModule(1, slow);
    EXPECT_EQ(run({"scan", "--ports", "COM1", "--baud", "9600"}), Exit::kNoReply);
    EXPECT_NE(out.str().find("1 answer came after the probe's wait and was not used: a module slower than 50 ms is "
                             "there; scan again with a longer --answer-time MS"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find("no module answered"), std::string::npos) << out.str();
}

TEST_F(ScanCommand, CtrlCStopsItAndWhatWasFoundIsPrinted)
{
    line.attachModule(1, Module(9600, 2));
    line.addSilentPort(2);
    const std::uint64_t start = clock.elapsed();
    // The check becomes true once 500 virtual ms have passed. COM1 answers at 9600 before then,
    // and COM2's scan is cut short.
    env.interrupted = [&] { return clock.elapsed() - start >= 500; };
    EXPECT_EQ(run({"scan", "--ports", "COM1,COM2"}), Exit::kInterrupted);
    // Column widths follow the content: the rate column is narrower here than in the first test,
    // where 38400 has five digits.
    EXPECT_EQ(out.str(),
              "port  device     rate  station  module baud    module temp\n"
              "COM1  /dev/sim1  9600  2        9600 (code 5)  30.2 °C\n"
              "\n"
              "COM2  /dev/sim2  not scanned to its end (stopped)\n");
    // The interrupted port is closed, not left open.
    EXPECT_FALSE(line.isOpen(2));
}

TEST_F(ScanCommand, TheAnswerTimeLengthensEveryWait)
{
    line.addSilentPort(1);
    ASSERT_EQ(run({"scan", "--ports", "COM1", "--baud", "9600", "--answer-time", "200", "--json"}), Exit::kNoReply);
    // The probe and its answer at 9600 bit/s (9 + 16 ms), the silence (4 ms), + 200 + 50 ms margin,
    // from the first tick after the start; then the quiet after it: 200 + 4 + 50 ms.
    EXPECT_NE(out.str().find("\"elapsed_ms\":534}"), std::string::npos) << out.str();
}

// name becomes the test's suffix through the generator lambda at the end of the instantiation; err
// is the exact text expected on standard error.
struct EndCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;
};

class ScanEnds : public ScanCommand, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ScanEnds, WithTheStatusOfWhatHappened)
{
    const EndCase& c = GetParam();
    // Every case sees a silent COM1 and a busy COM2. COM3 has nothing attached, and COM40 is past
    // comCount.
    line.addSilentPort(1);
    line.addBusyPort(2);
    EXPECT_EQ(run(c.args), c.status) << out.str() << err.str();
    EXPECT_EQ(err.str(), c.err);
}

// NoModuleOnAPortThatOpened gets kNoReply because silent COM1 opened. NoPortOpened gets kPort
// because COM2 is busy, COM3 fails and COM40 does not exist.
INSTANTIATE_TEST_SUITE_P(
    Cli, ScanEnds,
    ::testing::Values(
        EndCase{"NoModuleOnAPortThatOpened", {"scan", "--ports", "COM1-COM3", "--baud", "9600"}, Exit::kNoReply, ""},
        EndCase{"NoPortOpened", {"scan", "--ports", "COM2,COM3,COM40"}, Exit::kPort, ""},
        EndCase{"AnArgument", {"scan", "COM1"}, Exit::kUsage, "vx36: error: scan takes no arguments\nTry 'vx36 scan --help'.\n"},
        EndCase{"APortOfNoKnownKind",
                {"scan", "--ports", "COM1,udp://10.0.0.5:7"},
                Exit::kUsage,
                "vx36: error: \"udp://10.0.0.5:7\" is not a port this program knows\nTry 'vx36 scan --help'.\n"},
        EndCase{"StationZeroOnABus",
                {"scan", "--port", "COM1", "--stations", "0-5"},
                Exit::kUsage,
                "vx36: error: --stations 0-5: station 0 is not scanned: every module on a bus answers it at once\n"
                "Try 'vx36 scan --help'.\n"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
