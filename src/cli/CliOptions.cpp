#include "cli/CliOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "cli/CliCommandTable.h"
#include "cli/CliCommands.h"
#include "cli/CliSuggest.h"
#include "codec/Text.h"
#include "module/Values.h"
#include "port/Global.h"

namespace vx {

namespace {

// Longest interval between polls: a day.
constexpr double kLongestIntervalSeconds = 86400;

bool LooksLikeNumber(const std::string& arg)
{
    return arg.size() >= 2 && arg[0] == '-' && (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
}

constexpr std::size_t kMostPorts = 256;

std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

// "COM3" → 3 (any case, no leading zero).
std::optional<long> ComNumber(const std::string& text)
{
    const std::string upper = Upper(text);
    if (upper.size() < 4 || upper.compare(0, 3, "COM") != 0 || upper[3] == '0')
        return std::nullopt;
    return WholeNumber(upper.substr(3));
}

}  // namespace

std::optional<std::vector<std::string>> ParsePortList(const std::string& text, std::string& error)
{
    std::vector<std::string> ports;
    for (const std::string& item : SplitAtCommas(text)) {
        if (item.empty()) {
            error = "an empty port name: give names separated by commas, such as COM1,COM3-COM5";
            return std::nullopt;
        }
        const std::size_t dash = item.find('-');
        const std::optional<long> first = dash == std::string::npos ? std::nullopt : ComNumber(item.substr(0, dash));
        // A port named twice is scanned once.
        const auto add = [&ports](std::string name) {
            if (std::find(ports.begin(), ports.end(), name) == ports.end())
                ports.push_back(std::move(name));
        };
        if (!first) {
            const std::optional<long> com = ComNumber(item);
            add(com ? "COM" + std::to_string(*com) : item);
        } else {
            const std::string rest = item.substr(dash + 1);
            std::optional<long> last = ComNumber(rest);
            if (!last && !rest.empty() && rest[0] != '0')
                last = WholeNumber(rest);
            if (!last || *last < *first) {
                error = "\"" + item + "\" is not a range of COM numbers such as COM3-COM5";
                return std::nullopt;
            }
            if (static_cast<std::size_t>(*last - *first) >= kMostPorts) {
                error = "at most " + std::to_string(kMostPorts) + " ports";
                return std::nullopt;
            }
            for (long n = *first; n <= *last; ++n)
                add("COM" + std::to_string(n));
        }
        if (ports.size() > kMostPorts) {
            error = "at most " + std::to_string(kMostPorts) + " ports";
            return std::nullopt;
        }
    }
    return ports;
}

std::optional<std::vector<int>> ParseStationList(const std::string& text, std::string& error)
{
    std::vector<int> stations;
    for (const std::string& item : SplitAtCommas(text)) {
        const std::size_t dash = item.find('-');
        const std::optional<long> first = WholeNumber(item.substr(0, dash));
        const std::optional<long> last = dash == std::string::npos ? first : WholeNumber(item.substr(dash + 1));
        if (!first || !last || *last < *first) {
            error = "give stations from 1 to 247 and ranges of them, separated by commas: 1-247 or 3,12,40-45";
            return std::nullopt;
        }
        if (*first == 0) {
            error = "station 0 is not scanned: every module on a bus answers it at once";
            return std::nullopt;
        }
        if (*last > 247) {
            error = "a station is 1 to 247";
            return std::nullopt;
        }
        for (long n = *first; n <= *last; ++n) {
            if (std::find(stations.begin(), stations.end(), n) == stations.end())
                stations.push_back(static_cast<int>(n));
        }
    }
    return stations;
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
        // As the command takes it; an option of another command is refused below, by name.
        const CliOptionRow* row = FindCliOption(name, o.command);
        if (!row)
            row = FindCliOption(name, "");
        if (!row) {
            parse.error = "unknown option " + name;
            if (const std::string guess = DidYouMean(name, CliOptionNames(o.command)); !guess.empty())
                parse.error += ": " + guess;
            return parse;
        }
        // "[=PREFIX]": a value only after '=', the option alone otherwise.
        const bool optionalValue = row->value != nullptr && row->value[0] == '[';
        if (optionalValue) {
            if (!o.command.empty() && !CliCommandTakes(o.command, name)) {
                parse.error = name + " does not apply to '" + o.command + "'";
                return parse;
            }
            given.emplace_back(name, value.value_or(""));
            continue;
        }
        const bool takesValue = row->value != nullptr;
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
        // An unknown command is said below, before anything of its options.
        if (!o.command.empty() && FindCliCommand(o.command) && !CliCommandTakes(o.command, name)) {
            parse.error = CliNotTakenError(o.command, name);
            return parse;
        }
        given.emplace_back(name, value.value_or(""));
    }

