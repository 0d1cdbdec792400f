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

    std::string command;            // "ports", "read", "watch", "set", "save", "apply", "calibrate", "help"
    std::vector<std::string> args;  // what follows the command

    bool json = false;
    bool csv = false;                       // read: CSV on standard output
    std::string csvFile;                    // watch: record to this file
    std::optional<double> intervalSeconds;  // watch, calibrate
    std::optional<long> count;              // watch
    std::string recordFile;                 // apply
    int samples = 10;                       // calibrate
    bool yes = false;                       // calibrate
};

struct CliParse {
    CliOptions options;
    std::string error;  // a usage error, for people; empty when the line is good
};

CliParse ParseCliArguments(const std::vector<std::string>& args);

// The commands, in the order the help lists them.
const std::vector<std::string>& CliCommands();

}  // namespace vx
