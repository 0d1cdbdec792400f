/*
 * Turns the text of serve's options and of its INI file into a ServeConfig, then checks that
 * config as a whole. The --module parser and [module] sections both pass their keys through the
 * same setters, so both accept the same values. Each function stops at the first fault and reports
 * it by returning false or an empty optional, with a sentence in `error`. FinishServeConfig comes
 * last, once every source has added its modules. It gives unnamed modules their default names and
 * checks the rules that span modules, such as unique topic levels, one rate per port and lone
 * station-0 modules.
 */
#include "serve/ServeConfig.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "codec/Text.h"
#include "core/IniReader.h"
#include "module/RegisterMap.h"
#include "module/Values.h"
#include "port/Global.h"

namespace vx {

namespace {

// Only a whole number that Global::BaudToCode maps to a code is accepted, since a negative code
// means the port takes no such rate. The rate itself is stored, not its code.
bool SetRate(const std::string& value, ServeModule& module, std::string& error)
{
    const std::optional<long> rate = WholeNumber(value);
    if (!rate || Global::BaudToCode(static_cast<std::int32_t>(*rate)) < 0) {
        error = "baud=" + value + ": not a rate a port takes (such as 9600 or 19200)";
        return false;
    }
    module.baud = static_cast<std::int32_t>(*rate);
    return true;
}

// The value is checked against kHighestStation before it is narrowed to int, so a large number
// cannot wrap into range.
bool SetStation(const std::string& value, ServeModule& module, std::string& error)
{
    const std::optional<long> station = WholeNumber(value);
    if (!station || *station > kHighestStation) {
        error = "station=" + value + ": a station is 0 (whichever module is on the line) or 1 to 247";
        return false;
    }
    module.station = static_cast<int>(*station);
    return true;
}

// A name the user gives becomes a topic level and a label as it is.
bool SetName(const std::string& value, ServeModule& module, std::string& error)
{
    // Blanks around the name are trimmed first, so " kiln1 " and "kiln1" are one name. The
    // 20-character cut keeps the error message short.
    const std::string name = Trim(value);
    if (name.empty()) {
        error = "an empty module name";
        return false;
    }
    if (name.size() > 100) {
        error = "module name \"" + name.substr(0, 20) + "...\" is longer than 100 characters";
        return false;
    }
    // Compares the name with its own TopicLevel: any character that function would replace makes
    // the two differ. So "kiln/1" is refused rather than silently becoming "kiln_1".
    if (TopicLevel(name) != name) {
        error = "module name \"" + name + "\" holds '/', '+', '#' or a control character, which MQTT topics cannot carry";
        return false;
    }
    module.name = name;
    return true;
}

// Used by both --module and [module] sections. ParseModuleArgument lets only baud, station and
// name through, so port and tag reach here only from the INI file.
bool SetModuleKey(const std::string& key, const std::string& value, ServeModule& module, std::string& error)
{
    if (key == "port") {
        if (value.empty()) {
            error = "port=: give COM<n>, a device path or a network address";
            return false;
        }
        // Any nonempty text is taken; whether it names a real port is judged only when the port is
        // opened.
        module.port = value;
        return true;
    }
    if (key == "baud")
        return SetRate(value, module, error);
    if (key == "station")
        return SetStation(value, module, error);
    if (key == "name")
        return SetName(value, module, error);
    if (key == "tag") {
        module.tag = value;
        return true;
    }
    error = "unknown key '" + key + "' (a module takes port, baud, station, name and tag)";
    return false;
}

// DEL (0x7F) counts as a control character, as does every byte below 0x20.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

// Maps byte for byte, so the result keeps the input's length: "COM3/1" becomes "COM3_1". Bytes of
// 0x80 and above, such as those of UTF-8 letters, pass unchanged.
std::string TopicLevel(const std::string& name)
{
    std::string level = name;
    for (char& c : level) {
        if (c == '/' || c == '+' || c == '#' || IsControl(static_cast<unsigned char>(c)))
            c = '_';
    }
    return level;
}

// Joins with '/', which TopicLevel later turns into '_', so a default name still gives one topic
// level.
std::string DefaultModuleName(const ServeModule& module) { return module.port + "/" + std::to_string(module.station); }

// Splits on commas: the first item is the port, each later one is KEY=VALUE. For example,
// "COM3,station=2,name=kiln" gives port COM3, station 2 and name "kiln". A name cannot hold a
// comma, since a comma always starts a new item.
std::optional<ServeModule> ParseModuleArgument(const std::string& text, std::string& error)
{
    ServeModule module;
    std::stringstream items(text);
    std::string item;
    bool first = true;
    std::set<std::string> seen;
    while (std::getline(items, item, ',')) {
        if (first) {
            first = false;
            module.port = item;
            // An item holding '=' cannot be the port, so "baud=9600,COM3" is refused rather than
            // read as a port named "baud=9600".
            if (item.empty() || item.find('=') != std::string::npos) {
                error = "\"" + text + "\": begin with the port (COM<n>, a device path or a network address)";
                return std::nullopt;
            }
            continue;
        }
        const auto equals = item.find('=');
        // With no '=', substr(0, npos) takes the whole item as the key; the npos test on the next
        // line refuses it either way.
        const std::string key = Lower(item.substr(0, equals));
        if (equals == std::string::npos || (key != "baud" && key != "station" && key != "name")) {
            error = "\"" + item + "\": give baud=RATE, station=N or name=NAME after the port";
            return std::nullopt;
        }
        // `seen` makes "COM3,station=1,station=2" an error instead of letting the last value win.
        if (!seen.insert(key).second) {
            error = key + "= is given twice in \"" + text + "\"";
            return std::nullopt;
        }
        if (!SetModuleKey(key, item.substr(equals + 1), module, error))
            return std::nullopt;
    }
    // An empty text gives getline no item at all, so the loop never runs and this check catches
    // it.
    if (module.port.empty()) {
        error = "give the module's port (COM<n>, a device path or a network address)";
        return std::nullopt;
    }
    return module;
}

std::optional<MqttSettings> ParseMqttUrl(const std::string& text, std::string& error)
{
    MqttSettings mqtt;
    std::string rest;
    if (text.rfind("mqtt://", 0) == 0) {
        rest = text.substr(7);
    } else if (text.rfind("mqtts://", 0) == 0) {
        rest = text.substr(8);
        mqtt.tls = true;
        // The TLS default is set before the authority is parsed, so an explicit port still
        // overrides it.
        mqtt.port = 8883;
    } else {
        error = "\"" + text + "\": give mqtt://HOST[:PORT]/PREFIX (or mqtts:// for TLS)";
        return std::nullopt;
    }
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    // Without a '/', the whole rest is the authority and the prefix is empty, which is refused
    // further down.
    mqtt.prefix = slash == std::string::npos ? "" : rest.substr(slash + 1);
    // Trailing slashes are dropped, so ".../plant/line7/" gives "plant/line7". A leading or
    // doubled slash stays, for ValidTopicPrefix to refuse.
    while (!mqtt.prefix.empty() && mqtt.prefix.back() == '/')
        mqtt.prefix.pop_back();
    // Any '@' is refused, so credentials can come only from the credentials file.
    if (authority.find('@') != std::string::npos) {
        error = "no user name or password in the broker's address: name a credentials file in the config "
                "(mqtt_credentials)";
        return std::nullopt;
    }
    if (!ParseListenAddress(authority, mqtt.host, mqtt.port, error)) {
        // The URL is put in front of the reason ParseListenAddress wrote into `error`.
        error = "\"" + text + "\": " + error;
        return std::nullopt;
    }
    if (mqtt.prefix.empty()) {
        error = "\"" + text + "\": give a topic prefix after the broker, such as mqtt://127.0.0.1:1883/plant/line7";
        return std::nullopt;
    }
    if (!ValidTopicPrefix(mqtt.prefix, error))
        return std::nullopt;
    return mqtt;
}

// Empty levels are caught by looking for "//" or a slash at either end, which refuses
// "plant//line7" and "/plant". Unlike TopicLevel, '/' itself is allowed, since a prefix may span
// several levels.
bool ValidTopicPrefix(const std::string& prefix, std::string& error)
{
    if (prefix.empty() || prefix.find_first_of("+#") != std::string::npos || prefix.find("//") != std::string::npos ||
        prefix.front() == '/' || prefix.back() == '/' ||
        std::any_of(prefix.begin(), prefix.end(), [](unsigned char c) { return IsControl(c); })) {
        error = "\"" + prefix + "\": a topic prefix has no '+', '#', control characters or empty levels";
        return false;
    }
    return true;
}

// On success `host` is always set, but `port` only when the text names one, so the caller's
// starting value acts as the default. Examples: "[::1]:9936" gives host "::1" and port 9936;
// "localhost" keeps the port; "::1" is refused.
bool ParseListenAddress(const std::string& text, std::string& host, int& port, std::string& error)
{
    std::string portText;
    if (!text.empty() && text[0] == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos) {
            error = "an IPv6 address in brackets is not closed";
            return false;
        }
        // The brackets are dropped from the host; "[]" leaves an empty host, which is refused
        // below.
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') {
                error = "\"" + text + "\": give [ADDRESS]:PORT";
                return false;
            }
            portText = text.substr(close + 2);
        }
    } else {
        const auto colon = text.find(':');
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
            error = "\"" + text + "\": put an IPv6 address in brackets, [::1]:9936";
            return false;
        }
        // With no colon, substr(0, npos) takes the whole text as the host.
        host = text.substr(0, colon);
        if (colon != std::string::npos)
            portText = text.substr(colon + 1);
        else if (!text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
            error = "\"" + text + "\": give HOST:PORT, such as 127.0.0.1:" + std::to_string(kDefaultMetricsPort);
            return false;
        }
    }
    if (host.empty()) {
        error = "no host: give HOST:PORT, such as 127.0.0.1:" + std::to_string(kDefaultMetricsPort);
        return false;
    }
    // This also runs when an unbracketed text ends in ':' ("host:"), so an empty port after the
    // colon goes through the same check instead of keeping the default.
    if (!portText.empty() || (text.find(':') != std::string::npos && text[0] != '[')) {
        const std::optional<long> number = WholeNumber(portText);
        if (!number || *number < 1 || *number > 65535) {
            error = "\"" + portText + "\" is not a TCP port (1 to 65535)";
            return false;
        }
        port = static_cast<int>(*number);
    }
    return true;
}

