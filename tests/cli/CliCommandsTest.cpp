// The commands of vx36 in virtual time, over the simulated line: what they print, what they write,
// and the exit status of every kind of failure. The real executable on a pseudo-terminal is tested
// in pty/.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/CliCommands.h"
#include "cli/CliMessages.h"
#include "cli/RepeatLimiter.h"
#include "core/Calibration.h"
#include "core/Profile.h"
#include "module/Modbus.h"
#include "port/ForwardingPComm.h"
#include "serve/MetricsServer.h"
#include "serve/StatePublisher.h"
#include "sim/SimLine.h"
#include "support/MemorySettingsStore.h"
#include "support/VirtualEventLoop.h"
#include "support/VirtualScheduler.h"
#include "support/VirtualWallClock.h"

namespace vx {
namespace {

using sim::ModuleConfig;

// Reads the whole file as bytes into a string. Binary mode keeps the CRLF row ends of the CSV
// records intact, so the tests can count "\r\n". A file that cannot be opened gives an empty
// string, which the checks then see as missing content.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Counts non-overlapping occurrences: each search resumes just past the previous match, so
// Count("aaaa", "aa") is 2, not 3. The tests use it to count lines ("\n" or "\r\n") and fields
// (",").
std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The simulated line, with a look at every frame written (to make the module misbehave at a chosen
// moment).
class HookedLine : public ForwardingPComm {
public:
    explicit HookedLine(sim::SimLine& line) : ForwardingPComm(line) {}
    // Called only after the inner write has returned, with a copy of the bytes. Tests use it to
    // set a module fault or the interrupt flag at the moment a chosen request goes out. The
    // expectations of those tests show that a change made here governs the module's answer to that
    // same frame.
    std::function<void(const ByteFrame&)> onWrite;
    std::map<int, int> openResults;  // what sio_open answers for a port, in place of the line

    // A port listed in openResults gets the stored code and the simulated line is never asked.
    // Every other port is opened on the line as usual. This lets a test give a port a failure that
    // the simulated line itself does not model.
    int sio_open(int port) override
    {
        const auto refused = openResults.find(port);
        return refused == openResults.end() ? inner().sio_open(port) : refused->second;
    }

    // The write goes to the line first and its count is returned unchanged. The hook is handed the
    // whole buffer, whatever count the line reported.
    int sio_write(int port, const std::uint8_t* buf, int len) override
    {
        const int written = inner().sio_write(port, buf, len);
        if (onWrite)
            onWrite(ByteFrame(buf, buf + len));
        return written;
    }
};

// Each test gets a module on COM1 with CH2 open, a COM2 where nothing answers, an empty in-memory
// settings store, its own temporary directory and a virtual clock starting at zero.
class CliTest : public ::testing::Test {
protected:
    CliTest()
    {
        ModuleConfig config;
        // Fixed readings, so expected text can name exact temperatures such as 23.1 °C on CH1. The
        // tests that attach another module set this on their own config too.
        config.realistic = false;
        // Index 1 is the second channel: every expected output shows CH2 as open, with null in
        // JSON and 0xF800 in the register dump.
        config.openCircuit[1] = true;
        // Port 1 is COM1. Tests that attach another module to the same port reassign this pointer,
        // so the checks on module-> look at the new one.
        module = &line.attachModule(1, config);
        // COM2 opens but nothing answers there. This gives the "no answer from station 0 on COM2"
        // messages for a port that exists.
        line.addSilentPort(2);
        env.now = [this] {
            // 10:00:00.000 when the test starts, in virtual time.
            const std::uint64_t ms = clock.elapsed();
            char text[64];
            // Minutes and seconds come from the virtual clock and wrap at 60, while the hour is
            // fixed at 10. For example, 1536 ms elapsed formats as 2024-05-01T10:00:01.536+02:00,
            // which is the third watch row expected further down.
            std::snprintf(text, sizeof text, "2024-05-01T10:%02llu:%02llu.%03llu+02:00",
                          static_cast<unsigned long long>(ms / 60000 % 60),
                          static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
            return std::string(text);
        };
        // Ctrl-C once so many lines are out.
        env.interrupted = [this] {
            // interruptNow lets a hook stop a run at a chosen frame. interruptAfterLines counts
            // every newline printed so far in this run, since run() empties out. With 3, Ctrl-C is
            // seen once three lines are out. Zero turns the line count off.
            return interruptNow || (interruptAfterLines > 0 && Count(out.str(), "\n") >= interruptAfterLines);
        };
        // The directory is named after the running test, so no two tests share files. Removing it
        // first clears whatever an aborted earlier run left behind.
        directory = std::filesystem::temp_directory_path() /
                    ("vx36-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
    }
    // Removes the profiles, records and FIFOs the test made, including any a failed assertion left
    // behind.
    ~CliTest() override { std::filesystem::remove_all(directory); }

    // The one factory, as the program has it, over the simulated line: COM1 and COM2.
    PortLibrary library(const std::string& portName)
    {
        // Mirrors the program's port factory over the simulated line. COM1 and COM2 map to the
        // simulated devices. Every open failure other than kBusy is explained as a missing device.
        PortLibrary lib;
        lib.comm = &hooked;
        lib.comNumbers = {{1, "/dev/sim1"}, {2, "/dev/sim2"}};
        lib.explainOpenFailure = [](const std::string& device, int rc) {
            return rc == Sio::kBusy ? "busy: another program has " + device + " open" : "no such device (" + device + ")";
        };
        // An empty name gives back the library with no COM chosen and no error set.
        if (portName.empty())
            return lib;
        // A name that is not a COM number, or a number without a device, leaves comm null and sets
        // error. This is how COM7 ends with kPort and the words "COM7 is not a port on this
        // machine", with no open attempted.
        const std::optional<int> com = ComNumberOf(portName);
        if (!com || !lib.chooseCom(*com)) {
            lib.comm = nullptr;
            lib.error = portName + " is not a port on this machine";
        }
        return lib;
    }

    // Each run starts with empty output streams and new input. clear() resets the end-of-file
    // state an earlier run may have left by reading all its input. Without it, the next run's
    // prompt would read nothing.
    int run(std::vector<std::string> args, const std::string& input = "")
    {
        out.str("");
        err.str("");
        in.clear();
        in.str(input);
        // Returns the exit status, one of the Exit constants, for comparison by the tests.
        return RunCli(args, env);
    }

    // Counts only the temperature block requests to station 0 (eight registers from CH1) among the
    // frames COM1 received. Writes and address reads are not counted. A retried temperature read
    // matches again, so it counts twice.
    std::size_t pollsSeen() const
    {
        std::size_t polls = 0;
        for (const ByteFrame& frame : line.written(1))
            polls += frame == ReadRequest(0, Reg::kTemperature1, 8);
        return polls;
    }

    std::string path(const char* name) const { return (directory / name).string(); }

    // Members are built in the order declared. loop, line and hooked take the clock or the line by
    // reference, and env refers to settings, clock, loop and the three streams. Each must stay
    // declared above whatever uses it.
    test::VirtualScheduler clock;
    test::VirtualEventLoop loop{clock};
    sim::SimLine line{clock};
    HookedLine hooked{line};
    // Set in the constructor to the module on COM1, and reassigned when a test attaches another
    // one there.
    sim::SimModule* module = nullptr;
    test::MemorySettingsStore settings;
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    // The factory calls library() on each use. Each run therefore sees hooked.openResults, busy
    // ports and attached modules as they are at that moment.
    CliEnvironment env{[this](const std::string& portName) { return library(portName); }, settings, clock, clock, loop, out, err, in};
    std::size_t interruptAfterLines = 0;
    bool interruptNow = false;
    std::filesystem::path directory;
};

// ---- read -------------------------------------------------------------------------------------

struct ReadCase {
    // Words appended after "read", such as "temps --json", following the fixed port and rate
    // options.
    std::vector<std::string> args;
    // The whole expected standard output, compared exactly, padding included.
    const char* out;
};

class Reads : public CliTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Reads, PrintValuesByNameOrAsJsonOrCsvAndAnOpenSensorIsAReading)
{
    const ReadCase& c = GetParam();
    // Port and rate are given on the command line, so the console's saved choice in settings is
    // never consulted.
    std::vector<std::string> args = {"--port", "COM1", "--baud", "9600", "read"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run(args), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(), c.out);
    // A successful read writes nothing to standard error, so scripts can treat any text there as a
    // warning.
    EXPECT_EQ(err.str(), "");
}

// The values are the simulated module's fixed readings. CH2 is open because of the fixture: shown
// as "open" in text and CSV, and as temperature null with open true in JSON.
INSTANTIATE_TEST_SUITE_P(
    Cli, Reads,
    ::testing::Values(
        ReadCase{{},
                 "CH1     23.1 °C\nCH2     open   \nCH3     23.5 °C\nCH4     22.6 °C\nCH5     24.0 °C\nCH6     21.9 °C\n"
                 "CH7     23.3 °C\nCH8     22.5 °C\n"},
        ReadCase{{"temps", "--json"},
                 "{\"channels\":[{\"channel\":1,\"temperature\":23.1,\"open\":false},{\"channel\":2,\"temperature\":null,"
                 "\"open\":true},{\"channel\":3,\"temperature\":23.5,\"open\":false},{\"channel\":4,\"temperature\":22.6,"
                 "\"open\":false},{\"channel\":5,\"temperature\":24.0,\"open\":false},{\"channel\":6,\"temperature\":21.9,"
                 "\"open\":false},{\"channel\":7,\"temperature\":23.3,\"open\":false},{\"channel\":8,\"temperature\":22.5,"
                 "\"open\":false}]}\n"},
        ReadCase{{"temps", "--csv"},
                 "channel,temperature\n1,23.1\n2,open\n3,23.5\n4,22.6\n5,24.0\n6,21.9\n7,23.3\n8,22.5\n"},
        ReadCase{{"types", "--csv"}, "channel,type\n1,PT100\n2,PT100\n3,PT100\n4,PT100\n5,PT100\n6,PT100\n7,PT100\n8,PT100\n"},
        ReadCase{{"address"}, "address             1\n"},
        ReadCase{{"baud", "--json"}, "{\"baud\":9600,\"baud_code\":5}\n"},
        ReadCase{{"module-temp", "--csv"}, "module_temperature\n31.2\n"}));

TEST_F(CliTest, ReadAllReadsEverythingInSixRequests)
{
    // Options placed after the subcommand are accepted as well as before it.
    ASSERT_EQ(run({"read", "all", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    // Everything read all shows arrives in six frames on COM1. Grouping the registers differently
    // into requests would change this count.
    EXPECT_EQ(line.written(1).size(), 6u);
    EXPECT_NE(out.str().find("baud                9600 (code 5)\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("CH2          open        0.0 °C  PT100\n"), std::string::npos) << out.str();
}

TEST_F(CliTest, ColourOnlyWhereTheOutputIsATerminal)
{
    env.colourAllowed = true;
    ASSERT_EQ(run({"read", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    // colourAllowed alone gives no escape codes while standard output is no terminal.
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
    env.outIsTerminal = true;
    ASSERT_EQ(run({"read", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    // Yellow for an open channel, with the padding inside the escape sequence.
    EXPECT_NE(out.str().find("\x1b[33m    open\x1b[0m"), std::string::npos) << out.str();
    env.colourAllowed = false;
    // outIsTerminal without colourAllowed gives plain text again.
    ASSERT_EQ(run({"read", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
}

TEST_F(CliTest, VerboseShowsEveryFrameOnStandardError)
{
    // --verbose goes to standard error only, so standard output still holds just the value.
    ASSERT_EQ(run({"read", "address", "--verbose", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    EXPECT_EQ(out.str(), "address             1\n");
    // A header naming COM, device, rate and station, then each frame sent and received in
    // hexadecimal.
    EXPECT_EQ(err.str(), "vx36: COM1 (/dev/sim1) at 9600 bit/s, station 0\n"
                         "vx36: sent     00 03 00 01 00 01 D4 1B\n"
                         "vx36: received 00 03 02 00 01 44 44\n");
}

TEST_F(CliTest, WithoutPortAndRateTheConsolesSavedChoiceIsUsed)
{
    // The window saved the second port of its list at the seventh rate, 19200.
    ModuleConfig config;
    // Baud code 6 makes the module on COM2 listen at the saved rate. Station 33 tells its answer
    // apart from the fixture's module, whose address is 1.
    config.moduleBaudCode = 6;
    config.stationAddress = 33;
    line.attachModule(2, config);
    // The console's keys: ComPort holds a COM number and Baudrate a rate code, not bit/s.
    settings.write("vx36-console", "Config", "ComPort", "2");
    settings.write("vx36-console", "Config", "Baudrate", "6");
    ASSERT_EQ(run({"read", "address"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(), "address             33\n");
    // Exactly one request reached COM2, the only port the saved choice names.
    EXPECT_EQ(line.written(2).size(), 1u);
}

// ---- failures and their exit status -------------------------------------------------------------

struct StatusCase {
    // The label gtest prints for the case, through PrintTo below.
    const char* what;
    std::vector<std::string> args;
    // Runs on the line and the fixture's module before the command, for example to make the module
    // silent or a port busy.
    std::function<void(sim::SimLine&, sim::SimModule&)> setup;
    // The expected exit status, one of the Exit constants.
    int status;
    // Text that must appear somewhere in standard error.
    const char* message;
    // Whether COM1 is expected to have received any frame. It is false for argument errors and
    // port failures, which stop before the line is used.
    bool sent;
};

// Without this overload, gtest would print a failing parameter as raw bytes; with it, the case's
// label appears.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.what; }

class Statuses : public CliTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Statuses, EveryKindOfFailureHasItsStatusAndSaysWhy)
{
    const StatusCase& c = GetParam();
    // Setup runs before run(), so faults and busy ports are in place when the command opens the
    // port.
    c.setup(line, *module);
    std::vector<std::string> args = c.args;
    // Every case runs at 9600, the module's rate, so no failure can come from a rate mismatch.
    args.insert(args.end(), {"--baud", "9600"});
    EXPECT_EQ(run(args), c.status) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    // Compares whether anything was sent with the case's expectation.
    EXPECT_EQ(!line.written(1).empty(), c.sent);
}

// For cases needing no setup, those that fail on their arguments or on the port name.
auto Nothing = [](sim::SimLine&, sim::SimModule&) {};

// Argument errors end with kUsage before the port is opened. A silent module and damaged CRCs both
// end with kNoReply, a Modbus exception with kRefused, and a busy or unknown port with kPort. The
// 300 and 600 note shows that the rate list names rates the module can be given though its maker
// does not support them.
INSTANTIATE_TEST_SUITE_P(
    Cli, Statuses,
    ::testing::Values(
        StatusCase{"offset out of range", {"set", "offset", "1", "12.8", "--port", "COM1"}, Nothing, Exit::kUsage,
                   "offset 12.8 °C is outside the module's range -12.8 ~ 12.7 °C", false},
        StatusCase{"offset with two decimals", {"set", "offset", "1", "0.25", "--port", "COM1"}, Nothing, Exit::kUsage,
                   "give °C with at most one decimal", false},
        StatusCase{"address 0", {"set", "address", "0", "--port", "COM1"}, Nothing, Exit::kUsage, "the module takes 1 to 247",
                   false},
        StatusCase{"rate the module does not run at", {"set", "baud", "57600", "--port", "COM1"}, Nothing, Exit::kUsage,
                   "the module runs at 1200, 2400, 4800, 9600, 19200 or 38400 bit/s (300 and 600 are not supported by "
                   "its maker, but can be written)", false},
        StatusCase{"seven offsets", {"set", "offsets", "0,0,0,0,0,0,0", "--port", "COM1"}, Nothing, Exit::kUsage,
                   "give eight offsets separated by commas, not 7", false},
        StatusCase{"no port given or saved", {"read"}, Nothing, Exit::kUsage, "no --port given", false},
        StatusCase{"silent module", {"read", "--port", "COM1"},
                   [](sim::SimLine&, sim::SimModule& m) { m.faults().silent = true; }, Exit::kNoReply,
                   "reading the temperatures: no reply", true},
        StatusCase{"damaged replies", {"read", "--port", "COM1"},
                   [](sim::SimLine&, sim::SimModule& m) { m.faults().badCrc = true; }, Exit::kNoReply, "bad CRC", true},
        StatusCase{"refused", {"set", "offset", "2", "1.0", "--port", "COM1"},
                   [](sim::SimLine&, sim::SimModule& m) { m.faults().exceptionCode = Exc::kDeviceFailure; },
                   Exit::kRefused, "the module refused: exception 04 (device failure)", true},
        StatusCase{"port busy", {"read", "--port", "COM1"}, [](sim::SimLine& l, sim::SimModule&) { l.addBusyPort(1); },
                   Exit::kPort, "cannot open COM1 at 9600 bit/s: busy: another program has /dev/sim1 open", false},
        StatusCase{"port missing", {"read", "--port", "COM7"}, Nothing, Exit::kPort, "COM7 is not a port on this machine",
                   false},
        StatusCase{"module at another station", {"read", "--port", "COM1", "--station", "9"}, Nothing, Exit::kNoReply,
                   "no reply", true}));

// ---- set ----------------------------------------------------------------------------------------

TEST_F(CliTest, SetWritesReadsBackAndSaysBeforeAndAfter)
{
    // The commands run one after another on the same module, so each "before" is what the previous
    // command left. After the rate change, the module listens at 19200, and any further command
    // here would need --baud 19200.
    ASSERT_EQ(run({"set", "offset", "3", "-0.5", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(), "CH3 offset 0.0 → -0.5 °C (read back)\n");
    // Offsets are held in tenths of °C: -0.5 is -5.
    EXPECT_EQ(module->offsetTenths(3), -5);
    ASSERT_EQ(run({"set", "type", "8", "PT1000", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(), "CH8 sensor type PT100 → PT1000 (read back)\n");
    ASSERT_EQ(run({"set", "address", "12", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    // After the address write, the read-back goes to the new address, 12.
    EXPECT_EQ(out.str(), "station address 1 → 12 (read back at station 12)\n");
    ASSERT_EQ(run({"set", "baud", "19200", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(), "baud rate 9600 → 19200 (read back at 19200 bit/s)\nthe module answers at 19200 bit/s now: use --baud 19200\n");
    EXPECT_EQ(module->listeningBaud(), 19200);
}

// ---- save and apply -------------------------------------------------------------------------------

TEST_F(CliTest, SavedProfileAppliedToAnotherModuleGivesItTheSameSettings)
{
    // Tenths of °C, so -8 is -0.8 °C. Type 1 is shown as PT1000 and type 0 as PT100 in the outputs
    // below.
    module->config().offsetTenths = {1, 2, 3, 4, 5, 6, 7, -8};
    module->config().sensorTypes = {1, 1, 1, 1, 0, 0, 0, 0};
    ASSERT_EQ(run({"save", path("line7.ini"), "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    // A copy taken before the module is replaced, for comparison after the apply.
    const ModuleConfig saved = module->config();

    ModuleConfig fresh;
    fresh.realistic = false;
    // The fresh module replaces the one whose settings were saved. module must follow it, or the
    // checks would read the old one.
    module = &line.attachModule(1, fresh);
    ASSERT_EQ(run({"apply", path("line7.ini"), "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_EQ(module->config().offsetTenths, saved.offsetTenths);
    EXPECT_EQ(module->config().sensorTypes, saved.sensorTypes);
    // Only changed channels are listed for the sensor types (CH1 to CH4), while all eight offsets
    // differ. The profile holds no address, and its rate matches the module's, so it is
    // "unchanged".
    EXPECT_EQ(out.str(),
              "sensor types     written     CH1 PT100 → PT1000, CH2 PT100 → PT1000, CH3 PT100 → PT1000, CH4 PT100 → PT1000\n"
              "offsets          written     CH1 0.0 → 0.1, CH2 0.0 → 0.2, CH3 0.0 → 0.3, CH4 0.0 → 0.4, CH5 0.0 → 0.5, "
              "CH6 0.0 → 0.6, CH7 0.0 → 0.7, CH8 0.0 → -0.8\n"
              "station address  not in the profile\n"
              "baud rate        unchanged\n");
}

TEST_F(CliTest, SaveLeavesTheAddressOutUnlessWithAddress)
{
    // An address other than the default, to show that save leaves it out of the profile.
    module->config().stationAddress = 7;
    ASSERT_EQ(run({"save", path("line7.ini"), "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_NE(err.str().find("all but the station address (--with-address saves it too)"), std::string::npos) << err.str();
    const std::string saved = ReadFile(path("line7.ini"));
    // No line starts with Address. The value is kept only as a comment line, so the profile shows
    // it without applying it.
    EXPECT_EQ(saved.find("\nAddress"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n;Address = 7\n"), std::string::npos) << saved;
    ProfileParse parse = ParseProfile(saved);
    ASSERT_TRUE(parse.profile) << parse.error;
    // The parser sees no address in a profile saved without --with-address.
    EXPECT_FALSE(parse.profile->address);

    // Applied to another module, it keeps that module's address, and says nothing of one.
    ModuleConfig other;
    other.realistic = false;
    other.stationAddress = 12;
    module = &line.attachModule(1, other);
    ASSERT_EQ(run({"apply", path("line7.ini"), "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    // The other module keeps its own address, 12, since the profile does not name one.
    EXPECT_EQ(module->stationAddress(), 12);
    EXPECT_EQ(err.str().find("names station address"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("station address  not in the profile\n"), std::string::npos) << out.str();

    // --with-address puts the address in, here the current module's 12.
    ASSERT_EQ(run({"save", path("kiln.ini"), "--with-address", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_NE(err.str().find("the station address (12) included"), std::string::npos) << err.str();
    parse = ParseProfile(ReadFile(path("kiln.ini")));
    ASSERT_TRUE(parse.profile) << parse.error;
    EXPECT_EQ(parse.profile->address, 12);
    // To standard output alike.
    ASSERT_EQ(run({"save", "-", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str().find("\nAddress"), std::string::npos) << out.str();
    // Parsing alone rejects the option for read, before any environment is used.
    EXPECT_EQ(ParseCliArguments({"read", "--with-address"}).error, "--with-address does not apply to 'read'");
}

TEST_F(CliTest, ApplySaysItWritesAnAddressBeforeItWritesAnything)
{
    // A profile that names an address, which makes apply give notice before writing it.
    std::ofstream(path("p.ini")) << "[Offsets]\nCH1 = 1.5\n[Module]\nAddress = 5\n";
    std::string saidBeforeFirstWrite;
    // Takes standard error at the first frame of any kind, reads included. The notice must
    // therefore come before the command even reads the module.
    hooked.onWrite = [&](const ByteFrame&) {
        // Only the first frame is taken: later frames leave the text as it was then.
        if (saidBeforeFirstWrite.empty())
            saidBeforeFirstWrite = err.str() + "(first frame)";
    };
    ASSERT_EQ(run({"apply", path("p.ini"), "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_NE(saidBeforeFirstWrite.find("vx36: " + path("p.ini") +
                                        " names station address 5: it is written to the module (on a shared bus each "
                                        "module needs an address of its own)\n"),
              std::string::npos)
        << saidBeforeFirstWrite;
    // The address was written after the notice: the module now answers at 5.
    EXPECT_EQ(module->stationAddress(), 5);
    EXPECT_NE(out.str().find("station address  written     1 → 5\n"), std::string::npos) << out.str();
}

TEST_F(CliTest, ApplyAppendsOneRecordAModuleWithTheHeaderOnce)
{
    std::ofstream(path("p.ini")) << "[Offsets]\nCH1 = 1.5\n[Module]\nAddress = 5\n";
    // The first module takes the profile, and the record file is made with its header and one row.
    ASSERT_EQ(run({"apply", path("p.ini"), "--record", path("r.csv"), "--port", "COM1", "--baud", "9600"}), Exit::kOk)
        << err.str();
    // The next module refuses the offsets: stopped, and recorded all the same.
    ModuleConfig next;
    next.realistic = false;
    module = &line.attachModule(1, next);
    // Exception 03 answers every request of this module, reads included, so apply stops while
    // reading it.
    module->faults().exceptionCode = Exc::kIllegalValue;
    EXPECT_EQ(run({"apply", path("p.ini"), "--record", path("r.csv"), "--port", "COM1", "--baud", "9600"}), Exit::kRefused);
    // The status is kRefused, and the message says where apply stopped.
    EXPECT_NE(err.str().find("stopped at reading the module"), std::string::npos) << err.str();

    const std::string record = ReadFile(path("r.csv"));
    // Header plus one row for each module: three lines. The second run appended its row with no
    // second header.
    EXPECT_EQ(Count(record, "\r\n"), 3u) << record;
    EXPECT_EQ(Count(record, "time,port,device,baud,station,result,"), 1u);
    // Each row starts with its time. The first 18 characters fix the date and minute and leave the
    // seconds free.
    EXPECT_EQ(record.substr(record.find("\r\n") + 2, 18), "2024-05-01T10:00:0") << record;
    // Port, device, rate, station and result, then the module's address 1 and rate 9600 as read
    // before writing.
    EXPECT_NE(record.find(",COM1,/dev/sim1,9600,0,ok,1,9600,"), std::string::npos) << record;
    // The columns after writing: address 5 and rate 9600, eight PT100 types, then CH1's offset 1.5
    // and CH2's 0.0.
    EXPECT_NE(record.find(",5,9600,PT100,PT100,PT100,PT100,PT100,PT100,PT100,PT100,1.5,0.0,"), std::string::npos) << record;
    // CH1 read 24.6 after the write: the fixed 23.1 plus the 1.5 offset. CH2 stays open.
    EXPECT_NE(record.find(",24.6,open,23.5,"), std::string::npos) << record;
    // The second row carries the refusal that stopped apply, so a failed module is recorded too.
    EXPECT_NE(record.find("reading the station address: the module refused: exception 03"), std::string::npos) << record;
}

TEST_F(CliTest, ApplyStoppedHalfWaySaysWhatWasAndWasNotWritten)
{
    // Three steps, in the order apply reports them: sensor types, then offsets, then the address.
    std::ofstream(path("p.ini")) << "[SensorTypes]\nCH1 = PT1000\n[Offsets]\nCH1 = 1.5\n[Module]\nAddress = 5\n";
    // The module fails once the types are in: the offsets are refused.
    hooked.onWrite = [&](const ByteFrame& frame) {
        // Matches a write-multiple whose start register's low byte is that of CH1's offset: 0x01F4
        // gives 0xF4. The sensor-type write starts at 0x0258, low byte 0x58, so it passes
        // untouched first.
        if (frame[1] == Fn::kWriteMultiple && frame[3] == (Reg::kOffset1 & 0xFF))
            module->faults().exceptionCode = Exc::kDeviceFailure;
    };
    EXPECT_EQ(run({"apply", path("p.ini"), "--port", "COM1", "--baud", "9600"}), Exit::kRefused);
    EXPECT_NE(err.str().find("stopped at offsets: writing the offsets: the module refused: exception 04"), std::string::npos)
        << err.str();
    // The summary splits the steps into written and not written, so an operator knows what the
    // module now holds.
    EXPECT_NE(err.str().find("written: sensor types; not written: offsets, station address"), std::string::npos) << err.str();
    // The address step never ran, so the module keeps address 1.
    EXPECT_EQ(module->stationAddress(), 1);
}

TEST_F(CliTest, ApplyWhoseWriteWentUnansweredSaysNotConfirmedAndWhatTheModuleHolds)
{
    std::ofstream(path("p.ini")) << "[SensorTypes]\nCH1 = PT1000\n[Offsets]\nCH1 = 1.5\n";
    // The module takes the types but its answers to that write are lost; it answers reads.
    hooked.onWrite = [&](const ByteFrame& frame) {
        // Set anew on every frame. The module is silent only while the sensor-type write is the
        // latest frame, so that write's answer is lost, but the read that follows is answered.
        module->faults().silent = frame[1] == Fn::kWriteMultiple && frame[3] == (Reg::kSensorType1 & 0xFF);
    };
    EXPECT_EQ(run({"apply", path("p.ini"), "--record", path("r.csv"), "--port", "COM1", "--baud", "9600"}),
              Exit::kNoReply);
    const std::string said = err.str() + out.str();
    // A write whose answer was lost is reported as "not confirmed", not as written.
    EXPECT_NE(said.find("sensor types     not confirmed"), std::string::npos) << said;
    EXPECT_NE(said.find("stopped at sensor types: writing the sensor types: no reply"), std::string::npos) << said;
    // The read back settles what the module holds, but the step still counts as not confirmed
    // rather than written.
    EXPECT_NE(said.find("written: nothing; not confirmed: sensor types (read back: the module holds what was written); "
                        "not written: offsets"),
              std::string::npos)
        << said;
    // The module did take PT1000 (type 1) on CH1.
    EXPECT_EQ(module->sensorType(1), 1);
    // The record's after columns hold what the read back found: PT1000 on CH1.
    const std::string record = ReadFile(path("r.csv"));
    // The record's after columns come from the read back, so CH1 shows PT1000.
    EXPECT_NE(record.find(",PT1000,PT100,PT100,"), std::string::npos) << record;
}

TEST_F(CliTest, ProfileWithAnErrorIsRefusedWithItsLineBeforeThePortIsOpened)
{
    // The offset 20 °C is out of range. The error names the file, where in it the entry is, and
    // the entry itself.
    std::ofstream(path("bad.ini")) << "[Module]\nAddress = 5\n[Offsets]\nCH2 = 20\n";
    EXPECT_EQ(run({"apply", path("bad.ini"), "--port", "COM1"}), Exit::kUsage);
    EXPECT_NE(err.str().find("bad.ini:4: CH2 = 20: an offset is in °C"), std::string::npos) << err.str();
    // The profile is checked before the port is opened, so nothing is sent.
    EXPECT_TRUE(line.written(1).empty());
}

// ---- watch ----------------------------------------------------------------------------------------

TEST_F(CliTest, WatchPollsAtTheIntervalWithTimestampsAndEndsWithASummary)
{
    // 230 tenths: CH1 reads 23.0 °C on every poll, so min, max and mean are all equal.
    module->pinTemperature(1, 230);
    // Half-second interval, four polls, and a CSV record as well as the lines on standard output.
    ASSERT_EQ(run({"watch", "--interval", "0.5", "--count", "4", "--csv", path("w.csv"), "--port", "COM1", "--baud", "9600"}),
              Exit::kOk)
        << err.str();
    // The first reply is in at 36 ms; each next poll starts 500 ms after the one before.
    EXPECT_EQ(out.str(),
              "2024-05-01T10:00:00.036+02:00    23.0    open    23.5    22.6    24.0    21.9    23.3    22.5\n"
              "2024-05-01T10:00:00.536+02:00    23.0    open    23.5    22.6    24.0    21.9    23.3    22.5\n"
              "2024-05-01T10:00:01.036+02:00    23.0    open    23.5    22.6    24.0    21.9    23.3    22.5\n"
              "2024-05-01T10:00:01.536+02:00    23.0    open    23.5    22.6    24.0    21.9    23.3    22.5\n");
    // The summary goes to standard error, so standard output holds only the readings.
    EXPECT_NE(err.str().find("vx36: 4 polls, 0 failed"), std::string::npos) << err.str();
    // An open channel is reported apart from the statistics, with how many readings were open.
    EXPECT_NE(err.str().find("CH2         open (all 4 readings)"), std::string::npos) << err.str();
    // CH1 pinned at 23.0 gives the same min and max, and a mean shown with two decimals.
    EXPECT_NE(err.str().find("channel      min      max     mean\nCH1         23.0     23.0    23.00\n"), std::string::npos) << err.str();
    const std::string csv = ReadFile(path("w.csv"));
    // The header is 38 bytes: "time," (5), seven "chN," (28), "ch8" (3) and CRLF (2).
    EXPECT_EQ(csv.substr(0, 38), "time,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8\r\n");
    // Header plus four rows.
    EXPECT_EQ(Count(csv, "\r\n"), 5u);
    // The row for the second poll, half a second after the first, with "open" for CH2 as in the
    // text output.
    EXPECT_NE(csv.find("2024-05-01T10:00:00.536+02:00,23.0,open,23.5,"), std::string::npos) << csv;
}

TEST_F(CliTest, WatchGivesOneJsonObjectAPoll)
{
    // With no --interval, the polls are a second apart: 0.036 and then 1.036.
    ASSERT_EQ(run({"watch", "--json", "--count", "2", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    EXPECT_EQ(out.str(),
              "{\"time\":\"2024-05-01T10:00:00.036+02:00\",\"temperatures\":[23.1,null,23.5,22.6,24.0,21.9,23.3,22.5]}\n"
              "{\"time\":\"2024-05-01T10:00:01.036+02:00\",\"temperatures\":[23.1,null,23.5,22.6,24.0,21.9,23.3,22.5]}\n");
}

TEST_F(CliTest, WatchAtIntervalZeroPollsAsFastAsTheLineAllows)
{
    ASSERT_EQ(run({"watch", "--interval", "0", "--count", "100", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    // A poll is 8.3 ms out, 5 ms answer, 21.9 ms back: 35.2 ms, seen at 36 ms; every poll after the
    // first leaves the end-of-frame silence after the last answer first (3.6 ms → 4): 36 + 99 × 40.
    EXPECT_EQ(clock.elapsed(), 36u + 99u * 40u);
    // Every one of the 100 polls reached the module; retries would have shown up as extra matching
    // frames.
    EXPECT_EQ(pollsSeen(), 100u);
}

TEST_F(CliTest, CtrlCEndsWatchCleanlyWithTheSummary)
{
    // Ctrl-C is seen once standard output holds three lines.
    interruptAfterLines = 3;
    EXPECT_EQ(run({"watch", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    // Ctrl-C ends watch with status 0, and the summary counts exactly the three polls shown.
    EXPECT_EQ(Count(out.str(), "\n"), 3u) << out.str();
    EXPECT_NE(err.str().find("vx36: 3 polls, 0 failed"), std::string::npos) << err.str();
}

TEST_F(CliTest, WatchCountsFailedPollsAndGoesOn)
{
    // Every second poll gets no answer.
    int polls = 0;
    // polls counts every frame written to COM1, so the even-numbered frames get no answer. With
    // --retries 0, each poll is one frame, and polls 2, 4 and 6 fail. A retry would add a frame
    // and shift which polls fail.
    hooked.onWrite = [&](const ByteFrame&) { module->faults().silent = ++polls % 2 == 0; };
    EXPECT_EQ(run({"watch", "--interval", "0", "--count", "6", "--retries", "0", "--port", "COM1", "--baud", "9600"}),
              Exit::kOk);
    // A failed poll does not end watch: all six run, and the status is still kOk.
    EXPECT_NE(err.str().find("vx36: 6 polls, 3 failed"), std::string::npos) << err.str();
    // Each failed poll is reported once.
    EXPECT_EQ(Count(err.str(), "reading the temperatures: no reply"), 3u) << err.str();
}

// ---- calibrate --------------------------------------------------------------------------------------

TEST_F(CliTest, CalibrateProposesWritesAfterConfirmationReadsBackAndShowsTheNewReading)
{
    // 234 tenths: CH3 reads 23.4 °C on every sample, hence a spread of 0.0.
    module->pinTemperature(3, 234);
    // The "y\n" on standard input answers the prompt. --interval 0 takes the five samples without
    // waiting.
    ASSERT_EQ(run({"calibrate", "3", "25", "--samples", "5", "--interval", "0", "--port", "COM1", "--baud", "9600"}, "y\n"),
              Exit::kOk)
        << err.str();
    // The deviation is mean minus reference: 23.40 - 25.00 = -1.60. The offset is therefore +1.6,
    // and the new reading is 23.4 + 1.6 = 25.0.
    EXPECT_EQ(out.str(),
              "CH3: 5 readings, mean 23.40 °C, spread 0.0 °C (23.4 to 23.4)\n"
              "reference 25.00 °C, deviation -1.60 °C\n"
              "offset 0.0 → 1.6 °C\n"
              "CH3 offset 0.0 → 1.6 °C (read back)\n"
              "CH3 now reads 25.0 °C (before 23.40 °C, reference 25.00 °C)\n");
    // The prompt goes to standard error only, so standard output keeps the results.
    EXPECT_EQ(err.str(), "Write offset 1.6 °C to CH3? [y/N] ");
    // 1.6 °C is held as 16 tenths.
    EXPECT_EQ(module->offsetTenths(3), 16);
}

TEST_F(CliTest, CalibrateWritesNothingWithoutAYesAndRefusesAnOffsetOutOfRange)
{
    module->pinTemperature(3, 234);
    const std::vector<std::string> args = {"calibrate", "3", "25", "--samples", "2", "--interval", "0", "--port", "COM1",
                                           "--baud", "9600"};
    // "n" writes nothing and is still a normal end.
    EXPECT_EQ(run(args, "n\n"), Exit::kOk);
    EXPECT_NE(err.str().find("nothing written"), std::string::npos);
    // Empty input is no answer at all, unlike "n". It ends with a usage error that names --yes.
    EXPECT_EQ(run(args, ""), Exit::kUsage);
    EXPECT_NE(err.str().find("give --yes to write without asking"), std::string::npos);
    EXPECT_EQ(module->offsetTenths(3), 0);
    // Reference 40 needs 40 - 23.4 = 16.6 °C, past 12.7. The command ends with kRefused and
    // nothing is written.
    EXPECT_EQ(run({"calibrate", "3", "40", "--yes", "--interval", "0", "--port", "COM1", "--baud", "9600"}), Exit::kRefused);
    EXPECT_NE(err.str().find("the offset needed, 16.6 °C, is outside the module's range -12.8 ~ 12.7 °C"), std::string::npos)
        << err.str();
    // CH2 is open in the fixture, so it has no reading to calibrate.
    EXPECT_EQ(run({"calibrate", "2", "25", "--yes", "--interval", "0", "--port", "COM1", "--baud", "9600"}), Exit::kRefused);
    EXPECT_NE(err.str().find("CH2 reads open"), std::string::npos) << err.str();
    // No run of this test changed CH3's offset.
    EXPECT_EQ(module->offsetTenths(3), 0);
}

// ---- registers and write-register ------------------------------------------------------------------

TEST_F(CliTest, RegistersShowsTheMapsRegistersWithNamesAndEveryReading)
{
    // The arrays are zero-based: [0] is CH1's offset and [7] is CH8's type, as the expected rows
    // show.
    module->config().offsetTenths[0] = -5;
    module->config().sensorTypes[7] = 1;
    ASSERT_EQ(run({"registers", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    const std::string table = out.str();
    // A header, the 6 module registers, then 8 temperatures, 8 offsets and 8 sensor types: 31
    // lines.
    EXPECT_EQ(Count(table, "\n"), 1u + 6 + 8 + 8 + 8) << table;
    // rfind with position 0 checks that the table starts with this header.
    EXPECT_EQ(table.rfind("address       name                hex     unsigned  signed  value\n", 0), 0u) << table;
    // Each row shows hex, unsigned and signed forms. -5 is 0xFFFB, 65531 unsigned, and it is
    // decoded as -0.5 °C for an offset.
    for (const char* line : {
             "0x0000 (0)    device type         0x0024        36      36  VX36-M\n",
             "0x0001 (1)    station address     0x0001         1       1  1\n",
             "0x0002 (2)    firmware version    0x0100       256     256  1.00\n",
             "0x0003 (3)    baud-rate code      0x0005         5       5  9600 bit/s\n",
             "0x0004 (4)    channel count       0x0008         8       8  8 channels\n",
             "0x002A (42)   CH3 temperature     0x00EB       235     235  23.5 °C\n",
             "0x0029 (41)   CH2 temperature     0xF800     63488   -2048  open\n",
             "0x01F4 (500)  CH1 offset          0xFFFB     65531      -5  -0.5 °C\n",
             "0x01F5 (501)  CH2 offset          0x0000         0       0  0.0 °C\n",
             "0x0258 (600)  CH1 sensor type     0x0000         0       0  PT100\n",
             "0x025F (607)  CH8 sensor type     0x0001         1       1  PT1000\n",
         })
        EXPECT_NE(table.find(line), std::string::npos) << line << "in\n" << table;
    // The module temperature varies, so only the start of its row is checked.
    EXPECT_NE(table.find("0x0005 (5)    module temperature  0x"), std::string::npos) << table;
    // Four reads, one a block of the map.
    EXPECT_EQ(line.written(1).size(), 4u);
    // The second request is the eight-register temperature block, as pollsSeen matches it.
    EXPECT_EQ(line.written(1)[1], ReadRequest(0, Reg::kTemperature1, 8));
}

TEST_F(CliTest, RegistersReadsARangeAndShowsWhichTheModuleHasNot)
{
    // From register 4, four registers: 4 and 5 exist. 6 and 7 are refused one by one and shown in
    // the table, without ending the command.
    ASSERT_EQ(run({"registers", "--from", "0x0004", "--count", "4", "--port", "COM1", "--baud", "9600"}), Exit::kOk)
        << err.str();
    const std::string table = out.str();
    EXPECT_EQ(table.rfind("address     name                hex     unsigned  signed  value\n"
                          "0x0004 (4)  channel count       0x0008         8       8  8 channels\n"
                          "0x0005 (5)  module temperature  0x",
                          0),
              0u)
        << table;
    EXPECT_NE(table.find(" °C\n"
                         "0x0006 (6)  -                   -              -       -  refused: exception 02 (illegal data address)\n"
                         "0x0007 (7)  -                   -              -       -  refused: exception 02 (illegal data address)\n"),
              std::string::npos)
        << table;
    // Nothing it has: the module's refusal, status 1, in the words of the other commands.
    ASSERT_EQ(run({"registers", "--from", "100", "--count", "2", "--port", "COM1", "--baud", "9600"}), Exit::kRefused);
    EXPECT_NE(err.str().find("vx36: error: reading register 0x0064: the module refused: exception 02"), std::string::npos)
        << err.str();
    // 126 is one past the 125 registers one request can read. The error comes before the port is
    // opened.
    EXPECT_EQ(run({"registers", "--count", "126", "--port", "COM1"}), Exit::kUsage);
    EXPECT_NE(err.str().find("--count 126: give 1 to 125 registers"), std::string::npos) << err.str();
    // 0x10000 does not fit a 16-bit register address.
    EXPECT_EQ(run({"registers", "--from", "0x10000", "--port", "COM1"}), Exit::kUsage);
}

TEST_F(CliTest, RegistersSaysWhereAModuleDidNotAnswerAsEveryCommandDoes)
{
    // COM2 never answers, and --retries 0 keeps the run to one attempt.
    EXPECT_EQ(run({"registers", "--port", "COM2", "--baud", "9600", "--retries", "0"}), Exit::kNoReply);
    EXPECT_NE(err.str().find("no answer from station 0 on COM2 (/dev/sim2) at 9600 bit/s"), std::string::npos) << err.str();
}

TEST_F(CliTest, WriteRegisterWritesReadsBackAndAsksFirstOnATerminal)
{
    // In a script without --yes: nothing is sent, not even the read.
    EXPECT_EQ(run({"write-register", "0x01F4", "12", "--port", "COM1", "--baud", "9600"}), Exit::kUsage);
    // The message names the register's meaning beside its address.
    EXPECT_NE(err.str().find("writing register 0x01F4 (CH1 offset) needs --yes when standard input is not a terminal"),
              std::string::npos)
        << err.str();
    // Not even the read of the current value was sent.
    EXPECT_TRUE(line.written(1).empty());

    ASSERT_EQ(run({"write-register", "0x01F4", "12", "--yes", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    // 12 tenths is 1.2 °C. Before and after are shown in hex, in decimal and in the register's
    // unit.
    EXPECT_EQ(out.str(), "register 0x01F4 (CH1 offset): 0x0000 (0, 0.0 °C) → 0x000C (12, 1.2 °C) (read back)\n");
    EXPECT_EQ(module->offsetTenths(1), 12);
    // Function 06, then the read-back.
    EXPECT_EQ(line.written(1)[1], WriteSingleRequest(0, Reg::kOffset1, 12));
    EXPECT_EQ(line.written(1)[2], ReadRequest(0, Reg::kOffset1, 1));

    // With a terminal on standard input, the command asks before writing.
    env.inIsTerminal = true;
    // -3 is written as 65536 - 3 = 65533, that is 0xFFFD. The decimal 500 names the same register
    // as 0x01F4.
    ASSERT_EQ(run({"write-register", "500", "-3", "--port", "COM1", "--baud", "9600"}, "n\n"), Exit::kOk) << err.str();
    EXPECT_NE(err.str().find("Write 0xFFFD (65533, -0.3 °C) to register 0x01F4 (CH1 offset), which holds 0x000C (12, "
                             "1.2 °C)? [y/N] "),
              std::string::npos)
        << err.str();
    // "n" left CH1's offset at the 12 the earlier run wrote.
    EXPECT_EQ(module->offsetTenths(1), 12);
    ASSERT_EQ(run({"write-register", "500", "-3", "--port", "COM1", "--baud", "9600"}, "y\n"), Exit::kOk) << err.str();
    EXPECT_EQ(module->offsetTenths(1), -3);
}

TEST_F(CliTest, WriteRegisterFailsAsEveryWriteDoes)
{
    // The module refuses a value it does not take: status 1, the module's words.
    EXPECT_EQ(run({"write-register", "0x0258", "7", "--yes", "--port", "COM1", "--baud", "9600"}), Exit::kRefused);
    // Sensor type 7 is refused by the module with exception 03. The message names the register and
    // its meaning.
    EXPECT_NE(err.str().find("vx36: error: writing register 0x0258 (CH1 sensor type): the module refused: exception 03"),
              std::string::npos)
        << err.str();
    // Address and rate are written by the commands that follow the module.
    EXPECT_EQ(run({"write-register", "1", "5", "--yes", "--port", "COM1"}), Exit::kUsage);
    // The address and baud-rate registers are refused before the port is used, and the error
    // points to the set command.
    EXPECT_NE(err.str().find("'vx36 set address N'"), std::string::npos) << err.str();
    EXPECT_EQ(run({"write-register", "0x0003", "0", "--yes", "--port", "COM1"}), Exit::kUsage);
    EXPECT_NE(err.str().find("'vx36 set baud RATE'"), std::string::npos) << err.str();
    // 70000 exceeds 65535, the largest value a 16-bit register holds.
    EXPECT_EQ(run({"write-register", "0x01F4", "70000", "--yes", "--port", "COM1"}), Exit::kUsage);
    // No value given.
    EXPECT_EQ(run({"write-register", "0x01F4", "--yes", "--port", "COM1"}), Exit::kUsage);
    // None of the usage errors above wrote CH1's offset.
    EXPECT_EQ(module->offsetTenths(1), 0);
    // A write to the silent COM2 fails the way other commands do, with kNoReply and the same
    // wording.
    EXPECT_EQ(run({"write-register", "0x01F4", "1", "--yes", "--port", "COM2", "--baud", "9600", "--retries", "0"}),
              Exit::kNoReply);
    EXPECT_NE(err.str().find("no answer from station 0 on COM2"), std::string::npos) << err.str();
}

// ---- ports and help ---------------------------------------------------------------------------------

TEST_F(CliTest, PortsListsTheComNumbersTheirDevicesAndTheConsolesChoice)
{
    // COM2 busy. The console's saved choice, COM1, gets the "*" mark.
    line.addBusyPort(2);
    settings.write("vx36-console", "Config", "ComPort", "1");
    // ports needs no --port, and it opens each port only to learn its state.
    ASSERT_EQ(run({"ports"}), Exit::kOk);
    // Columns as wide as their content.
    EXPECT_EQ(out.str(), "* COM1  /dev/sim1  free\n  COM2  /dev/sim2  busy\n");
    // console_choice carries the "*" of the text form.
    ASSERT_EQ(run({"ports", "--json"}), Exit::kOk);
    EXPECT_EQ(out.str(), "[{\"port\":\"COM1\",\"device\":\"/dev/sim1\",\"state\":\"free\",\"console_choice\":true},"
                         "{\"port\":\"COM2\",\"device\":\"/dev/sim2\",\"state\":\"busy\",\"console_choice\":false}]\n");
}

// The state is the failure's cause, whatever words the library's explanation has.
TEST_F(CliTest, PortsTellsAPortNotOpenToTheUserByTheLibrarysAnswer)
{
    // Port 2's open answers kNoPermission without asking the line. The library's explanation calls
    // that "no such device", yet the state must read "no permission".
    hooked.openResults[2] = Sio::kNoPermission;
    ASSERT_EQ(run({"ports", "--json"}), Exit::kOk);
    EXPECT_NE(out.str().find("{\"port\":\"COM2\",\"device\":\"/dev/sim2\",\"state\":\"no permission\""),
              std::string::npos)
        << out.str();
}

TEST_F(CliTest, UnknownHelpTopicOrCommandIsAUsageErrorNamingTheCommands)
{
    // The third case is the empty argument list: no command at all.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"help", "bogus"}, {"bogus"}, {}}) {
        EXPECT_EQ(run(args), Exit::kUsage) << (args.empty() ? "" : args[0]);
        // Each error names every command, so the user sees what there is.
        EXPECT_NE(err.str().find("ports, scan, read, watch, set, save, apply, calibrate, registers, write-register, serve and help"), std::string::npos)
            << err.str();
        // A usage error prints nothing on standard output.
        EXPECT_EQ(out.str(), "");
    }
    // Nothing falls through to another command.
    EXPECT_TRUE(line.written(1).empty());
}

TEST_F(CliTest, HelpIsMadeFromTheTableWithEveryOptionVersionAndTheFileStatus)
{
    // --help goes to standard output with kOk, and it includes the exit-status table, such as 5
    // for files and 130 for Ctrl-C.
    ASSERT_EQ(run({"--help"}), Exit::kOk);
    for (const char* shown : {"--version", "--answer-time MS", "5 a file could not be", "130 interrupted",
                              "calibrate CH REFERENCE", "300 and 600 are not supported by the module's maker"})
        EXPECT_NE(out.str().find(shown), std::string::npos) << shown;
    ASSERT_EQ(run({"help", "watch"}), Exit::kOk);
    // A command's help lists its own options with their value names.
    for (const char* shown : {"--interval SECONDS", "--count N", "--csv FILE", "--json"})
        EXPECT_NE(out.str().find(shown), std::string::npos) << shown;
}

// A command's help: its own options first, then the common ones in one line, and nothing it refuses.
TEST_F(CliTest, ACommandsHelpShowsItsOwnOptionsThenTheCommonOnesInOneLine)
{
    ASSERT_EQ(run({"help", "watch"}), Exit::kOk);
    const std::string watch = out.str();
    // Compares positions: the command's own option must come before the line of common options.
    EXPECT_LT(watch.find("  --interval SECONDS"), watch.find("Common options too: --port --baud --station --retries "
                                                               "--answer-time --verbose --help --version"))
        << watch;
    // Common options are not explained again, line by line.
    EXPECT_EQ(watch.find("  --port PORT"), std::string::npos) << watch;
    EXPECT_EQ(watch.find("Choosing the module"), std::string::npos) << watch;
    // This keeps a command's help short.
    EXPECT_LT(Count(watch, "\n"), 40u) << watch;

    ASSERT_EQ(run({"help", "serve"}), Exit::kOk);
    // serve takes its ports and stations from --module, so its help names neither --port nor
    // --station.
    EXPECT_EQ(out.str().find("--port PORT"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("--station N"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Common options too: --baud --retries --answer-time --verbose --help --version"),
              std::string::npos)
        << out.str();
    // The same rule holds in parsing, whichever side of the command the option stands on.
    EXPECT_EQ(ParseCliArguments({"serve", "--port", "COM1"}).error,
              "--port does not apply to 'serve': give each module's port and station in --module PORT,station=N");
    EXPECT_EQ(ParseCliArguments({"--station", "3", "serve"}).error,
              "--station does not apply to 'serve': give each module's port and station in --module PORT,station=N");

    // A command that restates a common option lists it with its own, not again in the line.
    ASSERT_EQ(run({"help", "scan"}), Exit::kOk);
    // scan restates --port, --baud and --station with its own options, so the common line leaves
    // them out.
    EXPECT_NE(out.str().find("Common options too: --retries --verbose --help --version"), std::string::npos) << out.str();
}

TEST_F(CliTest, AMistypedCommandOrOptionGetsDidYouMean)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"red"}, "unknown command 'red': did you mean 'read'? The commands are "},
        {{"wacth"}, "unknown command 'wacth': did you mean 'watch'?"},
        {{"calibrat", "3", "24"}, "unknown command 'calibrat': did you mean 'calibrate'?"},
        {{"read", "--prot", "COM1"}, "unknown option --prot: did you mean --port?"},
        {{"--prot", "COM1", "read"}, "unknown option --prot: did you mean --port?"},
        {{"scan", "--station5", "1-5"}, "unknown option --station5: did you mean --station or --stations?"},
        {{"watch", "--intreval", "2"}, "unknown option --intreval: did you mean --interval?"},
        {{"help", "aply"}, "no help on 'aply': did you mean 'apply'? The commands are "},
    };
    // Every case is a usage error. The message begins "vx36: error: " and ends with the suggestion
    // when one is near.
    for (const auto& [args, said] : cases) {
        EXPECT_EQ(run(args), Exit::kUsage) << args[0];
        EXPECT_NE(err.str().find("vx36: error: " + said), std::string::npos) << err.str();
    }
    // Nothing near: no guess.
    EXPECT_EQ(run({"frobnicate"}), Exit::kUsage);
    // Nothing close to a command: no suggestion.
    EXPECT_EQ(err.str().find("did you mean"), std::string::npos) << err.str();
    EXPECT_EQ(run({"read", "--xyzzy"}), Exit::kUsage);
    // The line ends right after the option name, with nothing appended.
    EXPECT_NE(err.str().find("unknown option --xyzzy\n"), std::string::npos) << err.str();
    // None of the mistyped commands sent a frame.
    EXPECT_TRUE(line.written(1).empty());
}

// Ctrl-C is how watch ends: its help and the exit statuses say 0, and so it is.
TEST_F(CliTest, WatchsCtrlCStatusIsTheSameInItsHelpTheStatusTableAndItsRun)
{
    ASSERT_EQ(run({"help", "watch"}), Exit::kOk);
    EXPECT_NE(out.str().find("Ctrl-C is its normal end, not an interruption: the exit status is then 0"), std::string::npos)
        << out.str();
    // The text from "Exit status:" on, with line breaks made spaces, so a sentence wrapped in the
    // help still matches.
    std::string statuses = out.str().substr(out.str().find("Exit status:"));
    std::replace(statuses.begin(), statuses.end(), '\n', ' ');
    EXPECT_NE(statuses.find("130 interrupted (Ctrl-C); watch and serve, which run until Ctrl-C, end with 0 then"),
              std::string::npos)
        << statuses;
    // Ctrl-C after two lines, and the status is 0, as the help says.
    interruptAfterLines = 2;
    EXPECT_EQ(run({"watch", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
}

TEST_F(CliTest, EveryCommandHasHelpWithExamplesOnStandardOutput)
{
    // CliCommands() names every command. Each one's --help goes to standard output and starts with
    // its own usage line.
    for (const std::string& command : CliCommands()) {
        ASSERT_EQ(run({command, "--help"}), Exit::kOk) << command;
        EXPECT_EQ(out.str().rfind("Usage: vx36 " + (command == "help" ? std::string("help") : command), 0), 0u) << out.str();
        EXPECT_NE(out.str().find("Example"), std::string::npos) << command;
        EXPECT_NE(out.str().find("Exit status: 0 done; 1"), std::string::npos) << command;
        EXPECT_EQ(err.str(), "");
    }
    ASSERT_EQ(run({"help", "apply"}), Exit::kOk);
    EXPECT_EQ(out.str().rfind("Usage: vx36 apply", 0), 0u);
    // No arguments at all is a usage error pointing to --help.
    EXPECT_EQ(run({}), Exit::kUsage);
    EXPECT_NE(err.str().find("Try 'vx36 --help'."), std::string::npos);
}

// ---- files and signals ------------------------------------------------------------------------------

struct FileStatusCase {
    // The label of the case.
    const char* what;
    // The command and its words, before the port and rate added by the test.
    std::vector<std::string> args;
    // Text that must appear in standard error.
    const char* message;
};

class FilesThatCannotBeWritten : public CliTest, public ::testing::WithParamInterface<FileStatusCase> {};

TEST_P(FilesThatCannotBeWritten, AreStatus5WithTheSystemsWords)
{
    const FileStatusCase& c = GetParam();
    // A valid profile that changes CH1's offset, for the apply cases.
    std::ofstream(path("p.ini")) << "[Offsets]\nCH1 = 1.5\n";
    std::vector<std::string> args;
    for (const std::string& arg : c.args)
        args.push_back(arg == "PROFILE" ? path("p.ini") : arg);
    args.insert(args.end(), {"--port", "COM1", "--baud", "9600"});
    // Every case ends with kFile, the status for files.
    EXPECT_EQ(run(args), Exit::kFile) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
}

// /dev/full opens but fails every write with "No space left on device". The watch case fails on
// the header, before any poll. The case with a directory as record fails before anything is
// written to the module. save refuses a device or a directory as its target.
INSTANTIATE_TEST_SUITE_P(
    Cli, FilesThatCannotBeWritten,
    ::testing::Values(
        FileStatusCase{"watch record on a full device", {"watch", "--interval", "0", "--csv", "/dev/full"},
                       "cannot write /dev/full: No space left on device; nothing was polled"},
        FileStatusCase{"apply record on a full device", {"apply", "PROFILE", "--record", "/dev/full"},
                       "the record was not kept: cannot write /dev/full: No space left on device"},
        FileStatusCase{"watch record in no directory", {"watch", "--csv", "/nonexistent/w.csv"},
                       "cannot open /nonexistent/w.csv: No such file or directory"},
        FileStatusCase{"apply record that is a directory", {"apply", "PROFILE", "--record", "/tmp"},
                       "the record cannot be kept: cannot open /tmp: Is a directory; nothing was written to the module"},
        FileStatusCase{"save over a device", {"save", "/dev/full"},
                       "cannot save to /dev/full: /dev/full is a device: give the name of a regular file; nothing was "
                       "written"},
        FileStatusCase{"save over a directory", {"save", "/tmp"}, "/tmp is a directory"}));

TEST_F(CliTest, WatchStopsWhenItsRecordCannotBeWrittenAndSaysHowManyPollsItHolds)
{
    // The record takes its header and two polls (38 + 2 × 71 bytes), then the disk is full.
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // The deleter runs when restore leaves scope, even if an ASSERT returns early, so the old
    // limit is put back. A shared_ptr made from nullptr with a deleter still calls it.
    const auto restore = std::shared_ptr<void>(nullptr, [&](void*) { ::setrlimit(RLIMIT_FSIZE, &before); });
    // Ignoring SIGXFSZ makes a write past the limit fail with "File too large" instead of ending
    // the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // 38 + 2 × 71 = 180 bytes. The header takes 38, and a row takes 71: time 29, eight values of 4
    // characters each with a comma 40, CRLF 2.
    small.rlim_cur = 38 + 2 * 71;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int status = run({"watch", "--interval", "0", "--count", "10", "--csv", path("w.csv"), "--port", "COM1", "--baud",
                            "9600"});
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The handler is put back before the checks, so later tests run as usual.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(status, Exit::kFile) << err.str();
    EXPECT_NE(err.str().find("cannot write " + path("w.csv") + ": File too large; 2 polls recorded there, watching stopped"),
              std::string::npos)
        << err.str();
    // Three polls went out: the third's row is the one that could not be written.
    EXPECT_EQ(pollsSeen(), 3u);
    // The summary counts every poll, including the one whose row was lost.
    EXPECT_NE(err.str().find("vx36: 3 polls, 0 failed"), std::string::npos) << err.str();
}

// Runs `work` under a file-size limit of `bytes` (SIGXFSZ ignored, as the program has it), then
// lifts it.
void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& work)
{
    // The limit is the soft one, rlim_cur, so the process can raise it back afterwards.
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = bytes;
    // If the limit cannot be set, the ASSERT returns from this function and work never runs.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    work();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
}

// A row is whole in the file or absent: a disk that fills in the middle of one leaves the file cut
// back to the row before.
TEST_F(CliTest, WatchsRecordEndsWithAWholeRowWhenTheDiskFillsInOne)
{
    int status = -1;
    // 210 bytes: room for the header, two rows and 30 bytes of the third.
    WithFileSizeLimit(38 + 2 * 71 + 30, [&] {
        status = run({"watch", "--interval", "0", "--count", "10", "--csv", path("w.csv"), "--port", "COM1", "--baud", "9600"});
    });
    EXPECT_EQ(status, Exit::kFile) << err.str();
    EXPECT_NE(err.str().find("File too large; 2 polls recorded there, watching stopped"), std::string::npos) << err.str();
    const std::string csv = ReadFile(path("w.csv"));
    // Cut back to 180 bytes, so the 30 bytes of the third row are not left in the file.
    EXPECT_EQ(csv.size(), 38u + 2 * 71) << csv;
    EXPECT_EQ(Count(csv, "\r\n"), 3u) << csv;
    // The file ends at a row boundary.
    EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n") << csv;
}

TEST_F(CliTest, ApplysRecordKeepsWholeRowsWhenTheDiskFillsInOne)
{
    std::ofstream(path("p.ini")) << "[Offsets]\nCH1 = 1.5\n";
    const std::vector<std::string> apply = {"apply", path("p.ini"), "--record", path("r.csv"), "--port", "COM1", "--baud", "9600"};
    ASSERT_EQ(run(apply), Exit::kOk) << err.str();
    const std::string first = ReadFile(path("r.csv"));
    // The header and the first module's row.
    ASSERT_EQ(Count(first, "\r\n"), 2u) << first;

    // The next module's row meets a full disk 20 bytes in: the record is as it was.
    module = &line.attachModule(1, [] {
        ModuleConfig next;
        next.realistic = false;
        return next;
    }());
    int status = -1;
    // Room for only 20 bytes of the new row.
    WithFileSizeLimit(first.size() + 20, [&] { status = run(apply); });
    EXPECT_EQ(status, Exit::kFile) << err.str();
    EXPECT_NE(err.str().find("the record was not kept: cannot write " + path("r.csv") + ": File too large"),
              std::string::npos)
        << err.str();
    // The record is unchanged byte for byte.
    EXPECT_EQ(ReadFile(path("r.csv")), first);

    // With room again, the next row starts on a line of its own: every line has the header's fields.
    module = &line.attachModule(1, [] {
        ModuleConfig next;
        next.realistic = false;
        return next;
    }());
    // WithFileSizeLimit has lifted the limit, so this run succeeds.
    ASSERT_EQ(run(apply), Exit::kOk) << err.str();
    const std::string record = ReadFile(path("r.csv"));
    // Header and two rows: the failed row left nothing behind.
    EXPECT_EQ(Count(record, "\r\n"), 3u) << record;
    std::istringstream lines(record);
    std::string header;
    std::getline(lines, header);
    // A half row left in the file would join the next one and change its comma count.
    for (std::string row; std::getline(lines, row);)
        EXPECT_EQ(Count(row, ","), Count(header, ",")) << row;
}

// A FIFO nobody reads is said to be so at once; watch neither waits for a reader nor polls.
TEST_F(CliTest, WatchIntoAFifoWithoutAReaderSaysSoAndWaitsForNothing)
{
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // No reader has the FIFO open, so watch fails at once with kFile.
    EXPECT_EQ(run({"watch", "--count", "2", "--csv", path("fifo"), "--port", "COM1", "--baud", "9600"}), Exit::kFile);
    EXPECT_NE(err.str().find("vx36: error: nobody reads the FIFO " + path("fifo") + ": start its reader first (cat " +
                             path("fifo") + ", for one)"),
              std::string::npos)
        << err.str();
    // The error comes before the first poll.
    EXPECT_TRUE(line.written(1).empty());
}

TEST_F(CliTest, WatchIntoAFifoWritesItsRowsAndStopsWhenItsReaderGoes)
{
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // O_NONBLOCK makes the open return without waiting for a writer. Later reads return at once
    // when the FIFO is empty.
    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The reader reads the header and the first row, then goes away.
    std::string seen;
    bool closed = false;
    // Runs on every frame watch sends. It drains what the FIFO holds and closes the reader once
    // the header and the first row, two CRLF, are in.
    hooked.onWrite = [&](const ByteFrame&) {
        if (closed)
            return;
        char buffer[4096];
        // The loop stops at 0, or at -1 when the FIFO is empty, so the hook never waits.
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            seen.append(buffer, static_cast<std::size_t>(n));
        if (Count(seen, "\r\n") >= 2) {
            ::close(reader);
            // Marks the descriptor closed, so later frames do not read from it.
            closed = true;
        }
    };
    // SIGPIPE would end this test's process: the write must fail instead.
    EXPECT_EQ(run({"watch", "--interval", "0", "--count", "10", "--csv", path("fifo"), "--port", "COM1", "--baud", "9600"}),
              Exit::kFile);
    // What the reader got starts with the CSV header.
    EXPECT_EQ(seen.rfind("time,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8\r\n", 0), 0u) << seen;
    EXPECT_NE(err.str().find("nobody reads " + path("fifo") + " any more: its reader has gone"), std::string::npos)
        << err.str();
}

TEST_F(CliTest, SaveOnAFullDiskLeavesTheOldProfileWhole)
{
    // The content that must survive the failed save.
    const std::string old = "[Module]\nAddress = 7\n";
    std::ofstream(path("line7.ini")) << old;
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // 100 bytes is too little for the new profile, so its write fails partway.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int status = run({"save", path("line7.ini"), "--port", "COM1", "--baud", "9600"});
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(status, Exit::kFile) << err.str();
    EXPECT_NE(err.str().find("File too large; " + path("line7.ini") + " is as it was"), std::string::npos) << err.str();
    // The old profile is unchanged.
    EXPECT_EQ(ReadFile(path("line7.ini")), old);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()), 1);
}

TEST_F(CliTest, SaveFollowsALinkAndReplacesItsTargetWholeKeepingItsPermissions)
{
    std::filesystem::create_directories(directory / "profiles");
    std::ofstream(path("profiles/line7.ini")) << "old";
    ::chmod(path("profiles/line7.ini").c_str(), 0640);
    // A relative target, resolved from the directory that holds the link.
    std::filesystem::create_symlink("profiles/line7.ini", directory / "current.ini");
    ASSERT_EQ(run({"save", path("current.ini"), "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    // The link itself is still a link; only its target was replaced.
    EXPECT_TRUE(std::filesystem::is_symlink(directory / "current.ini"));
    const std::string saved = ReadFile(path("profiles/line7.ini"));
    // The address appears only as a comment line, since --with-address was not given.
    EXPECT_NE(saved.find("\n;Address = 1\nBaudRate = 9600\n"), std::string::npos) << saved;
    struct stat info {};
    ASSERT_EQ(::stat(path("profiles/line7.ini").c_str(), &info), 0);
    // The target keeps its 0640 mode.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Nothing else is left in the target's directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory / "profiles"), std::filesystem::directory_iterator()),
              1);
}

TEST_F(CliTest, SaveRefusesAFifoAndALinkToADeviceBeforeAskingTheModule)
{
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // A link whose target is a character device.
    std::filesystem::create_symlink("/dev/null", directory / "null.ini");
    for (const char* name : {"fifo", "null.ini"}) {
        // Each target is refused with kFile, and the message names it.
        EXPECT_EQ(run({"save", path(name), "--port", "COM1", "--baud", "9600"}), Exit::kFile) << name;
        EXPECT_NE(err.str().find(name), std::string::npos) << err.str();
    }
    // Neither the FIFO nor the link was replaced, and /dev/null is still a device.
    EXPECT_TRUE(std::filesystem::is_fifo(directory / "fifo"));
    EXPECT_TRUE(std::filesystem::is_symlink(directory / "null.ini"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    // The target was checked before the module was asked for its settings.
    EXPECT_TRUE(line.written(1).empty());
}

TEST_F(CliTest, ApplyRefusesWhatIsNoProfileWithAClearError)
{
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    {
        std::ofstream large(path("large.ini"));
        // 10 + 1,048,576 + 1 bytes: just over the 1 MiB limit.
        large << "[Offsets]\n" << std::string(1024 * 1024, ';') << "\n";
    }
    const std::pair<std::string, std::string> cases[] = {
        {directory.string(), directory.string() + " is a directory, not a profile"},
        {"/dev/zero", "/dev/zero is a device, not a profile"},
        {path("fifo"), path("fifo") + " is a FIFO, not a profile"},
        {path("large.ini"), path("large.ini") + " is larger than a profile can be (1 MiB)"},
        {path("missing.ini"), "cannot read the profile " + path("missing.ini") + ": No such file or directory"},
    };
    for (const auto& [file, message] : cases) {
        // Each of these is a usage error, reported before the port is opened.
        EXPECT_EQ(run({"apply", file, "--port", "COM1", "--baud", "9600"}), Exit::kUsage) << file;
        EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
    }
    // A profile on standard input has the same limit: 1 MiB of '#' after the header line is past
    // it.
    EXPECT_EQ(run({"apply", "-", "--port", "COM1", "--baud", "9600"}, "[Offsets]\n" + std::string(1024 * 1024, '#')),
              Exit::kUsage);
    EXPECT_NE(err.str().find("- is larger than a profile can be (1 MiB)"), std::string::npos) << err.str();
    // No case sent a frame.
    EXPECT_TRUE(line.written(1).empty());
}

TEST_F(CliTest, CtrlCDuringApplySaysWhatWasWrittenWhereTheModuleAnswersAndRecordsIt)
{
    std::ofstream(path("p.ini")) << "[SensorTypes]\nCH1 = PT1000\n[Offsets]\nCH1 = 1.5\n[Module]\nAddress = 5\n";
    // Ctrl-C as the offsets go out: the types are in, the offsets may be.
    hooked.onWrite = [&](const ByteFrame& frame) {
        // Same match as in the half-way test, but it sets the interrupt instead of a fault.
        if (frame[1] == Fn::kWriteMultiple && frame[3] == (Reg::kOffset1 & 0xFF))
            interruptNow = true;
    };
    // Ctrl-C during apply ends with kInterrupted, unlike watch.
    EXPECT_EQ(run({"apply", path("p.ini"), "--record", path("r.csv"), "--port", "COM1", "--baud", "9600"}),
              Exit::kInterrupted);
    // The step under way is marked INTERRUPTED. The address step after it is "not written", and
    // the profile holds no rate.
    EXPECT_EQ(out.str(),
              "sensor types     written     CH1 PT100 → PT1000\n"
              "offsets          INTERRUPTED CH1 0.0 → 1.5\n"
              "station address  not written\n"
              "baud rate        not in the profile\n");
    // The offsets may or may not have been taken, so the summary says "may have taken" rather than
    // written.
    EXPECT_NE(err.str().find("error: interrupted while writing the offsets"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("written: sensor types; under way, and may have taken: offsets; not written: station address"),
              std::string::npos)
        << err.str();
    // The address and rate steps never ran, so the module still answers at 9600 and station 0. The
    // advice is to apply the profile again.
    EXPECT_NE(err.str().find("the module answers at 9600 bit/s, station 0: apply the profile again"), std::string::npos)
        << err.str();
    const std::string record = ReadFile(path("r.csv"));
    // Header and one row, whose result is "interrupted".
    EXPECT_EQ(Count(record, "\r\n"), 2u) << record;
    EXPECT_NE(record.find(",COM1,/dev/sim1,9600,0,interrupted,1,9600,PT100,"), std::string::npos) << record;
}

TEST_F(CliTest, ApplyShowsEachStepAsItStartsOnATerminalOnly)
{
    std::ofstream(path("p.ini")) << "[Offsets]\nCH1 = 1.5\n";
    // Standard error is no terminal, so no progress lines are shown.
    ASSERT_EQ(run({"apply", path("p.ini"), "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    EXPECT_EQ(err.str().find("writing"), std::string::npos) << err.str();
    env.errIsTerminal = true;
    // A new offset, 2.5, so the second run has something to write after the first run's 1.5.
    std::ofstream(path("p.ini")) << "[Offsets]\nCH1 = 2.5\n";
    ASSERT_EQ(run({"apply", path("p.ini"), "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    // Each progress line starts with a carriage return and an erase to the end of the line, so it
    // overwrites the one before. The last erase clears the final one.
    EXPECT_NE(err.str().find("\r\x1b[Kvx36: reading the module\r\x1b[Kvx36: writing the offsets\r\x1b[Kvx36: reading the "
                             "module back\r\x1b[K"),
              std::string::npos)
        << err.str();
}

TEST_F(CliTest, CalibrateShowsEachReadingAndTheRunningMeanOnATerminalOnly)
{
    module->pinTemperature(3, 234);
    const std::vector<std::string> args = {"calibrate", "3", "25", "--samples", "3", "--interval", "0", "--port", "COM1",
                                           "--baud", "9600"};
    // "n" writes nothing; only the progress lines are under test.
    ASSERT_EQ(run(args, "n\n"), Exit::kOk);
    EXPECT_EQ(err.str().find("reading 1 of 3"), std::string::npos) << err.str();
    env.errIsTerminal = true;
    ASSERT_EQ(run(args, "n\n"), Exit::kOk);
    // Each sample shows its reading and the mean so far.
    EXPECT_NE(err.str().find("\r\x1b[Kvx36: CH3: reading 1 of 3, 23.4 °C, mean 23.40 °C\r\x1b[Kvx36: CH3: reading 2 of 3"),
              std::string::npos)
        << err.str();
    // The last progress line is erased before the prompt appears.
    EXPECT_NE(err.str().find("reading 3 of 3, 23.4 °C, mean 23.40 °C\r\x1b[KWrite offset"), std::string::npos) << err.str();
}

// ---- said right ---------------------------------------------------------------------------------------

TEST_F(CliTest, NoReplyNamesThePortRateStationAndWaitAndWhatToCheck)
{
    // The module never answers.
    module->faults().silent = true;
    // --retries 0 gives one attempt, so the message names the wait of that single attempt.
    EXPECT_EQ(run({"read", "--retries", "0", "--port", "COM1", "--baud", "9600"}), Exit::kNoReply);
    const std::string said = err.str();
    // The message starts with what failed, then names port, device, rate and the time waited in
    // ms.
    EXPECT_EQ(said.rfind("vx36: error: reading the temperatures: no reply\nvx36: no answer from station 0 on COM1 "
                         "(/dev/sim1) at 9600 bit/s in ",
                         0),
              0u)
        << said;
    EXPECT_NE(said.find(" ms: check the wiring, the rate (--baud), the station address (--station) and that the module is "
                        "powered"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("'vx36 scan' finds the port and rate a module answers at"), std::string::npos) << said;
    // watch says it once, however many polls go unanswered.
    EXPECT_EQ(run({"watch", "--interval", "0", "--count", "3", "--retries", "0", "--port", "COM1", "--baud", "9600"}),
              Exit::kNoReply);
    // watch says this once, however many polls go unanswered.
    EXPECT_EQ(Count(err.str(), "no answer from station 0 on COM1"), 1u) << err.str();
    // The station given by --station appears in the message.
    EXPECT_EQ(run({"set", "offset", "1", "0.5", "--port", "COM1", "--baud", "9600", "--station", "3"}), Exit::kNoReply);
    EXPECT_NE(err.str().find("no answer from station 3 on COM1 (/dev/sim1) at 9600 bit/s"), std::string::npos) << err.str();
}

TEST_F(CliTest, AnAnswerThatCameLateIsSaidAsSuchAndNotAsNoReply)
{
    // 700 ms: past the 500 ms allowance, within the quiet after the attempt's 585 ms wait.
    module->config().answerDelayMs = 700;
    EXPECT_EQ(run({"read", "--retries", "0", "--port", "COM1", "--baud", "9600"}), Exit::kNoReply);
    const std::string said = err.str();
    // The late answer is reported with how many ms after the request it came.
    EXPECT_NE(said.find("vx36: error: reading the temperatures: answered late: answer came 71"), std::string::npos) << said;
    EXPECT_NE(said.find(" ms after the request and was not used, because the request waits 585 ms for its answer"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("the module answers, but later than vx36 waits for it: give a longer --answer-time"),
              std::string::npos)
        << said;
    // The hint suggests an --answer-time long enough for the answer seen.
    EXPECT_NE(said.find("try --answer-time 900"), std::string::npos) << said;
    // A late answer gets no wiring advice.
    EXPECT_EQ(said.find("check the wiring"), std::string::npos) << said;
    // With its retries, the late answer is asked again and read; --verbose says the wait grew.
    EXPECT_EQ(run({"read", "--verbose", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_NE(err.str().find("the module answers late: its answers are waited for up to "), std::string::npos) << err.str();
}

TEST_F(CliTest, ALongAnswerTimeIsTakenByEveryCommand)
{
    // An answer delay past what a default wait allows.
    module->config().answerDelayMs = 1500;
    // 2000 ms covers the 1500 ms delay.
    EXPECT_EQ(run({"read", "address", "--answer-time", "2000", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(), "address             1\n");
    // Every command accepts --answer-time.
    for (const std::string& command : CliCommands())
        EXPECT_EQ(ParseCliArguments({command, "--answer-time", "2000"}).error, "") << command;
}

TEST_F(CliTest, ARateTheMakerDoesNotSupportNeedsYesInAScriptAndSendsNothingWithout)
{
    // Standard input is no terminal here: nothing to ask on.
    for (const char* rate : {"300", "600"}) {
        // The "y\n" on standard input is not taken as an answer, since standard input is no
        // terminal.
        ASSERT_EQ(run({"set", "baud", rate, "--port", "COM1", "--baud", "9600"}, "y\n"), Exit::kUsage) << err.str();
        EXPECT_NE(err.str().find("vx36: error: writing " + std::string(rate) +
                                 " bit/s, which the module's maker does not support, needs --yes when standard input "
                                 "is not a terminal to ask on; nothing was sent"),
                  std::string::npos)
            << err.str();
        EXPECT_TRUE(line.written(1).empty());
        // The module still listens at 9600.
        EXPECT_EQ(module->listeningBaud(), 9600);
    }
    // --yes writes 600 without asking.
    ASSERT_EQ(run({"set", "baud", "600", "--yes", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    // No prompt was shown.
    EXPECT_EQ(err.str().find("[y/N]"), std::string::npos) << err.str();
    EXPECT_EQ(module->listeningBaud(), 600);
    // The frame is the one of any rate: code 1 to register 3.
    EXPECT_NE(std::find(line.written(1).begin(), line.written(1).end(), WriteSingleRequest(0, Reg::kModuleBaudCode, 1)),
              line.written(1).end());
}

TEST_F(CliTest, ARateTheMakerDoesNotSupportIsAskedAboutOnATerminal)
{
    // With a terminal, the unsupported rate is asked about instead of refused.
    env.inIsTerminal = true;
    // A plain "n", an empty line and any other word all count as no.
    for (const char* answer : {"n\n", "\n", "maybe\n"}) {
        ASSERT_EQ(run({"set", "baud", "300", "--port", "COM1", "--baud", "9600"}, answer), Exit::kOk) << err.str();
        EXPECT_NE(err.str().find("300 bit/s is not supported by the module's maker"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("Write 300 bit/s to the module? [y/N] "), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("vx36: nothing written"), std::string::npos) << err.str();
        // Nothing was sent, not even a read.
        EXPECT_TRUE(line.written(1).empty()) << answer;
        EXPECT_EQ(out.str(), "");
    }
    // No answer at all (standard input closed): nothing is sent, and --yes is named.
    ASSERT_EQ(run({"set", "baud", "300", "--port", "COM1", "--baud", "9600"}, ""), Exit::kUsage) << err.str();
    // End of input is no answer. The status is kUsage, not 0 as for "no".
    EXPECT_NE(err.str().find("give --yes"), std::string::npos) << err.str();
    EXPECT_TRUE(line.written(1).empty());

    // "y" writes 300.
    ASSERT_EQ(run({"set", "baud", "300", "--port", "COM1", "--baud", "9600"}, "y\n"), Exit::kOk) << err.str();
    EXPECT_EQ(module->listeningBaud(), 300);
    EXPECT_NE(out.str().find("baud rate 9600 → 300 (read back at 300 bit/s)"), std::string::npos) << out.str();
    // A rate the maker supports is not asked about.
    ASSERT_EQ(run({"set", "baud", "9600", "--port", "COM1", "--baud", "300"}, ""), Exit::kOk) << err.str();
    EXPECT_EQ(err.str().find("[y/N]"), std::string::npos) << err.str();
}

// ---- serve ------------------------------------------------------------------------------------

// What serve asked of the metrics server and the MQTT publisher the environment gave it.
struct ServeSeen {
    // The host serve passed to listen.
    std::string host;
    // -1 until listen is called.
    int port = -1;
    // The function serve gave for rendering the metrics, called at the third poll.
    std::function<std::string()> render;
    // The module names serve passed to the MQTT publisher.
    std::vector<std::string> moduleNames;
    // The topic prefix from the --mqtt URL's path.
    std::string prefix;
    // Set when the publisher is started.
    bool started = false;
    std::vector<bool> published;  // each state's `up`
    std::string exposition;       // the metrics as at the third poll
    // The wait passed to shutdown, and -1 if it never was.
    int shutdownWaitMs = -1;
};

// Records what serve asked and accepts every listen.
class FakeMetricsServer : public MetricsServer {
public:
    explicit FakeMetricsServer(ServeSeen& seen) : m_seen(seen) {}
    // Stores host and port and leaves the error text empty, so serve goes on.
    bool listen(const std::string& host, int port, std::string&) override
    {
        m_seen.host = host;
        m_seen.port = port;
        return true;
    }
    // Another port than the one asked for, as the system gives for port 0: serve says this one.
    int port() const override { return 9636; }

private:
    ServeSeen& m_seen;
};

class FakePublisher : public StatePublisher {
public:
    FakePublisher(ServeSeen& seen, std::function<void()> onThirdPoll) : m_seen(seen), m_onThirdPoll(std::move(onThirdPoll)) {}
    // The assignment sets started and returns true, so start succeeds every time.
    bool start(std::string&) override { return m_seen.started = true; }
    // Stores each state's up flag. At the third one, it renders the metrics and then stops serve
    // through the callback.
    void publish(const ModuleState& state) override
    {
        m_seen.published.push_back(state.up);
        if (m_seen.published.size() == 3) {
            m_seen.exposition = m_seen.render();
            m_onThirdPoll();
        }
    }
    // Records the wait serve gives at shutdown.
    void shutdown(int waitMs) override { m_seen.shutdownWaitMs = waitMs; }

private:
    ServeSeen& m_seen;
    std::function<void()> m_onThirdPoll;
};

TEST_F(CliTest, ServeListensAndPublishesThroughWhatTheEnvironmentGives)
{
    // A wall clock following the virtual one, which serve needs.
    test::VirtualWallClock wall{clock};
    ServeSeen seen;
    env.wall = &wall;
    // Keeps serve's render function and hands back the fake server.
    env.metricsServer = [&seen](std::function<std::string()> render) {
        seen.render = std::move(render);
        return std::make_unique<FakeMetricsServer>(seen);
    };
    // Keeps the names and prefix serve passes, and hands back a publisher that interrupts after
    // the third poll.
    env.mqttPublisher = [this, &seen](const MqttSettings& settings, std::vector<std::string> names) {
        seen.moduleNames = std::move(names);
        seen.prefix = settings.prefix;
        return std::make_unique<FakePublisher>(seen, [this] { interruptNow = true; });
    };
    // name=kiln labels the module. The path "plant" of the MQTT URL becomes the prefix.
    ASSERT_EQ(run({"serve", "--module", "COM1,baud=9600,name=kiln", "--metrics", "127.0.0.1:9100", "--mqtt",
                   "mqtt://127.0.0.1:1883/plant", "--interval", "1"}),
              Exit::kOk)
        << err.str();
    EXPECT_EQ(seen.host, "127.0.0.1");
    // Listen was asked for 9100, while the message shows 9636, the port the server reports.
    EXPECT_EQ(seen.port, 9100);
    EXPECT_EQ(seen.moduleNames, std::vector<std::string>{"kiln"});
    EXPECT_EQ(seen.prefix, "plant");
    EXPECT_TRUE(seen.started);
    // Three polls, each with the module up.
    EXPECT_EQ(seen.published, (std::vector<bool>{true, true, true}));
    EXPECT_NE(seen.exposition.find("vx36_up{module=\"kiln\"} 1"), std::string::npos) << seen.exposition;
    // serve gave the publisher 2000 ms to finish at shutdown.
    EXPECT_EQ(seen.shutdownWaitMs, 2000);
    EXPECT_NE(err.str().find("metrics at http://127.0.0.1:9636/metrics; MQTT to 127.0.0.1:1883 under plant/"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("stopped"), std::string::npos) << err.str();
}

TEST_F(CliTest, ServeWithoutAWallClockOrPublishersSaysSoAndOpensNothing)
{
    // The fixture gives no wall clock, metrics server or publisher, so serve ends with kUsage.
    EXPECT_EQ(run({"serve", "--module", "COM1,baud=9600"}), Exit::kUsage);
    EXPECT_NE(err.str().find("serve is not available in this program"), std::string::npos) << err.str();
    // Nothing was opened or sent.
    EXPECT_TRUE(line.written(1).empty());
}

TEST(RepeatLimiter, ShowsTheSameLineOnceASecondAndCountsTheRest)
{
    test::VirtualScheduler clock;
    std::vector<std::string> said;
    {
        // The limiter lives only in this block, so its destructor's report can be checked after
        // it.
        RepeatLimiter limiter(clock, [&](const std::string& line) { said.push_back(line); });
        // Each iteration advances 2 ms, so 900 iterations take 1.8 s. "dropped" is reported every
        // time, "another" every third time.
        for (int i = 0; i < 900; ++i) {
            limiter.report("dropped  00 03 02 00 01 44 44");
            if (i % 3 == 0)
                limiter.report("another");
            clock.advance(2);
        }
        // 1.8 s: each line at 0 and at 1 s; 900 and 300 reports.
        EXPECT_EQ(said, (std::vector<std::string>{
                            "dropped  00 03 02 00 01 44 44", "another",
                            "dropped  00 03 02 00 01 44 44 (and 499 more like it in the second before, not shown)",
                            "another (and 166 more like it in the second before, not shown)"}));
        // Cleared, so only what the destructor reports is left.
        said.clear();
    }
    // From the destructor. "dropped" was shown again at i = 500 (1000 ms), and i = 501 to 899
    // gives 399 more. "another" was shown at i = 501 (1002 ms), and i = 504 to 897 in steps of 3
    // gives 132. In the first second, i = 1 to 499 gave 499, and i = 3 to 498 in steps of 3 gave
    // 166.
    EXPECT_EQ(said, (std::vector<std::string>{"132 more not shown: another", "399 more not shown: dropped  00 03 02 00 01 44 44"}));
}

TEST(RepeatLimiter, ManyDifferentLinesAreCountedTogetherPastTenASecond)
{
    test::VirtualScheduler clock;
    std::size_t lines = 0;
    RepeatLimiter limiter(clock, [&](const std::string&) { ++lines; });
    // No time passes, so all 10,000 distinct lines fall within one second.
    for (int i = 0; i < 10000; ++i)
        limiter.report("frame " + std::to_string(i));
    // Ten lines a second are shown; the other 9,990 are only counted.
    EXPECT_EQ(lines, 10u);
    limiter.flush();
    // flush reports the counted lines in one more line.
    EXPECT_EQ(lines, 11u);
}

}  // namespace
}  // namespace vx
