/*
 * Tests for ParseCliArguments. Each case parses a list of words and checks either the filled
 * CliOptions or the exact usage error, which is empty on success. Options may come before or after
 * the command, as "--name value" or "--name=value". Whether a word is an option's value or an
 * argument depends on the command's own row in CliCommandTable. The last test walks
 * CliCommonOptions and every command row to check that each option row carries a setter.
 */
#include <gtest/gtest.h>

#include "cli/CliCommandTable.h"
#include "cli/CliOptions.h"

namespace vx {
namespace {

// Parse takes the vector by value so each test can pass a braced list of literals; it only
// forwards to ParseCliArguments.
CliParse Parse(std::vector<std::string> args) { return ParseCliArguments(args); }

TEST(CliOptions, OptionsGoBeforeOrAfterTheCommandInEitherForm)
{
    // "--port COM3" comes before the command and "--baud=19200" after it, and both reach the
    // options; "all" is the only word that is not an option or its value, so it is the one
    // argument.
    const CliParse p = Parse({"--port", "COM3", "read", "all", "--baud=19200", "--station", "12", "--json"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.command, "read");
    EXPECT_EQ(p.options.args, std::vector<std::string>{"all"});
    EXPECT_EQ(p.options.port, "COM3");
    EXPECT_EQ(p.options.baud, 19200);
    EXPECT_EQ(p.options.station, 12);
    EXPECT_TRUE(p.options.json);
}

TEST(CliOptions, NegativeNumbersAndArgumentsAfterDoubleDashAreArguments)
{
    // Words that start with '-' and go on as a number, such as "-1.5" or "-.5,0,…", stay arguments
    // and are not reported as unknown options.
    EXPECT_EQ(Parse({"set", "offset", "3", "-1.5"}).options.args, (std::vector<std::string>{"offset", "3", "-1.5"}));
    EXPECT_EQ(Parse({"set", "offsets", "-.5,0,0,0,0,0,0,0"}).options.args[1], "-.5,0,0,0,0,0,0,0");
    // After "--" every word is an argument, even one that starts with "--"; a lone "-" is an
    // argument on its own.
    EXPECT_EQ(Parse({"save", "--", "--odd-name.ini"}).options.args, std::vector<std::string>{"--odd-name.ini"});
    EXPECT_EQ(Parse({"save", "-"}).options.args, std::vector<std::string>{"-"});
}

TEST(CliOptions, CsvIsAFlagForReadAndTakesTheFileForWatch)
{
    EXPECT_TRUE(Parse({"read", "--csv"}).options.csv);
    // --csv is a bare flag under read but takes the next word as csvFile under watch; --interval 0
    // is accepted, since the range is 0 to 86400 seconds.
    const CliParse watch = Parse({"watch", "--csv", "log.csv", "--interval", "0", "--count", "100"});
    ASSERT_EQ(watch.error, "");
    EXPECT_EQ(watch.options.csvFile, "log.csv");
    EXPECT_EQ(watch.options.intervalSeconds, 0.0);
    EXPECT_EQ(watch.options.count, 100);
}

TEST(CliOptions, MqttDiscoveryTakesAPrefixOnlyAfterAnEqualsSign)
{
    const CliParse alone = Parse({"serve", "--mqtt-discovery", "--module", "COM1"});
    ASSERT_EQ(alone.error, "");
    ASSERT_TRUE(alone.options.mqttDiscovery);
    EXPECT_EQ(*alone.options.mqttDiscovery, "");
    EXPECT_EQ(alone.options.modules, std::vector<std::string>{"COM1"});
    // The word after it is never its value.
    const CliParse before = Parse({"serve", "--module", "COM1", "--mqtt-discovery"});
    ASSERT_EQ(before.error, "");
    EXPECT_EQ(before.options.mqttDiscovery, std::optional<std::string>(""));
    const CliParse prefix = Parse({"serve", "--mqtt-discovery=ha/plant"});
    ASSERT_EQ(prefix.error, "");
    EXPECT_EQ(prefix.options.mqttDiscovery, std::optional<std::string>("ha/plant"));
    EXPECT_FALSE(Parse({"serve"}).options.mqttDiscovery);
    // The option belongs to serve's row only, so any other command rejects it with "does not
    // apply".
    EXPECT_EQ(Parse({"read", "--mqtt-discovery"}).error, "--mqtt-discovery does not apply to 'read'");
}

TEST(CliOptions, ScanTakesListsOfPortsAndStations)
{
    const CliParse ports = Parse({"scan", "--ports", "com1,COM3-COM5,COM9-10,/dev/tty-USB0,tcp://10.0.0.5:4001,COM4"});
    ASSERT_EQ(ports.error, "");
    EXPECT_EQ(ports.options.ports, (std::vector<std::string>{"COM1", "COM3", "COM4", "COM5", "COM9", "COM10",
                                                             "/dev/tty-USB0", "tcp://10.0.0.5:4001"}));
    const CliParse stations = Parse({"scan", "--port", "COM1", "--stations", "3,1-4,247"});
    ASSERT_EQ(stations.error, "");
    // Order of first appearance is kept: 3 comes first, then 1-4 adds 1, 2 and 4 but not a second
    // 3.
    EXPECT_EQ(stations.options.stations, (std::vector<int>{3, 1, 2, 4, 247}));
    EXPECT_EQ(Parse({"scan", "--stations", "1-247"}).options.stations.size(), 247u);
}

TEST(CliOptions, BadLinesAreUsageErrorsThatSayWhy)
{
    // The message text is what the test compares, word for word. --count is checked by each
    // command's own bounds (a number of polls for watch, 1 to 125 registers for registers). An
    // empty "--name=" value prints the name, a space and a colon.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"frob"}, "unknown command 'frob': the commands are ports, scan, read, watch, set, save, apply, calibrate, registers, write-register, serve and help"},
        {{"read", "--frob"}, "unknown option --frob"},
        {{"read", "--port"}, "--port needs a value"},
        {{"read", "--json=yes"}, "--json takes no value"},
        {{"read", "--count", "3"}, "--count does not apply to 'read'"},
        {{"--yes", "read"}, "--yes does not apply to 'read'"},
        {{"read", "--baud", "43000"},
         "--baud 43000: not a rate a port takes (50, 75, 110, 134, 150, 300, 600, 1200, 1800, 2400, 4800, 7200, 9600, "
         "19200, 38400, 57600, 115200, 230400, 460800, 921600)"},
        {{"read", "--station", "248"}, "--station 248: a station is 0 (whichever module is on the line) or 1 to 247"},
        {{"read", "--station", "-1"}, "--station -1: a station is 0 (whichever module is on the line) or 1 to 247"},
        {{"watch", "--interval", "-1"}, "--interval -1: give seconds from 0 to 86400 (0: as fast as the line allows)"},
        {{"watch", "--count", "0"}, "--count 0: give a number of polls from 1"},
        // The command's own row sets the option: registers' --count is a number of registers.
        {{"registers", "--count", "126"}, "--count 126: give 1 to 125 registers, as a Modbus read allows"},
        {{"watch", "--csv="}, "--csv : give the file to record to"},
        {{"apply", "x.ini", "--record="}, "--record : give the file to append the record to"},
        {{"serve", "--mqtt="}, "--mqtt : give a value"},
        {{"calibrate", "--samples", "0"}, "--samples 0: give 1 to 1000 readings"},
        {{"read", "--json", "--csv"}, "--json and --csv: choose one"},
        {{"read", "--port="}, "--port : give COM<n>, a device path or a network address (tcp://HOST:PORT, "
                               "modbus-tcp://HOST[:PORT])"},
        {{"read", "--ports", "COM1"}, "--ports does not apply to 'read'"},
        {{"scan", "--ports", "COM1", "--port", "COM2"}, "--port and --ports: give one (--port with --stations scans a bus)"},
        {{"scan", "--ports", "COM1", "--stations", "1-5"},
         "--stations scans the bus of one port: give it with --port, not --ports"},
        {{"scan", "--station", "3", "--stations", "1-5"}, "--station and --stations: choose one"},
        {{"scan", "--ports", "COM1,,COM2"},
         "--ports COM1,,COM2: an empty port name: give names separated by commas, such as COM1,COM3-COM5"},
        {{"scan", "--ports", "COM5-COM3"}, "--ports COM5-COM3: \"COM5-COM3\" is not a range of COM numbers such as COM3-COM5"},
        {{"scan", "--ports", "COM1-COM300"}, "--ports COM1-COM300: at most 256 ports"},
        {{"scan", "--stations", "0-247"}, "--stations 0-247: station 0 is not scanned: every module on a bus answers it at once"},
        {{"scan", "--stations", "1-248"}, "--stations 1-248: a station is 1 to 247"},
        {{"scan", "--stations", "5-3"},
         "--stations 5-3: give stations from 1 to 247 and ranges of them, separated by commas: 1-247 or 3,12,40-45"},
    };
    // The first two words are streamed on failure so the failing case can be told apart.
    for (const auto& [args, error] : cases)
        EXPECT_EQ(Parse(args).error, error) << args[0] << " " << (args.size() > 1 ? args[1] : "");
}

// Every option is one row: what it sets is in the row, for the common options and each command's.
TEST(CliOptions, EveryRowOfTheTableSetsItsOption)
{
    for (const CliOptionRow& option : CliCommonOptions())
        EXPECT_NE(option.set, nullptr) << option.name;
    for (const CliCommandRow& command : CliCommandTable()) {
        for (const CliOptionRow& option : command.options)
            EXPECT_NE(option.set, nullptr) << command.name << " " << option.name;
    }
    // "0x10" is read as hexadecimal, so fromRegister is 16; under registers, --count sets the
    // register count.
    const CliParse p = Parse({"registers", "--from", "0x10", "--count", "3", "--retries", "4", "--answer-time", "700",
                              "--verbose"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.fromRegister, 16);
    EXPECT_EQ(p.options.count, 3);
    EXPECT_EQ(p.options.retries, 4);
    EXPECT_EQ(p.options.answerTimeMs, 700);
    EXPECT_TRUE(p.options.verbose);
}

}  // namespace
}  // namespace vx