// Bounds are compared in milliseconds against kShortestIntervalMs and kLongestIntervalMs (100 and
// 86 400 000): 0.1 s and 86400 s pass, 0.05 s does not. isfinite is needed because NaN compares
// false with both bounds and would otherwise slip through. The result is rounded to the nearest
// millisecond, so 2.5 gives 2500.
std::optional<std::uint32_t> ParseIntervalSeconds(const std::string& text, std::string& error)
{
    const std::optional<double> seconds = ParseDecimal(text);
    if (!seconds || !std::isfinite(*seconds) || *seconds * 1000 < kShortestIntervalMs ||
        *seconds * 1000 > kLongestIntervalMs) {
        error = "\"" + text + "\": give seconds from 0.1 to 86400";
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::llround(*seconds * 1000));
}

// Walks the INI lines in order, tracking which section is open. [serve] keys set config fields,
// and each [module] header appends one ServeModule that the following keys fill in. The fail
// helper prefixes the current line's number to every error.
bool ParseServeIni(const std::string& text, ServeConfig& config, std::string& error)
{
    IniReader reader(text);
    IniLine line;
    enum class Section { None, Serve, Module } section = Section::None;
    ServeModule* module = nullptr;
    IniKeys keys;  // of the current section, each once
    const auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line.number) + ": " + why;
        return false;
    };
    // Remembered so the closing port check covers only the modules this file adds, numbering them
    // from 1 within the file.
    const std::size_t before = config.modules.size();
    while (reader.next(line)) {
        if (line.kind == IniLine::Kind::UnclosedSection)
            return fail("a section header ends with ']'");
        if (line.kind == IniLine::Kind::Section) {
            const std::string& header = line.name;
            // The repeat check starts over at every header, so one key may appear once in each
            // section. A second [serve] section also starts afresh, and its values overwrite the
            // first's.
            keys.clear();
            if (Lower(header) == "serve") {
                section = Section::Serve;
                continue;
            }
            // The first six letters are compared case-blind, and what follows must be a blank or
            // nothing. So "[module kiln1]" and "[MODULE]" pass, while "[modules]" is refused.
            const std::string word = Lower(header.substr(0, 6));
            if (word != "module" || (header.size() > 6 && header[6] != ' ' && header[6] != '\t'))
                return fail("unknown section [" + header + "]: give [serve] or [module NAME]");
            section = Section::Module;
            config.modules.emplace_back();
            // Re-taken after every emplace_back, because growing the vector may move earlier
            // modules. Only the current section's module is written through it.
            module = &config.modules.back();
            const std::string name = Trim(header.substr(6));
            // A name from the header goes through the same SetName checks as a "name =" key.
            if (!name.empty() && !SetName(name, *module, error))
                return fail(error);
            // Recorded as a key of the section, so a "name =" line below the header counts as
            // given twice.
            if (!name.empty())
                keys.earlier("name", line.number);
            continue;
        }
        if (line.kind == IniLine::Kind::NoEquals)
            return fail("give KEY = VALUE");
        const std::string key = Lower(line.key);
        const std::string& value = line.value;
        if (keys.earlier(key, line.number))
            return fail(key + " is given twice in this section");
        if (section == Section::None)
            return fail("a key before any section: begin with [serve] or [module NAME]");
        if (section == Section::Module) {
            // `module` is set here, since Section::Module is only entered right after it is
            // assigned.
            if (!SetModuleKey(key, value, *module, error))
                return fail(error);
            continue;
        }
        if (key == "interval") {
            const std::optional<std::uint32_t> ms = ParseIntervalSeconds(value, error);
            if (!ms)
                return fail("interval: " + error);
            config.intervalMs = *ms;
        } else if (key == "metrics") {
            std::string host;
            int port = kDefaultMetricsPort;
            if (!ParseListenAddress(value, host, port, error))
                return fail("metrics: " + error);
            // Setting metricsHost is what turns metrics on; with no metrics key it stays unset.
            config.metricsHost = host;
            config.metricsPort = port;
        } else if (key == "mqtt") {
            // Settings given before it in this section are kept.
            MqttSettings before = config.mqtt.value_or(MqttSettings{});
            const std::optional<MqttSettings> parsed = ParseMqttUrl(value, error);
            if (!parsed)
                return fail("mqtt: " + error);
            MqttSettings merged = *parsed;
            merged.tls = parsed->tls || !before.caFile.empty();
            merged.caFile = before.caFile;
            merged.certFile = before.certFile;
            merged.keyFile = before.keyFile;
            merged.credentialsFile = before.credentialsFile;
            // Only host, port, prefix and URL-chosen TLS come from the new URL; the file names and
            // the discovery prefix set earlier survive a later mqtt line.
            merged.discoveryPrefix = before.discoveryPrefix;
            config.mqtt = merged;
        } else if (key == "mqtt_discovery") {
            // An empty value selects kDefaultDiscoveryPrefix, so "mqtt_discovery =" turns
            // discovery on under that default.
            const std::string prefix = value.empty() ? kDefaultDiscoveryPrefix : value;
            if (!ValidTopicPrefix(prefix, error))
                return fail("mqtt_discovery: " + error);
            // Creates empty settings when no mqtt line came yet; a later mqtt line merges into
            // them.
            MqttSettings& mqtt = config.mqtt ? *config.mqtt : config.mqtt.emplace();
            mqtt.discoveryPrefix = prefix;
        } else if (key == "mqtt_credentials" || key == "mqtt_ca_file" || key == "mqtt_cert_file" ||
                   key == "mqtt_key_file") {
            if (value.empty())
                return fail(key + ": give a file");
            MqttSettings& mqtt = config.mqtt ? *config.mqtt : config.mqtt.emplace();
            if (key == "mqtt_credentials") {
                mqtt.credentialsFile = value;
            } else if (key == "mqtt_ca_file") {
                mqtt.caFile = value;
                // A CA file turns TLS on but leaves the port as it is.
                mqtt.tls = true;
            } else if (key == "mqtt_cert_file") {
                mqtt.certFile = value;
            } else {
                mqtt.keyFile = value;
            }
        } else {
            return fail("unknown key '" + key +
                        "' in [serve] (interval, metrics, mqtt, mqtt_credentials, mqtt_ca_file, mqtt_cert_file, "
                        "mqtt_key_file, mqtt_discovery)");
        }
    }
    // Checked only after the whole file, because "port =" may come anywhere in its section. An
    // unnamed module is named by its place among this file's modules, such as "#2".
    for (std::size_t i = before; i < config.modules.size(); ++i) {
        if (config.modules[i].port.empty()) {
            error = "module " + (config.modules[i].name.empty() ? "#" + std::to_string(i - before + 1)
                                                                  : "'" + config.modules[i].name + "'") +
                    " has no port";
            return false;
        }
    }
    return true;
}

