// The vx36 executable against vx36-sim over a pseudo-terminal, in real time: the whole road from
// the command line through Qt SerialPort to the simulated module and back. Every wait has a
// deadline generous for a loaded two-core machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli/pty/Vx36Process.h"
#include "sim/pty/SimProcess.h"

namespace vx {
namespace {

using sim::test::SimProcess;
using test::Vx36Process;

// Runs the vx36 executable against vx36-sim on a pseudo-terminal and compares its exact output for
// registers, read, set, apply, watch and the error cases. The Vx36Command fixture's start prepends
// --steady to the simulator's arguments and takes the terminal path from its first line. It also
// makes a per-test directory that TearDown removes. vx36 then appends that terminal and a rate to
// each command and keeps out and err. Two tests run watch and a second process together to check
// Ctrl-C and a busy port. The last test needs no simulator and opens /dev/null.
constexpr int kDeadlineMs = 20000;

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // The file is read in binary mode and whole, so line endings and a missing file (an empty
    // string) come back as they are.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class Vx36Command : public ::testing::Test {
protected:
    void start(std::vector<std::string> simArgs)
    {
        // start must be called before vx36, which uses pty. Without start, pty is empty and
        // directory is never made.
        simArgs.insert(simArgs.begin(), "--steady");
        sim = std::make_unique<SimProcess>(simArgs, kDeadlineMs);
        ASSERT_TRUE(sim->started()) << sim->error();
        pty = sim->firstLine();
        ASSERT_FALSE(pty.empty()) << "vx36-sim printed no terminal path";
        // The directory is named after the test only, so it is removed first in case an earlier
        // run left it behind.
        directory = std::filesystem::temp_directory_path() /
                    ("vx36-pty-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
    }
    void TearDown() override
    {
        if (!directory.empty())
            std::filesystem::remove_all(directory);
    }

    // Runs vx36 with the simulator's terminal as its port; the status, with out and err kept.
    int vx36(std::vector<std::string> args, std::int32_t baud = 9600, const std::string& input = "")
    {
        // The baud given here must match the simulator's own rate. Tests that start the simulator
        // at 19200 pass 19200.
        args.insert(args.end(), {"--port", pty, "--baud", std::to_string(baud)});
        Vx36Process process(args, input);
        EXPECT_TRUE(process.started()) << process.error();
        const int status = process.finish(kDeadlineMs);
        out = process.out();
        err = process.err();
        return status;
    }

    std::unique_ptr<SimProcess> sim;
    std::string pty;
    std::string out;
    std::string err;
    std::filesystem::path directory;
};

// The register view against the simulated module, as the executable and the simulator are built.
TEST_F(Vx36Command, RegistersShowsTheSimulatedModulesMap)
{
    start({"--address", "3", "--open-circuit", "6", "--offsets", "0,0,0,0,0,0,0,-1.5"});
    ASSERT_EQ(vx36({"registers"}), 0) << err;
    // The expected value column is derived from each raw register: CH6 holds 0xF800, which is
    // 63488 unsigned and -2048 signed and is shown as open. CH8's offset holds 0xFFF1, which is
    // 65521 unsigned and -15 signed, so it shows -1.5 °C.
    for (const char* line : {"address       name                hex     unsigned  signed  value\n",
                             "0x0000 (0)    device type         0x0024        36      36  VX36-M\n",
                             "0x0001 (1)    station address     0x0003         3       3  3\n",
                             "0x0003 (3)    baud-rate code      0x0005         5       5  9600 bit/s\n",
                             "0x0005 (5)    module temperature  0x0138       312     312  31.2 °C\n",
                             "0x0028 (40)   CH1 temperature     0x00E7       231     231  23.1 °C\n",
                             "0x002D (45)   CH6 temperature     0xF800     63488   -2048  open\n",
                             "0x01FB (507)  CH8 offset          0xFFF1     65521     -15  -1.5 °C\n",
                             "0x025F (607)  CH8 sensor type     0x0000         0       0  PT100\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "in\n" << out;
    EXPECT_EQ(err, "");
    ASSERT_EQ(vx36({"registers", "--from", "0x0004", "--count", "3"}), 0) << err;
    // A count of 3 from 0x0004 covers registers 4, 5 and 6. Register 6 is refused with Modbus
    // exception 02, and that row is shown in place of its value.
    EXPECT_NE(out.find("0x0006 (6)  -                   -              -       -  refused: exception 02 (illegal data "
                       "address)\n"),
              std::string::npos)
        << out;
    ASSERT_EQ(vx36({"write-register", "0x01FB", "0", "--yes"}), 0) << err;
    // The write clears CH8's -1.5 offset and reports the value before and the value read back
    // after.
    EXPECT_EQ(out, "register 0x01FB (CH8 offset): 0xFFF1 (65521, -1.5 °C) → 0x0000 (0, 0.0 °C) (read back)\n");
}

TEST_F(Vx36Command, ReadsEverythingAsJson)
{
    start({"--baud", "19200", "--open-circuit", "2", "--offsets", "0,0,0,0,1.5,0,0,0"});
    ASSERT_EQ(vx36({"read", "all", "--json"}, 19200), 0) << err;
    // rfind at position 0 checks that the output starts with this text. Baud code 6 is what the
    // module reports at 19200.
    EXPECT_EQ(out.rfind("{\"address\":1,\"baud\":19200,\"baud_code\":6,\"module_temperature\":31.2,\"channels\":["
                        "{\"channel\":1,\"temperature\":23.1,\"open\":false,\"offset\":0.0,\"type\":\"PT100\"},"
                        "{\"channel\":2,\"temperature\":null,\"open\":true,",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find("{\"channel\":5,\"temperature\":25.5,\"open\":false,\"offset\":1.5,"), std::string::npos) << out;
    EXPECT_EQ(err, "");
}

TEST_F(Vx36Command, SetIsReadBackAndStaysInTheModule)
{
    start({});
    ASSERT_EQ(vx36({"set", "offset", "3", "-0.5"}), 0) << err;
    // The set's message shows the old and new offsets, and the offsets read afterwards must show
    // the new one.
    EXPECT_EQ(out, "CH3 offset 0.0 → -0.5 °C (read back)\n");
    ASSERT_EQ(vx36({"read", "offsets", "--csv"}), 0) << err;
    EXPECT_NE(out.find("\n3,-0.5\n"), std::string::npos) << out;
    // Out of range: refused before anything is sent.
    EXPECT_EQ(vx36({"set", "offset", "3", "-13"}), 2);
    EXPECT_NE(err.find("outside the module's range -12.8 ~ 12.7 °C"), std::string::npos) << err;
}

TEST_F(Vx36Command, ProfileIsAppliedAndTheRecordWritten)
{
    start({});
    const auto profile = directory / "line7.ini";
    const auto record = directory / "records.csv";
    std::ofstream(profile) << "[Module]\nAddress = 7\nBaudRate = 19200\n[SensorTypes]\nCH8 = PT1000\n[Offsets]\nCH1 = 1.5\n";
    ASSERT_EQ(vx36({"apply", profile.string(), "--record", record.string()}), 0) << err;
    // The changes are reported in this order, and the station address and baud rate come last.
    EXPECT_EQ(out,
              "sensor types     written     CH8 PT100 → PT1000\n"
              "offsets          written     CH1 0.0 → 1.5\n"
              "station address  written     1 → 7\n"
              "baud rate        written     9600 → 19200\n");
    const std::string text = ReadFile(record);
    ASSERT_EQ(text.rfind("time,port,device,baud,station,result,address_before,", 0), 0u) << text;
    // The record row shows the port twice, as the name given and as the device, followed by the
    // rate, station 0, the result, and the address and rate before the change.
    EXPECT_NE(text.find("," + pty + "," + pty + ",19200,0,ok,1,9600,"), std::string::npos) << text;
    EXPECT_NE(text.find(",7,19200,PT100,PT100,PT100,PT100,PT100,PT100,PT100,PT1000,1.5,"), std::string::npos) << text;
    EXPECT_NE(text.find(",24.6,22.8,23.5,"), std::string::npos) << text;
    // The module is at its new station and rate.
    ASSERT_EQ(vx36({"read", "address", "--station", "7"}, 19200), 0) << err;
    EXPECT_EQ(out, "address             7\n");
}

TEST_F(Vx36Command, EchoingAdapterAndAStationOtherThanZero)
{
    // With --echo the simulator echoes each request back, and vx36 must still read the module at
    // station 42.
    start({"--echo", "--address", "42"});
    ASSERT_EQ(vx36({"set", "type", "2", "pt1000", "--station", "42"}), 0) << err;
    ASSERT_EQ(vx36({"read", "types", "--csv", "--station", "42"}), 0) << err;
    EXPECT_NE(out.find("\n2,PT1000\n"), std::string::npos) << out;
}

TEST_F(Vx36Command, SilentModuleIsNoReplyWithStatus4)
{
    start({"--silent"});
    EXPECT_EQ(vx36({"read", "--retries", "0"}), 4);
    // The failure, then where the module was asked and what to check.
    EXPECT_EQ(err.rfind("vx36: error: reading the temperatures: no reply\nvx36: no answer from station 0 on ", 0), 0u) << err;
    EXPECT_NE(err.find("'vx36 scan' finds the port and rate a module answers at\n"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_EQ(out, "");
}

TEST_F(Vx36Command, CtrlCEndsWatchWithASummary)
{
    start({});
    Vx36Process watch({"watch", "--interval", "0.1", "--port", pty, "--baud", "9600"});
    ASSERT_TRUE(watch.started()) << watch.error();
    // Three lines of output show that polling is under way before SIGINT is sent.
    ASSERT_TRUE(watch.waitForLines(3, kDeadlineMs)) << watch.out() << watch.err();
    watch.signal(SIGINT);
    EXPECT_EQ(watch.finish(kDeadlineMs), 0) << watch.err();
    // After SIGINT, watch exits 0 and writes a summary to stderr with the poll count and one row
    // of figures per channel.
    EXPECT_NE(watch.err().find(" polls, 0 failed, in "), std::string::npos) << watch.err();
    EXPECT_NE(watch.err().find("CH1         23.1     23.1    23.10\n"), std::string::npos) << watch.err();
}

// One device, one user: while watch holds the terminal, a second name for it (a symbolic link, as
// /dev/serial/by-id/... are) is busy, whoever runs it.
TEST_F(Vx36Command, ASecondNameForAPortInUseIsBusy)
{
    start({});
    Vx36Process watch({"watch", "--interval", "0.1", "--port", pty, "--baud", "9600"});
    ASSERT_TRUE(watch.started()) << watch.error();
    ASSERT_TRUE(watch.waitForLines(1, kDeadlineMs)) << watch.out() << watch.err();
    const std::filesystem::path link = directory / "usb-FTDI_FT232R-if00-port0";
    // The link lives in the test's directory, which TearDown removes, and carries a
    // /dev/serial/by-id style name.
    std::filesystem::create_symlink(pty, link);
    Vx36Process second({"read", "temps", "--port", link.string(), "--baud", "9600"});
    ASSERT_TRUE(second.started()) << second.error();
    // The second process fails with status 3 and a busy message that names the link it was given.
    EXPECT_EQ(second.finish(kDeadlineMs), 3);
    EXPECT_EQ(second.err(), "vx36: error: cannot open " + link.string() + " at 9600 bit/s: busy: another program has " +
                                link.string() + " open (the console's window, perhaps)\n");
    // watch is ended only after the second process has been checked, so the terminal stays held
    // for the whole check.
    watch.signal(SIGINT);
    EXPECT_EQ(watch.finish(kDeadlineMs), 0) << watch.err();
}

// What is no serial line is said to be none, as the window says it.
TEST(Vx36CommandPorts, DevNullIsNotASerialDevice)
{
    Vx36Process read({"read", "temps", "--port", "/dev/null", "--baud", "9600"});
    ASSERT_TRUE(read.started()) << read.error();
    // Status 3 and a message that /dev/null is not a serial device, with no simulator running.
    EXPECT_EQ(read.finish(kDeadlineMs), 3);
    EXPECT_EQ(read.err(), "vx36: error: cannot open /dev/null at 9600 bit/s: /dev/null is not a serial device\n");
}

}  // namespace
}  // namespace vx
