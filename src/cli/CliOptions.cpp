#include "cli/CliOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "module/Values.h"
#include "port/Global.h"

namespace vx {

namespace {

// Longest interval between polls: a day.
constexpr double kLongestIntervalSeconds = 86400;

struct OptionRule {
    bool takesValue;
    std::set<std::string> commands;  // empty: every command
};

const std::map<std::string, OptionRule>& Options()
{
    static const std::map<std::string, OptionRule> options = {
        {"--port", {true, {}}},
        {"--baud", {true, {}}},
        {"--station", {true, {}}},
        {"--retries", {true, {}}},
        {"--answer-time", {true, {}}},
        {"--verbose", {false, {}}},
        {"--help", {false, {}}},
        {"--version", {false, {}}},
        {"--json", {false, {"ports", "read", "watch"}}},
        {"--csv", {false, {"read", "watch"}}},  // a value after watch
        {"--interval", {true, {"watch", "calibrate"}}},
        {"--count", {true, {"watch"}}},
        {"--record", {true, {"apply"}}},
        {"--samples", {true, {"calibrate"}}},
        {"--yes", {false, {"calibrate"}}},
    };
    return options;
}

std::optional<long> WholeNumber(const std::string& text)
{
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stol(text);
}

bool LooksLikeNumber(const std::string& arg)
{
    return arg.size() >= 2 && arg[0] == '-' && (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
}

}  // namespace

const std::vector<std::string>& CliCommands()
{
    static const std::vector<std::string> commands = {"ports", "read", "watch", "set", "save", "apply", "calibrate", "help"};
    return commands;
}

CliParse ParseCliArguments(const std::vector<std::string>& args)
{
    CliParse parse;
    CliOptions& o = parse.options;
    std::vector<std::pair<std::string, std::string>> given;  // options in order, with their values
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" || LooksLikeNumber(arg)) {
            if (o.command.empty())
                o.command = arg;
            else
                o.args.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg == "-h" ? "--help" : arg;
        std::optional<std::string> value;
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.erase(equals);
        }
        const auto rule = Options().find(name);
        if (rule == Options().end()) {
            parse.error = "unknown option " + name;
            return parse;
        }
        bool takesValue = rule->second.takesValue || (name == "--csv" && o.command == "watch");
        if (!takesValue && value) {
            parse.error = name + " takes no value";
            return parse;
        }
        if (takesValue && !value) {
            if (i + 1 >= args.size()) {
                parse.error = name + " needs a value";
                return parse;
            }
            value = args[++i];
        }
        if (!rule->second.commands.empty() && !o.command.empty() && !rule->second.commands.count(o.command)) {
            parse.error = name + " does not apply to '" + o.command + "'";
            return parse;
        }
        given.emplace_back(name, value.value_or(""));
    }

    if (!o.command.empty() && std::find(CliCommands().begin(), CliCommands().end(), o.command) == CliCommands().end()) {
        parse.error = "unknown command '" + o.command + "'";
        return parse;
    }

    // Values, checked now that the command is known.
    for (const auto& [name, value] : given) {
        auto fail = [&, name = name, value = value](const std::string& why) {
            parse.error = name + " " + value + ": " + why;
        };
        const OptionRule& rule = Options().at(name);
        if (!rule.commands.empty() && !rule.commands.count(o.command)) {
            parse.error = name + (o.command.empty() ? " needs a command" : " does not apply to '" + o.command + "'");
            return parse;
        }
        if (name == "--port") {
            if (value.empty()) {
                fail("give COM<n> or a device path");
                return parse;
            }
            o.port = value;
        } else if (name == "--baud") {
            const std::optional<long> rate = WholeNumber(value);
            if (!rate || Global::BaudToCode(static_cast<std::int32_t>(*rate)) < 0) {
                fail("not a rate a port takes (50, 75, 110, 134, 150, 300, 600, 1200, 1800, 2400, 4800, 7200, 9600, "
                     "19200, 38400, 57600, 115200, 230400, 460800, 921600)");
                return parse;
            }
            o.baud = static_cast<std::int32_t>(*rate);
        } else if (name == "--station") {
            const std::optional<long> station = WholeNumber(value);
            if (!station || *station > 247) {
                fail("a station is 0 (whichever module is on the line) or 1 to 247");
                return parse;
            }
            o.station = static_cast<int>(*station);
        } else if (name == "--retries") {
            const std::optional<long> retries = WholeNumber(value);
            if (!retries || *retries > 10) {
                fail("give 0 to 10");
                return parse;
            }
            o.retries = static_cast<int>(*retries);
        } else if (name == "--answer-time") {
            const std::optional<long> ms = WholeNumber(value);
            if (!ms || *ms > 10000) {
                fail("give 0 to 10000 ms");
                return parse;
            }
            o.answerTimeMs = static_cast<int>(*ms);
        } else if (name == "--verbose") {
            o.verbose = true;
        } else if (name == "--help") {
            o.help = true;
        } else if (name == "--version") {
            o.version = true;
        } else if (name == "--json") {
            o.json = true;
        } else if (name == "--csv") {
            if (o.command == "watch") {
                if (value.empty()) {
                    fail("give the file to record to");
                    return parse;
                }
                o.csvFile = value;
            } else {
                o.csv = true;
            }
        } else if (name == "--interval") {
            const std::optional<double> seconds = ParseDecimal(value);
            if (!seconds || *seconds < 0 || *seconds > kLongestIntervalSeconds) {
                fail("give seconds from 0 to 86400 (0: as fast as the line allows)");
                return parse;
            }
            o.intervalSeconds = *seconds;
        } else if (name == "--count") {
            const std::optional<long> count = WholeNumber(value);
            if (!count || *count < 1) {
                fail("give a number of polls from 1");
                return parse;
            }
            o.count = *count;
        } else if (name == "--record") {
            if (value.empty()) {
                fail("give the file to append the record to");
                return parse;
            }
            o.recordFile = value;
        } else if (name == "--samples") {
            const std::optional<long> samples = WholeNumber(value);
            if (!samples || *samples < 1 || *samples > 1000) {
                fail("give 1 to 1000 readings");
                return parse;
            }
            o.samples = static_cast<int>(*samples);
        } else if (name == "--yes") {
            o.yes = true;
        }
    }
    if (o.json && o.csv)
        parse.error = "--json and --csv: choose one";
    return parse;
}

}  // namespace vx