// Each line is KEY = VALUE with a case-blind key; blank lines and lines starting with '#' or ';'
// are skipped. A repeated key overwrites the earlier value.
bool ParseMqttCredentials(const std::string& text, MqttSettings& mqtt, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool user = false;
    while (std::getline(lines, line)) {
        ++number;
        // Drops the '\r' left by CRLF line ends, so it cannot end up at the end of the password.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';')
            continue;
        const auto equals = trimmed.find('=');
        const std::string key = equals == std::string::npos ? "" : Lower(Trim(trimmed.substr(0, equals)));
        // The password is kept as written after the '=' and its blanks: it may end in a blank of its own
        // only if quoted, which we do not do; say so rather than guess.
        const std::string value = equals == std::string::npos ? "" : Trim(trimmed.substr(equals + 1));
        if (key == "username") {
            mqtt.username = value;
            user = true;
        } else if (key == "password") {
            mqtt.password = value;
        } else {
            // Never echo the line: it may hold the password.
            error = "line " + std::to_string(number) + ": give \"username = ...\" and \"password = ...\"";
            return false;
        }
    }
    // Refuses a file with only a password, and a "username =" line with nothing after it. A file
    // without a password line leaves mqtt.password as it was.
    if (!user || mqtt.username.empty()) {
        error = "no user name (a line \"username = ...\")";
        return false;
    }
    return true;
}

