/*
 * Parses vx36's arguments in two passes. The first pass sorts the words into the command, its
 * arguments and its options, looking up each option in the command table. The second pass runs
 * once the command is known to exist: it checks that the command takes each option and runs the
 * row's setter on the option's value. Each setter in CliSet stores a checked value in CliOptions
 * and returns an empty string, or returns the reason it refused the value. Port and station lists
 * have their own parsers, which expand ranges and drop duplicates, and pairs of options that
 * conflict are refused last.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>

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
    // A word such as "-0.5" or "-3" is an argument, not an option, so "set offset 3 -0.5" works,
    // while "-h" stays an option.
    return arg.size() >= 2 && arg[0] == '-' && (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
}

constexpr std::size_t kMostPorts = 256;

// Every comma starts a new item, so "a,,b" or a trailing comma gives an empty item, and an empty
// text gives one empty item.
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
    // Leading zeros are refused ("COM03", "COM0"), so each port has a single spelling.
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
        // An item is a range only when the part before its first dash is a COM name; a dash
        // anywhere else, as in a device path, leaves the item a plain name.
        const std::optional<long> first = dash == std::string::npos ? std::nullopt : ComNumber(item.substr(0, dash));
        // A port named twice is scanned once.
        const auto add = [&ports](std::string name) {
            if (std::find(ports.begin(), ports.end(), name) == ports.end())
                ports.push_back(std::move(name));
        };
        if (!first) {
            const std::optional<long> com = ComNumber(item);
            // A COM name is rewritten in one form, so "com3" and "COM3" count as the same port.
            add(com ? "COM" + std::to_string(*com) : item);
        } else {
            const std::string rest = item.substr(dash + 1);
            std::optional<long> last = ComNumber(rest);
            // The end of a range may be a COM name or a bare number: "COM3-COM5" and "COM3-5" both
            // give COM3, COM4 and COM5.
            if (!last && !rest.empty() && rest[0] != '0')
                last = WholeNumber(rest);
            if (!last || *last < *first) {
                error = "\"" + item + "\" is not a range of COM numbers such as COM3-COM5";
                return std::nullopt;
            }
            // The range is checked before it is expanded. COM1-COM256 (a difference of 255) passes
            // with 256 ports, while COM1-COM257 is refused.
            if (static_cast<std::size_t>(*last - *first) >= kMostPorts) {
                error = "at most " + std::to_string(kMostPorts) + " ports";
                return std::nullopt;
            }
            for (long n = *first; n <= *last; ++n)
                add("COM" + std::to_string(n));
        }
        // The total over all items is capped as well, since several small ranges together can pass
        // kMostPorts.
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
        // Without a dash, npos takes the whole item and `last` equals `first`: "40-45" gives 40 to
        // 45, and "12" gives 12 alone.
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
        // Stations keep the order in which they were first given, and a station repeated by a
        // later item is skipped.
        for (long n = *first; n <= *last; ++n) {
            if (std::find(stations.begin(), stations.end(), n) == stations.end())
                stations.push_back(static_cast<int>(n));
        }
    }
    return stations;
}

namespace CliSet {

namespace {

std::string Raise(bool& flag)
{
    flag = true;
    return {};
}

// A value kept as given; an empty one is refused with `why`.
std::string Keep(std::string& field, const std::string& value, const char* why)
{
    if (value.empty())
        return why;
    field = value;
    return {};
}

// A whole number from `low` to `high` into `field`; anything else is refused with `why`.
template <typename Field>
std::string Whole(Field& field, const std::string& value, long low, long high, const char* why)
{
    // Field is an optional, hence value_type; a refused value leaves the field as it was.
    const std::optional<long> number = WholeNumber(value);
    if (!number || *number < low || *number > high)
        return why;
    field = static_cast<typename Field::value_type>(*number);
    return {};
}

std::string Whole(int& field, const std::string& value, long low, long high, const char* why)
{
    // The int overload goes through an optional so that it shares the range check, and `field`
    // changes only when the value passed.
    std::optional<int> number;
    const std::string refused = Whole(number, value, low, high, why);
    if (number)
        field = *number;
    return refused;
}

// What `parse` makes of a list into `field`; anything else is refused with the parser's words.
template <typename List>
std::string Listed(List& field, std::optional<List> (*parse)(const std::string&, std::string&), const std::string& value)
{
    std::string why;
    std::optional<List> list = parse(value, why);
    if (!list)
        return why;
    field = std::move(*list);
    return {};
}

}  // namespace

std::string Verbose(CliOptions& o, const std::string&) { return Raise(o.verbose); }
std::string Help(CliOptions& o, const std::string&) { return Raise(o.help); }
std::string Version(CliOptions& o, const std::string&) { return Raise(o.version); }
std::string Json(CliOptions& o, const std::string&) { return Raise(o.json); }
std::string Csv(CliOptions& o, const std::string&) { return Raise(o.csv); }
std::string Yes(CliOptions& o, const std::string&) { return Raise(o.yes); }
std::string WithAddress(CliOptions& o, const std::string&) { return Raise(o.withAddress); }

std::string Port(CliOptions& o, const std::string& value)
{
    if (value.empty())
        return "give COM<n>, a device path or a network address (tcp://HOST:PORT, modbus-tcp://HOST[:PORT])";
    o.port = value;
    return {};
}

std::string Baud(CliOptions& o, const std::string& value)
{
    const std::optional<long> rate = WholeNumber(value);
    if (!rate || Global::BaudToCode(static_cast<std::int32_t>(*rate)) < 0)
        return "not a rate a port takes (50, 75, 110, 134, 150, 300, 600, 1200, 1800, 2400, 4800, 7200, 9600, "
               "19200, 38400, 57600, 115200, 230400, 460800, 921600)";
    o.baud = static_cast<std::int32_t>(*rate);
    return {};
}

std::string Station(CliOptions& o, const std::string& value)
{
    return Whole(o.station, value, 0, 247, "a station is 0 (whichever module is on the line) or 1 to 247");
}

std::string Retries(CliOptions& o, const std::string& value) { return Whole(o.retries, value, 0, 10, "give 0 to 10"); }

std::string AnswerTime(CliOptions& o, const std::string& value)
{
    return Whole(o.answerTimeMs, value, 0, 10000, "give 0 to 10000 ms");
}

std::string Interval(CliOptions& o, const std::string& value)
{
    // Seconds may have decimals, so "0.25" is taken; the upper bound is kLongestIntervalSeconds,
    // one day.
    const std::optional<double> seconds = ParseDecimal(value);
    if (!seconds || *seconds < 0 || *seconds > kLongestIntervalSeconds)
        return "give seconds from 0 to 86400 (0: as fast as the line allows)";
    o.intervalSeconds = *seconds;
    return {};
}

std::string PollCount(CliOptions& o, const std::string& value)
{
    // PollCount and RegisterCount both fill `count`, each with the bounds of its own option.
    return Whole(o.count, value, 1, std::numeric_limits<long>::max(), "give a number of polls from 1");
}

std::string RegisterCount(CliOptions& o, const std::string& value)
{
    return Whole(o.count, value, 1, 125, "give 1 to 125 registers, as a Modbus read allows");
}

std::string FromRegister(CliOptions& o, const std::string& value)
{
    const std::optional<long> first = ParseRegisterAddress(value);
    if (!first)
        return "give a register from 0 to 65535, or 0x0000 to 0xFFFF";
    o.fromRegister = *first;
    return {};
}

std::string Samples(CliOptions& o, const std::string& value)
{
    return Whole(o.samples, value, 1, 1000, "give 1 to 1000 readings");
}

std::string CsvFile(CliOptions& o, const std::string& value) { return Keep(o.csvFile, value, "give the file to record to"); }

std::string RecordFile(CliOptions& o, const std::string& value)
{
    return Keep(o.recordFile, value, "give the file to append the record to");
}

std::string Ports(CliOptions& o, const std::string& value) { return Listed(o.ports, ParsePortList, value); }
std::string Stations(CliOptions& o, const std::string& value) { return Listed(o.stations, ParseStationList, value); }

// serve's --module, --config, --metrics and --mqtt are checked by serve, which reads them with its
// config file: here only that there is a value.
std::string Module(CliOptions& o, const std::string& value)
{
    // --module may be given many times, and each value is appended rather than replacing the one
    // before.
    std::string module;
    const std::string why = Keep(module, value, "give a value");
    if (why.empty())
        o.modules.push_back(module);
    return why;
}

std::string ConfigFile(CliOptions& o, const std::string& value) { return Keep(o.configFile, value, "give a value"); }
std::string Metrics(CliOptions& o, const std::string& value) { return Keep(o.metrics, value, "give a value"); }
std::string Mqtt(CliOptions& o, const std::string& value) { return Keep(o.mqtt, value, "give a value"); }

std::string MqttDiscovery(CliOptions& o, const std::string& value)
{
    // An empty value is accepted: the option given alone, without "=PREFIX", arrives here as an
    // empty string.
    o.mqttDiscovery = value;
    return {};
}

}  // namespace CliSet

CliParse ParseCliArguments(const std::vector<std::string>& args)
{
    CliParse parse;
    CliOptions& o = parse.options;
    std::vector<std::pair<std::string, std::string>> given;  // options in order, with their values
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The first positional word is the command and later ones are its arguments. "-" stays
        // positional so that it can name standard input, and every word after "--" is positional.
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
        // Only a long option is split at '=': "--baud=9600" gives the name "--baud" and the value
        // "9600".
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.erase(equals);
        }
        // As the command takes it; an option of another command is refused below, by name.
        const CliOptionRow* row = FindCliOption(name, o.command);
        // The common rows are the fallback, so a name defined both for the command and in common
        // resolves to the command's row.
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
            // The value comes only after '='. The next word is never taken, so a word after such
            // an option stays an argument.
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
            // The next word is taken as the value whatever it looks like, even when it starts with
            // "-".
            if (i + 1 >= args.size()) {
                parse.error = name + " needs a value";
                return parse;
            }
            value = args[++i];
        }
        // An unknown command is said below, before anything of its options.
        if (!o.command.empty() && FindCliCommand(o.command) && !CliCommandTakes(o.command, name)) {
            // This refuses the option in the first pass when the command came before it; options
            // given before the command are checked in the second pass.
            parse.error = CliNotTakenError(o.command, name);
            return parse;
        }
        given.emplace_back(name, value.value_or(""));
    }

    // An unknown command is reported only after every word has been read, with a suggestion when a
    // command name is close.
    if (!o.command.empty() && !FindCliCommand(o.command)) {
        const std::string guess = DidYouMean(o.command, CliCommands());
        parse.error = "unknown command '" + o.command + "': " + (guess.empty() ? "the" : guess + " The") + " commands are " +
                      CliCommandList();
        return parse;
    }

    // Values, checked now that the command is known.
    for (const auto& [name, value] : given) {
        // Options given before the command are checked here too. With no command at all, an option
        // that needs one is refused as such.
        if (!CliCommandTakes(o.command, name)) {
            parse.error = o.command.empty() ? name + " needs a command" : CliNotTakenError(o.command, name);
            return parse;
        }
        // The row as this command takes it sets the option (watch's --csv is a file, read's a flag).
        if (const std::string why = FindCliOption(name, o.command)->set(o, value); !why.empty()) {
            parse.error = name + " " + value + ": " + why;
            return parse;
        }
    }
    const auto wasGiven = [&given](const char* name) {
        return std::any_of(given.begin(), given.end(), [name](const auto& option) { return option.first == name; });
    };
    // Conflicts are judged by what was given, not by stored values, so a default never counts as
    // given.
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
    // This last conflict sets the error without returning early; the result is the same because it
    // is the final check.
    if (o.json && o.csv)
        parse.error = "--json and --csv: choose one";
    return parse;
}

}  // namespace vx
