// The commands of vx36 in virtual time, over the simulated line: what they print, what they write,
// and the exit status of every kind of failure. The real executable on a pseudo-terminal is tested
// in pty/.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliMessages.h"
#include "module/Modbus.h"
#include "port/ForwardingPComm.h"
#include "sim/SimLine.h"
#include "support/MemorySettingsStore.h"
#include "support/VirtualEventLoop.h"
#include "support/VirtualScheduler.h"

namespace vx {
namespace {

using sim::ModuleConfig;

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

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
    std::function<void(const ByteFrame&)> onWrite;

    int sio_write(int port, const std::uint8_t* buf, int len) override
    {
        const int written = inner().sio_write(port, buf, len);
        if (onWrite)
            onWrite(ByteFrame(buf, buf + len));
        return written;
    }
};

class CliTest : public ::testing::Test {
protected:
    CliTest()
    {
        ModuleConfig config;
        config.realistic = false;
        config.openCircuit[1] = true;
        module = &line.attachModule(1, config);
        line.addSilentPort(2);
        env.now = [this] {
            // 10:00:00.000 when the test starts, in virtual time.
            const std::uint64_t ms = clock.elapsed();
            char text[64];
            std::snprintf(text, sizeof text, "2024-05-01T10:%02llu:%02llu.%03llu+02:00",
                          static_cast<unsigned long long>(ms / 60000 % 60),
                          static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
            return std::string(text);
        };
        // Ctrl-C once so many lines are out.
        env.interrupted = [this] { return interruptAfterLines > 0 && Count(out.str(), "\n") >= interruptAfterLines; };
        directory = std::filesystem::temp_directory_path() /
                    ("vx36-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
    }
    ~CliTest() override { std::filesystem::remove_all(directory); }

    // The one factory, as the program has it, over the simulated line: COM1 and COM2.
    PortLibrary library(const std::string& portName)
    {
        PortLibrary lib;
        lib.comm = &hooked;
        lib.comNumbers = {{1, "/dev/sim1"}, {2, "/dev/sim2"}};
        lib.explainOpenFailure = [](const std::string& device, int rc) {
            return rc == Sio::kBusy ? "busy: another program has " + device + " open" : "no such device (" + device + ")";
        };
        if (portName.empty())
            return lib;
        const std::optional<int> com = ComNumberOf(portName);
        if (!com || !lib.chooseCom(*com)) {
            lib.comm = nullptr;
            lib.error = portName + " is not a port on this machine";
        }
        return lib;
    }

    int run(std::vector<std::string> args, const std::string& input = "")
    {
        out.str("");
        err.str("");
        in.clear();
        in.str(input);
        return RunCli(args, env);
    }

    std::size_t pollsSeen() const
    {
        std::size_t polls = 0;
        for (const ByteFrame& frame : line.written(1))
            polls += frame == ReadRequest(0, Reg::kTemperature1, 8);
        return polls;
    }

    std::string path(const char* name) const { return (directory / name).string(); }

    test::VirtualScheduler clock;
    test::VirtualEventLoop loop{clock};
    sim::SimLine line{clock};
    HookedLine hooked{line};
    sim::SimModule* module = nullptr;
    test::MemorySettingsStore settings;
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    CliEnvironment env{[this](const std::string& portName) { return library(portName); }, settings, clock, clock, loop, out, err, in};
    std::size_t interruptAfterLines = 0;
    std::filesystem::path directory;
};

// ---- read -------------------------------------------------------------------------------------

struct ReadCase {
    std::vector<std::string> args;
    const char* out;
};

class Reads : public CliTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Reads, PrintValuesByNameOrAsJsonOrCsvAndAnOpenSensorIsAReading)
{
    const ReadCase& c = GetParam();
    std::vector<std::string> args = {"--port", "COM1", "--baud", "9600", "read"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run(args), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), "");
}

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
    ASSERT_EQ(run({"read", "all", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_EQ(line.written(1).size(), 6u);
    EXPECT_NE(out.str().find("baud                9600 (code 5)\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("CH2          open        0.0 °C  PT100\n"), std::string::npos) << out.str();
}

TEST_F(CliTest, ColourOnlyWhereTheOutputIsATerminal)
{
    env.colourAllowed = true;
    ASSERT_EQ(run({"read", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
    env.outIsTerminal = true;
    ASSERT_EQ(run({"read", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    EXPECT_NE(out.str().find("\x1b[33m    open\x1b[0m"), std::string::npos) << out.str();
    env.colourAllowed = false;
    ASSERT_EQ(run({"read", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
}

TEST_F(CliTest, VerboseShowsEveryFrameOnStandardError)
{
    ASSERT_EQ(run({"read", "address", "--verbose", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    EXPECT_EQ(out.str(), "address             1\n");
    EXPECT_EQ(err.str(), "vx36: COM1 (/dev/sim1) at 9600 bit/s, station 0\n"
                         "vx36: sent     00 03 00 01 00 01 D4 1B\n"
                         "vx36: received 00 03 02 00 01 44 44\n");
}

TEST_F(CliTest, WithoutPortAndRateTheConsolesSavedChoiceIsUsed)
{
    // The window saved the second port of its list at the seventh rate, 19200.
    ModuleConfig config;
    config.baudCode = 6;
    config.stationAddress = 33;
    line.attachModule(2, config);
    settings.write("vx36-console", "Config", "ComPort", "2");
    settings.write("vx36-console", "Config", "Baudrate", "6");
    ASSERT_EQ(run({"read", "address"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(), "address             33\n");
    EXPECT_EQ(line.written(2).size(), 1u);
}

// ---- failures and their exit status -------------------------------------------------------------

struct StatusCase {
    const char* what;
    std::vector<std::string> args;
    std::function<void(sim::SimLine&, sim::SimModule&)> setup;
    int status;
    const char* message;
    bool sent;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.what; }

class Statuses : public CliTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Statuses, EveryKindOfFailureHasItsStatusAndSaysWhy)
{
    const StatusCase& c = GetParam();
    c.setup(line, *module);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--baud", "9600"});
    EXPECT_EQ(run(args), c.status) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_EQ(!line.written(1).empty(), c.sent);
}

auto Nothing = [](sim::SimLine&, sim::SimModule&) {};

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
                   "the module runs at 300, 600", false},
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
    ASSERT_EQ(run({"set", "offset", "3", "-0.5", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(), "CH3 offset 0.0 → -0.5 °C (read back)\n");
    EXPECT_EQ(module->offsetTenths(3), -5);
    ASSERT_EQ(run({"set", "type", "8", "PT1000", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(), "CH8 sensor type PT100 → PT1000 (read back)\n");
    ASSERT_EQ(run({"set", "address", "12", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(), "station address 1 → 12 (read back at station 12)\n");
    ASSERT_EQ(run({"set", "baud", "19200", "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_EQ(out.str(), "baud rate 9600 → 19200 (read back at 19200 bit/s)\nthe module answers at 19200 bit/s now: use --baud 19200\n");
    EXPECT_EQ(module->listeningBaud(), 19200);
}

// ---- save and apply -------------------------------------------------------------------------------

TEST_F(CliTest, SavedProfileAppliedToAnotherModuleGivesItTheSameSettings)
{
    module->config().offsetTenths = {1, 2, 3, 4, 5, 6, 7, -8};
    module->config().sensorTypes = {1, 1, 1, 1, 0, 0, 0, 0};
    ASSERT_EQ(run({"save", path("line7.ini"), "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    const ModuleConfig saved = module->config();

    ModuleConfig fresh;
    fresh.realistic = false;
    module = &line.attachModule(1, fresh);
    ASSERT_EQ(run({"apply", path("line7.ini"), "--port", "COM1", "--baud", "9600"}), Exit::kOk) << err.str();
    EXPECT_EQ(module->config().offsetTenths, saved.offsetTenths);
    EXPECT_EQ(module->config().sensorTypes, saved.sensorTypes);
    EXPECT_EQ(out.str(),
              "sensor types     written     CH1 PT100 → PT1000, CH2 PT100 → PT1000, CH3 PT100 → PT1000, CH4 PT100 → PT1000\n"
              "offsets          written     CH1 0.0 → 0.1, CH2 0.0 → 0.2, CH3 0.0 → 0.3, CH4 0.0 → 0.4, CH5 0.0 → 0.5, "
              "CH6 0.0 → 0.6, CH7 0.0 → 0.7, CH8 0.0 → -0.8\n"
              "station address  unchanged\n"
              "baud rate        unchanged\n");
}

TEST_F(CliTest, ApplyAppendsOneRecordAModuleWithTheHeaderOnce)
{
    std::ofstream(path("p.ini")) << "[Offsets]\nCH1 = 1.5\n[Module]\nAddress = 5\n";
    ASSERT_EQ(run({"apply", path("p.ini"), "--record", path("r.csv"), "--port", "COM1", "--baud", "9600"}), Exit::kOk)
        << err.str();
    // The next module refuses the offsets: stopped, and recorded all the same.
    ModuleConfig next;
    next.realistic = false;
    module = &line.attachModule(1, next);
    module->faults().exceptionCode = Exc::kIllegalValue;
    EXPECT_EQ(run({"apply", path("p.ini"), "--record", path("r.csv"), "--port", "COM1", "--baud", "9600"}), Exit::kRefused);
    EXPECT_NE(err.str().find("stopped at reading the module"), std::string::npos) << err.str();

    const std::string record = ReadFile(path("r.csv"));
    EXPECT_EQ(Count(record, "\r\n"), 3u) << record;
    EXPECT_EQ(Count(record, "time,port,device,baud,station,result,"), 1u);
    EXPECT_EQ(record.substr(record.find("\r\n") + 2, 18), "2024-05-01T10:00:0") << record;
    EXPECT_NE(record.find(",COM1,/dev/sim1,9600,0,ok,1,9600,"), std::string::npos) << record;
    EXPECT_NE(record.find(",5,9600,PT100,PT100,PT100,PT100,PT100,PT100,PT100,PT100,1.5,0.0,"), std::string::npos) << record;
    EXPECT_NE(record.find(",24.6,open,23.5,"), std::string::npos) << record;
    EXPECT_NE(record.find("reading the station address: the module refused: exception 03"), std::string::npos) << record;
}

TEST_F(CliTest, ApplyStoppedHalfWaySaysWhatWasAndWasNotWritten)
{
    std::ofstream(path("p.ini")) << "[SensorTypes]\nCH1 = PT1000\n[Offsets]\nCH1 = 1.5\n[Module]\nAddress = 5\n";
    // The module fails once the types are in: the offsets are refused.
    hooked.onWrite = [&](const ByteFrame& frame) {
        if (frame[1] == Fn::kWriteMultiple && frame[3] == (Reg::kOffset1 & 0xFF))
            module->faults().exceptionCode = Exc::kDeviceFailure;
    };
    EXPECT_EQ(run({"apply", path("p.ini"), "--port", "COM1", "--baud", "9600"}), Exit::kRefused);
    EXPECT_NE(err.str().find("stopped at offsets: writing the offsets: the module refused: exception 04"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("written: sensor types; not written: offsets, station address"), std::string::npos) << err.str();
    EXPECT_EQ(module->stationAddress(), 1);
}

TEST_F(CliTest, ProfileWithAnErrorIsRefusedWithItsLineBeforeThePortIsOpened)
{
    std::ofstream(path("bad.ini")) << "[Module]\nAddress = 5\n[Offsets]\nCH2 = 20\n";
    EXPECT_EQ(run({"apply", path("bad.ini"), "--port", "COM1"}), Exit::kUsage);
    EXPECT_NE(err.str().find("bad.ini:4: CH2 = 20: an offset is in °C"), std::string::npos) << err.str();
    EXPECT_TRUE(line.written(1).empty());
}

// ---- watch ----------------------------------------------------------------------------------------

TEST_F(CliTest, WatchPollsAtTheIntervalWithTimestampsAndEndsWithASummary)
{
    module->pinTemperature(1, 230);
    ASSERT_EQ(run({"watch", "--interval", "0.5", "--count", "4", "--csv", path("w.csv"), "--port", "COM1", "--baud", "9600"}),
              Exit::kOk)
        << err.str();
    // The first reply is in at 36 ms; each next poll starts 500 ms after the one before.
    EXPECT_EQ(out.str(),
              "2024-05-01T10:00:00.036+02:00    23.0    open    23.5    22.6    24.0    21.9    23.3    22.5\n"
              "2024-05-01T10:00:00.536+02:00    23.0    open    23.5    22.6    24.0    21.9    23.3    22.5\n"
              "2024-05-01T10:00:01.036+02:00    23.0    open    23.5    22.6    24.0    21.9    23.3    22.5\n"
              "2024-05-01T10:00:01.536+02:00    23.0    open    23.5    22.6    24.0    21.9    23.3    22.5\n");
    EXPECT_NE(err.str().find("vx36: 4 polls, 0 failed"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("CH2         open (all 4 readings)"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("channel      min      max     mean\nCH1         23.0     23.0    23.00\n"), std::string::npos) << err.str();
    const std::string csv = ReadFile(path("w.csv"));
    EXPECT_EQ(csv.substr(0, 38), "time,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8\r\n");
    EXPECT_EQ(Count(csv, "\r\n"), 5u);
    EXPECT_NE(csv.find("2024-05-01T10:00:00.536+02:00,23.0,open,23.5,"), std::string::npos) << csv;
}

TEST_F(CliTest, WatchGivesOneJsonObjectAPoll)
{
    ASSERT_EQ(run({"watch", "--json", "--count", "2", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    EXPECT_EQ(out.str(),
              "{\"time\":\"2024-05-01T10:00:00.036+02:00\",\"temperatures\":[23.1,null,23.5,22.6,24.0,21.9,23.3,22.5]}\n"
              "{\"time\":\"2024-05-01T10:00:01.036+02:00\",\"temperatures\":[23.1,null,23.5,22.6,24.0,21.9,23.3,22.5]}\n");
}

TEST_F(CliTest, WatchAtIntervalZeroPollsAsFastAsTheLineAllows)
{
    ASSERT_EQ(run({"watch", "--interval", "0", "--count", "100", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    // A poll is 8.3 ms out, 5 ms answer, 21.9 ms back: 35.2 ms, seen at the next 2 ms poll → 36 ms.
    EXPECT_EQ(clock.elapsed(), 100u * 36u);
    EXPECT_EQ(pollsSeen(), 100u);
}

TEST_F(CliTest, CtrlCEndsWatchCleanlyWithTheSummary)
{
    interruptAfterLines = 3;
    EXPECT_EQ(run({"watch", "--port", "COM1", "--baud", "9600"}), Exit::kOk);
    EXPECT_EQ(Count(out.str(), "\n"), 3u) << out.str();
    EXPECT_NE(err.str().find("vx36: 3 polls, 0 failed"), std::string::npos) << err.str();
}

TEST_F(CliTest, WatchCountsFailedPollsAndGoesOn)
{
    // Every second poll gets no answer.
    int polls = 0;
    hooked.onWrite = [&](const ByteFrame&) { module->faults().silent = ++polls % 2 == 0; };
    EXPECT_EQ(run({"watch", "--interval", "0", "--count", "6", "--retries", "0", "--port", "COM1", "--baud", "9600"}),
              Exit::kOk);
    EXPECT_NE(err.str().find("vx36: 6 polls, 3 failed"), std::string::npos) << err.str();
    EXPECT_EQ(Count(err.str(), "reading the temperatures: no reply"), 3u) << err.str();
}

// ---- calibrate --------------------------------------------------------------------------------------

TEST_F(CliTest, CalibrateProposesWritesAfterConfirmationReadsBackAndShowsTheNewReading)
{
    module->pinTemperature(3, 234);
    ASSERT_EQ(run({"calibrate", "3", "25", "--samples", "5", "--interval", "0", "--port", "COM1", "--baud", "9600"}, "y\n"),
              Exit::kOk)
        << err.str();
    EXPECT_EQ(out.str(),
              "CH3: 5 readings, mean 23.40 °C, spread 0.0 °C (23.4 to 23.4)\n"
              "reference 25.00 °C, deviation -1.60 °C\n"
              "offset 0.0 → 1.6 °C\n"
              "CH3 offset 0.0 → 1.6 °C (read back)\n"
              "CH3 now reads 25.0 °C (before 23.40 °C, reference 25.00 °C)\n");
    EXPECT_EQ(err.str(), "Write offset 1.6 °C to CH3? [y/N] ");
    EXPECT_EQ(module->offsetTenths(3), 16);
}

TEST_F(CliTest, CalibrateWritesNothingWithoutAYesAndRefusesAnOffsetOutOfRange)
{
    module->pinTemperature(3, 234);
    const std::vector<std::string> args = {"calibrate", "3", "25", "--samples", "2", "--interval", "0", "--port", "COM1",
                                           "--baud", "9600"};
    EXPECT_EQ(run(args, "n\n"), Exit::kOk);
    EXPECT_NE(err.str().find("nothing written"), std::string::npos);
    EXPECT_EQ(run(args, ""), Exit::kUsage);
    EXPECT_NE(err.str().find("give --yes to write without asking"), std::string::npos);
    EXPECT_EQ(module->offsetTenths(3), 0);
    EXPECT_EQ(run({"calibrate", "3", "40", "--yes", "--interval", "0", "--port", "COM1", "--baud", "9600"}), Exit::kRefused);
    EXPECT_NE(err.str().find("the offset needed, 16.6 °C, is outside the module's range -12.8 ~ 12.7 °C"), std::string::npos)
        << err.str();
    EXPECT_EQ(run({"calibrate", "2", "25", "--yes", "--interval", "0", "--port", "COM1", "--baud", "9600"}), Exit::kRefused);
    EXPECT_NE(err.str().find("CH2 reads open"), std::string::npos) << err.str();
    EXPECT_EQ(module->offsetTenths(3), 0);
}

// ---- ports and help ---------------------------------------------------------------------------------

TEST_F(CliTest, PortsListsTheComNumbersTheirDevicesAndTheConsolesChoice)
{
    line.addBusyPort(2);
    settings.write("vx36-console", "Config", "ComPort", "1");
    ASSERT_EQ(run({"ports"}), Exit::kOk);
    EXPECT_EQ(out.str(), "* COM1   /dev/sim1                free\n  COM2   /dev/sim2                busy\n");
    ASSERT_EQ(run({"ports", "--json"}), Exit::kOk);
    EXPECT_EQ(out.str(), "[{\"port\":\"COM1\",\"device\":\"/dev/sim1\",\"state\":\"free\",\"console_choice\":true},"
                         "{\"port\":\"COM2\",\"device\":\"/dev/sim2\",\"state\":\"busy\",\"console_choice\":false}]\n");
}

TEST_F(CliTest, EveryCommandHasHelpWithExamplesOnStandardOutput)
{
    for (const std::string& command : CliCommands()) {
        ASSERT_EQ(run({command, "--help"}), Exit::kOk) << command;
        EXPECT_EQ(out.str().rfind("Usage: vx36 " + (command == "help" ? std::string("help") : command), 0), 0u) << out.str();
        EXPECT_NE(out.str().find("Example"), std::string::npos) << command;
        EXPECT_NE(out.str().find("Exit status: 0 done; 1"), std::string::npos) << command;
        EXPECT_EQ(err.str(), "");
    }
    ASSERT_EQ(run({"help", "apply"}), Exit::kOk);
    EXPECT_EQ(out.str().rfind("Usage: vx36 apply", 0), 0u);
    EXPECT_EQ(run({}), Exit::kUsage);
    EXPECT_NE(err.str().find("Try 'vx36 --help'."), std::string::npos);
}

}  // namespace
}  // namespace vx