    if (!o.command.empty() && !FindCliCommand(o.command)) {
        const std::string guess = DidYouMean(o.command, CliCommands());
        parse.error = "unknown command '" + o.command + "': " + (guess.empty() ? "the" : guess + " The") + " commands are " +
                      CliCommandList();
        return parse;
    }

    // Values, checked now that the command is known.
    for (const auto& [name, value] : given) {
        auto fail = [&, name = name, value = value](const std::string& why) {
            parse.error = name + " " + value + ": " + why;
        };
        if (!CliCommandTakes(o.command, name)) {
            parse.error = o.command.empty() ? name + " needs a command" : CliNotTakenError(o.command, name);
            return parse;
        }
        if (name == "--port") {
            if (value.empty()) {
                fail("give COM<n>, a device path or a network address (tcp://HOST:PORT, modbus-tcp://HOST[:PORT])");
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
            if (o.command == "registers" && (!count || *count < 1 || *count > 125)) {
                fail("give 1 to 125 registers, as a Modbus read allows");
                return parse;
            }
            if (!count || *count < 1) {
                fail("give a number of polls from 1");
                return parse;
            }
            o.count = *count;
        } else if (name == "--from") {
            const std::optional<long> first = ParseRegisterAddress(value);
            if (!first) {
                fail("give a register from 0 to 65535, or 0x0000 to 0xFFFF");
                return parse;
            }
            o.fromRegister = *first;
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
        } else if (name == "--with-address") {
            o.withAddress = true;
        } else if (name == "--ports") {
            std::string why;
            const std::optional<std::vector<std::string>> ports = ParsePortList(value, why);
            if (!ports) {
                fail(why);
                return parse;
            }
            o.ports = *ports;
        } else if (name == "--module" || name == "--config" || name == "--metrics" || name == "--mqtt") {
            // Checked by serve, which reads them with its config file.
            if (value.empty()) {
                fail("give a value");
                return parse;
            }
            if (name == "--module")
                o.modules.push_back(value);
            else
                (name == "--config" ? o.configFile : name == "--metrics" ? o.metrics : o.mqtt) = value;
        } else if (name == "--mqtt-discovery") {
            o.mqttDiscovery = value;
        } else if (name == "--stations") {
            std::string why;
            const std::optional<std::vector<int>> stations = ParseStationList(value, why);
            if (!stations) {
                fail(why);
                return parse;
            }
            o.stations = *stations;
        }
    }
    const auto wasGiven = [&given](const char* name) {
        return std::any_of(given.begin(), given.end(), [name](const auto& option) { return option.first == name; });
    };
    if (wasGiven("--ports") && wasGiven("--port")) {
        parse.error = "--port and --ports: give one (--port with --stations scans a bus)";
        return parse;
    }
    if (wasGiven("--stations") && wasGiven("--ports")) {
        parse.error = "--stations scans the bus of one port: give it with --port, not --ports";
        return parse;
    }
    if (wasGiven("--stations") && wasGiven("--station")) {
        parse.error = "--station and --stations: choose one";
        return parse;
    }
    if (o.json && o.csv)
        parse.error = "--json and --csv: choose one";
    return parse;
}

}  // namespace vx
