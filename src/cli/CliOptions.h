#pragma once
// The command line as given: vx36 [OPTION]... COMMAND [ARGUMENT]... [OPTION]...
// Options may come before or after the command, in the form --name VALUE or --name=VALUE; "--"
// ends them, and an argument that starts with a minus and a digit is a number, not an option.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx {

struct CliOptions {
    // Where and how to talk.
    std::optional<std::string> port;
    std::optional<std::int32_t> baud;
    int station = 0;
    std::optional<int> retries;
    std::optional<int> answerTimeMs;
    bool verbose = false;

    bool help = false;
    bool version = false;

    std::string command;            // "ports", "scan", "read", "watch", "set", "save", "apply", "calibrate", "serve", "help"
    std::vector<std::string> args;  // what follows the command

    bool json = false;
    bool csv = false;                       // read: CSV on standard output
    std::string csvFile;                    // watch: record to this file
    std::optional<double> intervalSeconds;  // watch, calibrate
    std::optional<long> count;              // watch: polls; registers: registers to read
    std::optional<long> fromRegister;       // registers: the first register
    std::string recordFile;                 // apply
    bool withAddress = false;               // save: the station address in the profile too
    int samples = 10;                       // calibrate
    bool yes = false;                       // calibrate, set baud, write-register: write without asking
    std::vector<std::string> ports;         // scan: the ports named by --ports, ranges expanded
    std::vector<int> stations;              // scan: a bus's stations, 1 to 247, each once
    std::vector<std::string> modules;       // serve: --module, as given, in order
    std::string configFile;                 // serve
    std::string metrics;                    // serve: HOST:PORT
    std::string mqtt;                       // serve: mqtt://HOST[:PORT]/PREFIX
    std::optional<std::string> mqttDiscovery;  // serve: --mqtt-discovery[=PREFIX] (empty: the default)
};

struct CliParse {
    CliOptions options;
    std::string error;  // a usage error, for people; empty when the line is good
};

CliParse ParseCliArguments(const std::vector<std::string>& args);

// What an option does with its value, as the command table's rows name it (cli/CliCommandTable):
// it checks the value and sets its field of `options`; it returns why the value is wrong, or
// nothing when it is right.
using CliSetter = std::string (*)(CliOptions& options, const std::string& value);

namespace CliSet {
// Flags: each sets its field.
std::string Verbose(CliOptions& options, const std::string& value);
std::string Help(CliOptions& options, const std::string& value);
std::string Version(CliOptions& options, const std::string& value);
std::string Json(CliOptions& options, const std::string& value);
std::string Csv(CliOptions& options, const std::string& value);  // read's --csv
std::string Yes(CliOptions& options, const std::string& value);
std::string WithAddress(CliOptions& options, const std::string& value);
std::string Port(CliOptions& options, const std::string& value);
std::string Baud(CliOptions& options, const std::string& value);
std::string Station(CliOptions& options, const std::string& value);
std::string Retries(CliOptions& options, const std::string& value);
std::string AnswerTime(CliOptions& options, const std::string& value);
std::string Interval(CliOptions& options, const std::string& value);
std::string PollCount(CliOptions& options, const std::string& value);      // watch's --count
std::string RegisterCount(CliOptions& options, const std::string& value);  // registers' --count
std::string FromRegister(CliOptions& options, const std::string& value);
std::string CsvFile(CliOptions& options, const std::string& value);  // watch's --csv
std::string RecordFile(CliOptions& options, const std::string& value);
std::string Samples(CliOptions& options, const std::string& value);
std::string Ports(CliOptions& options, const std::string& value);
std::string Stations(CliOptions& options, const std::string& value);
std::string Module(CliOptions& options, const std::string& value);
std::string ConfigFile(CliOptions& options, const std::string& value);
std::string Metrics(CliOptions& options, const std::string& value);
std::string Mqtt(CliOptions& options, const std::string& value);
std::string MqttDiscovery(CliOptions& options, const std::string& value);
}  // namespace CliSet

// --ports: names separated by commas, COM<a>-COM<b> (or COM<a>-<b>) for a range of COM numbers:
// "COM1,COM3-COM5,/dev/ttyUSB0" → COM1, COM3, COM4, COM5, /dev/ttyUSB0, each once. None (and
// `error` set) for an empty name, a backward range or more than 256 ports.
std::optional<std::vector<std::string>> ParsePortList(const std::string& text, std::string& error);
// --stations: numbers and ranges from 1 to 247 separated by commas, "1-247", "3,12,40-45"; each
// station once, in the order given. None (and `error` set) for anything else, station 0 included.
std::optional<std::vector<int>> ParseStationList(const std::string& text, std::string& error);

// The commands, in the order the help lists them.
const std::vector<std::string>& CliCommands();

}  // namespace vx