// Each module is checked in config order against those before it, so an error names the later of
// two clashing modules.
bool FinishServeConfig(ServeConfig& config, std::string& error)
{
    if (config.modules.empty()) {
        error = "no module to serve: give --module PORT[,station=N][,name=NAME] or a config file with [module NAME]";
        return false;
    }
    if (config.modules.size() > kMostServedModules) {
        error = "at most " + std::to_string(kMostServedModules) + " modules";
        return false;
    }
    std::map<std::string, const ServeModule*> levels;
    std::map<std::string, std::int32_t> rates;
    std::set<std::pair<std::string, int>> stations;
    for (ServeModule& module : config.modules) {
        // Keyed by the exact port text; two spellings of one device are only compared in
        // ServeSession::prepare.
        if (!stations.emplace(module.port, module.station).second) {
            error = module.port + " station " + std::to_string(module.station) + " is given twice";
            return false;
        }
        // Default names are given before the uniqueness check, so a module explicitly named
        // "COM3_1" clashes with an unnamed COM3 station 1.
        if (module.name.empty())
            module.name = DefaultModuleName(module);
        // Uniqueness is judged on topic levels. The unnamed COM3 station 1 ("COM3/1") and a module
        // named "COM3_1" both map to "COM3_1", so the error also shows the topic form.
        const auto [it, added] = levels.emplace(TopicLevel(module.name), &module);
        if (!added) {
            error = "two modules are named \"" + module.name + "\"" +
                    (it->second->name != module.name ? " (as a topic, \"" + it->first + "\")" : std::string()) +
                    ": give each its own name";
            return false;
        }
        // 0 stands for no rate given. For COM3 modules giving no rate, then 9600, then 19200: 0 is
        // recorded, 9600 replaces it, and 19200 then conflicts.
        const std::int32_t rate = module.baud.value_or(0);
        const auto known = rates.find(module.port);
        if (known == rates.end()) {
            rates[module.port] = rate;
        } else if (rate != 0 && known->second != 0 && rate != known->second) {
            error = "the modules on " + module.port + " are given different rates (" + std::to_string(known->second) +
                    " and " + std::to_string(rate) + "): a bus runs at one rate";
            return false;
        } else if (rate != 0) {
            known->second = rate;
        }
    }
    // Station 0 is answered by every module on a bus: beside another module it would collide.
    for (const ServeModule& module : config.modules) {
        if (module.station != kAnyStation)
            continue;
        // The count includes the module itself, so more than 1 means another module shares its
        // port.
        const auto others = std::count_if(config.modules.begin(), config.modules.end(),
                                          [&](const ServeModule& m) { return m.port == module.port; });
        if (others > 1) {
            error = module.port + " has several modules: give each its station (station 0 is answered by all of them "
                                  "at once)";
            return false;
        }
    }
    return true;
}

}  // namespace vx
