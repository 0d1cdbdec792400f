// vx36 serve --module PORT[,baud=RATE][,station=N][,name=NAME] ... [--config FILE]
//            [--interval SECONDS] [--metrics HOST:PORT] [--mqtt mqtt://HOST[:PORT]/PREFIX]

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliMessages.h"
#include "cli/RepeatLimiter.h"
#include "port/FailureText.h"
#include "port/PortInfo.h"
#include "port/net/NetAddress.h"
#include "serve/MetricsText.h"
#include "serve/ServeSession.h"

namespace vx {

namespace {

// A config or credentials file is small; anything larger is not one.
constexpr std::uintmax_t kLargestConfigFile = 1 << 20;
// How long a stop waits for the broker to take the modules' `offline`.
constexpr int kOfflineWaitMs = 2000;
// How often what happened to the broker's connection is looked at (it is said from this thread).
constexpr int kMqttNotesEveryMs = 250;

// The text of a small regular file; false with `error` otherwise.
bool ReadSmallFile(const std::string& path, std::string& text, std::string& error)
{
    // The error code keeps status and file_size from throwing. A status that cannot be read has an
    // unknown type, so exists() is false and the file is reported as missing.
    std::error_code failed;
    const std::filesystem::file_status status = std::filesystem::status(path, failed);
    if (!std::filesystem::exists(status)) {
        error = "cannot read " + path + ": no such file";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = path + " is not a regular file";
        return false;
    }
    // 1 << 20 is 1,048,576 bytes. A file of exactly that size still passes.
    if (std::filesystem::file_size(path, failed) > kLargestConfigFile) {
        error = path + " is larger than 1 MiB: not a config file";
        return false;
    }
    // Read in binary so the text reaches the parser byte for byte.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + " (permission denied?)";
        return false;
    }
    std::ostringstream content;
    // Copies the whole stream buffer in one step; the size check above keeps this small.
    content << file.rdbuf();
    text = content.str();
    return true;
}

// A file's mode ("0644") when users other than its owner may read or write it; empty otherwise.
std::string OthersMayRead(const std::string& path)
{
    // When the permissions cannot be read, the answer is empty, so no warning is given.
    std::error_code failed;
    const std::filesystem::perms perms = std::filesystem::status(path, failed).permissions();
    if (failed)
        return {};
    using P = std::filesystem::perms;
    // Only read and write bits for the group and for others count; execute bits do not. For
    // example, 0600 or 0700 gives an empty string, while 0640 gives "0640".
    if ((perms & (P::group_read | P::group_write | P::others_read | P::others_write)) == P::none)
        return {};
    char mode[8];
    // The mask keeps only the permission bits. %04o prints four octal digits, and eight bytes hold
    // them with room for the terminator.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(perms & P::mask));
    return mode;
}

// The device a port reaches, the same for each of its names: a device path with its links resolved
// (a COM number's device, a link under /dev/serial/by-id/), a network address in its one form.
std::string DeviceIdentity(const std::string& device)
{
    // A network address is compared in its parsed form with the host lowercased, so two spellings
    // that differ only in letter case give one identity. An address that does not parse is kept
    // exactly as typed.
    if (HasScheme(device)) {
        const NetAddressParse parsed = ParseNetAddress(device);
        if (!parsed.address)
            return device;
        NetAddress address = *parsed.address;
        std::transform(address.host.begin(), address.host.end(), address.host.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return address.text();
    }
    std::error_code failed;
    // canonical() follows links and fails on a path that does not exist. In that case the device
    // text is kept as given, so two names of a missing device are not matched.
    const std::filesystem::path canonical = std::filesystem::canonical(device, failed);
    return failed || canonical.empty() ? device : canonical.string();
}

// An unknown rate gets its own text, naming the port's label. Any other failure is explained by
// the library from its device and the line's result.
std::string OpenFailureText(const PortLibrary& library, const TransactionEngine::OpenResult& opened)
{
    if (opened.code == TransactionEngine::OpenResult::Code::UnknownRate)
        return "cannot open " + library.label + ": the rate is not one the line takes";
    return "cannot open: " + library.openFailureWhy(library.device, opened.line);
}

}  // namespace

// Builds the config from the file first and then the command line. It checks the config, prepares
// the session, and starts the metrics and MQTT outputs. It then runs the loop until interrupted
// and stops in a fixed order. Each invalid input returns a usage exit before any port is opened.
int RunServe(CliEnvironment& env, const CliOptions& options)
{
    // Serve takes its ports only through --module. The single port and station options that other
    // commands use are refused rather than quietly ignored.
    if (!options.args.empty())
        return UsageError(env, "serve takes no arguments: give the modules with --module", "serve");
    if (options.port || options.station != 0)
        return UsageError(env, "give each module's port and station in --module PORT,station=N", "serve");

    ServeConfig config;
    std::string error;
    // The file is read before the command line, so command-line values override or add to it.
    if (!options.configFile.empty()) {
        std::string text;
        if (!ReadSmallFile(options.configFile, text, error))
            return UsageError(env, error, "serve");
        if (!ParseServeIni(text, config, error))
            return UsageError(env, options.configFile + ", " + error, "serve");
    }
    for (const std::string& argument : options.modules) {
        const std::optional<ServeModule> module = ParseModuleArgument(argument, error);
        if (!module)
            return UsageError(env, "--module " + error, "serve");
        // Modules from --module are appended after those from the config file; they do not replace
        // them.
        config.modules.push_back(*module);
    }
    // --baud fills in only modules that have no rate of their own, whether from the file or from
    // --module.
    if (options.baud) {
        for (ServeModule& module : config.modules) {
            if (!module.baud)
                module.baud = *options.baud;
        }
    }
    if (options.intervalSeconds) {
        // Seconds become whole milliseconds, rounded to nearest. For example, 0.1234 s gives 123.4
        // + 0.5, which truncates to 123 ms. Only the lower bound is checked here.
        const double ms = *options.intervalSeconds * 1000;
        if (ms < kShortestIntervalMs)
            return UsageError(env, "--interval: give seconds from 0.1 to 86400", "serve");
        config.intervalMs = static_cast<std::uint32_t>(ms + 0.5);
    }
    if (!options.metrics.empty()) {
        std::string host;
        // The port starts at the default before the address is parsed.
        int port = kDefaultMetricsPort;
        if (!ParseListenAddress(options.metrics, host, port, error))
            return UsageError(env, "--metrics " + error, "serve");
        config.metricsHost = host;
        config.metricsPort = port;
    }
    if (!options.mqtt.empty()) {
        std::optional<MqttSettings> mqtt = ParseMqttUrl(options.mqtt, error);
        if (!mqtt)
            return UsageError(env, "--mqtt " + error, "serve");
        // The config's TLS files and credentials stay; the address is the command line's.
        if (config.mqtt) {
            // TLS is on when either the URL or the config asks for it.
            mqtt->tls = mqtt->tls || config.mqtt->tls;
            mqtt->caFile = config.mqtt->caFile;
            mqtt->certFile = config.mqtt->certFile;
            mqtt->keyFile = config.mqtt->keyFile;
            mqtt->credentialsFile = config.mqtt->credentialsFile;
            // The config's discovery prefix is kept here; --mqtt-discovery below may still replace
            // it.
            mqtt->discoveryPrefix = config.mqtt->discoveryPrefix;
        }
        config.mqtt = mqtt;
    }
    if (options.mqttDiscovery) {
        // An empty --mqtt-discovery value means the default prefix.
        const std::string prefix = options.mqttDiscovery->empty() ? kDefaultDiscoveryPrefix : *options.mqttDiscovery;
        if (!ValidTopicPrefix(prefix, error))
            return UsageError(env, "--mqtt-discovery " + error, "serve");
        // This is checked after the merge, so a broker named only in the config file also counts.
        if (!config.mqtt)
            return UsageError(env, "--mqtt-discovery publishes to the broker of --mqtt: give it too", "serve");
        config.mqtt->discoveryPrefix = prefix;
    }
    // The config file can name TLS or credentials files without a broker address. Such a config is
    // refused here.
    if (config.mqtt && config.mqtt->host.empty())
        return UsageError(env, "the config names MQTT files but no broker: give mqtt = mqtt://HOST[:PORT]/PREFIX", "serve");
    // The credentials are read after the merge, so a credentials file from the config works with a
    // broker from the command line. A loose file mode only gives a warning.
    if (config.mqtt && !config.mqtt->credentialsFile.empty()) {
        std::string text;
        if (!ReadSmallFile(config.mqtt->credentialsFile, text, error) || !ParseMqttCredentials(text, *config.mqtt, error))
            return UsageError(env, "MQTT credentials: " + config.mqtt->credentialsFile + ": " + error, "serve");
        if (const std::string mode = OthersMayRead(config.mqtt->credentialsFile); !mode.empty())
            SayNote(env, "warning: the MQTT credentials file " + config.mqtt->credentialsFile + " has mode " + mode +
                             ": other users can read the password; chmod 600 " + config.mqtt->credentialsFile);
    }
    // This runs once, after every source has been merged into the config.
    if (!FinishServeConfig(config, error))
        return UsageError(env, error, "serve");
    // With neither metrics nor MQTT asked for, metrics are served at the default address, so serve
    // always has an output.
    if (!config.metricsHost && !config.mqtt) {
        config.metricsHost = kDefaultMetricsHost;
        config.metricsPort = kDefaultMetricsPort;
    }

    // The program gives these; a program built without them cannot serve.
    if (!env.wall || (config.metricsHost && !env.metricsServer) || (config.mqtt && !env.mqttPublisher)) {
        SayError(env, "serve is not available in this program: it has no wall clock, metrics server or MQTT publisher");
        return Exit::kUsage;
    }

    EngineTiming timing;
    if (options.retries)
        timing.retries = *options.retries;
    if (options.answerTimeMs)
        timing.answerTimeMs = *options.answerTimeMs;
    // Keeps each port's note subscriptions alive. It is declared before the session, so it is
    // destroyed after it.
    std::vector<Subscription> notes;
    // Bytes a gateway sends that nobody asked for are said at most once a second.
    RepeatLimiter chatty(env.clock, [&env](const std::string& line) { SayNote(env, line); });
    // Set by the factory when a port name is of a kind the library does not know; it decides the
    // exit code when prepare fails.
    bool unknownKind = false;
    // The session calls this with a port name and gets back a ServePort. On failure, that port
    // carries only the library's error.
    const auto factory = [&env, &notes, &chatty, &unknownKind](const std::string& name) {
        // The port's owner holds this shared library, which keeps alive the raw pointer captured
        // by the two explain lambdas for as long as the port lives.
        auto library = std::make_shared<PortLibrary>(env.portLibrary(name));
        ServePort port;
        if (!library->comm) {
            port.error = library->error;
            unknownKind = library->unknownKind;
            return port;
        }
        port.comm = library->comm;
        port.number = library->port;
        port.owner = library;
        port.network = HasScheme(library->device);
        // The port's name stands in when the library reports no device.
        port.identity = DeviceIdentity(library->device.empty() ? name : library->device);
        port.explainOpenFailure = [library = library.get()](const TransactionEngine::OpenResult& opened) {
            return OpenFailureText(*library, opened);
        };
        port.explainConnectFailure = [library = library.get()](int libraryResult) {
            return library->explainOpenFailure ? library->explainOpenFailure(library->device, libraryResult)
                                               : DescribeSioResult(libraryResult);
        };
        // The pollers say when a port opens, is lost or does not open, once a change; the library
        // adds that a gateway sets its own rate (once), and what it drops.
        if (PortInfo* info = PortInfoOf(*library->comm)) {
            notes.push_back(info->Noted.subscribe(
                [&env, &chatty, label = library->label, rateSaid = false](const PortNote& note) mutable {
                    if (note.what == PortNote::What::Connected && !std::exchange(rateSaid, true))
                        SayNote(env, PortNoteLine(note, label));
                    else if (note.what == PortNote::What::Discarded)
                        chatty.report(PortNoteLine(note, label));
                }));
        }
        return port;
    };
    // The engine timing carries the --retries and --answer-time values; the serve timing uses its
    // defaults.
    ServeSession session(config, factory, env.clock, env.timers, *env.wall, ServeTiming{}, timing);
    if (!session.prepare(error)) {
        SayError(env, error);
        // An unknown port kind is a usage error; any other failure is a port error. unknownKind
        // holds the value from the last port the factory built.
        return unknownKind ? Exit::kUsage : Exit::kPort;
    }

    std::unique_ptr<MetricsServer> http;
    Subscription httpNotes;
    if (config.metricsHost) {
        // The metrics text is built from the session's current module states each time the server
        // calls back.
        http = env.metricsServer([&session] { return MetricsExposition(session.states()); });
        if (!http->listen(*config.metricsHost, config.metricsPort, error)) {
            SayError(env, "metrics: " + error);
            return Exit::kPort;
        }
        // Each line from the metrics server is said with the current time in front.
        httpNotes = http->Noted.subscribe([&env](const std::string& line) { SayNote(env, env.now() + " " + line); });
    }
    std::unique_ptr<StatePublisher> mqtt;
    if (config.mqtt) {
        // The publisher gets the module names in config order.
        std::vector<std::string> names;
        for (const ServeModule& module : config.modules)
            names.push_back(module.name);
        mqtt = env.mqttPublisher(*config.mqtt, names);
        // A failed MQTT start exits with the usage code, whereas a metrics listen failure exits
        // with the port code.
        if (!mqtt->start(error)) {
            SayError(env, "MQTT: " + error);
            return Exit::kUsage;
        }
    }

    std::vector<Subscription> subscriptions;
    // Every poll, and every module of a port that is lost or does not open (as "port_lost").
    subscriptions.push_back(session.OnPolled.subscribe([&mqtt](ModuleState& state) {
        // mqtt is captured by reference and is null when MQTT is off, so polls are then not
        // published.
        if (mqtt)
            mqtt->publish(state);
    }));
    subscriptions.push_back(session.OnUpChanged.subscribe([&env](ModuleState& state) {
        SayNote(env, env.now() + " " + state.module.name + ": " + UpDownText(state));
    }));
    subscriptions.push_back(session.OnPortState.subscribe([&env](const std::string& port, bool, const std::string& words) {
        SayNote(env, env.now() + " " + port + ": " + words);
    }));

    std::string where = "serving " + std::to_string(config.modules.size()) + " module" +
                        (config.modules.size() == 1 ? "" : "s") + " on " + std::to_string(session.pollers().size()) +
                        " port" + (session.pollers().size() == 1 ? "" : "s");
    std::string metricsAddress;
    if (http) {
        // A host with a colon is IPv6 and is bracketed. For example, ::1 with port 9100 gives
        // [::1]:9100. The port is the one the server reports.
        const bool v6 = config.metricsHost->find(':') != std::string::npos;
        metricsAddress = (v6 ? "[" + *config.metricsHost + "]" : *config.metricsHost) + ":" + std::to_string(http->port());
        where += "; metrics at http://" + metricsAddress + "/metrics";
    }
    if (config.mqtt) {
        where += "; MQTT to " + config.mqtt->host + ":" + std::to_string(config.mqtt->port) + " under " +
                 config.mqtt->prefix + "/";
        if (config.mqtt->discoveryPrefix)
            where += ", Home Assistant's discovery under " + *config.mqtt->discoveryPrefix + "/";
    }
    SayNote(env, where);
    // Warns, but still serves, when the listen address can be reached from other machines.
    if (http && http->reachableFromOtherMachines())
        SayNote(env, "warning: the metrics listen on " + metricsAddress +
                         ", where other machines can reach them: whoever reaches this address reads every module "
                         "(--metrics 127.0.0.1:" + std::to_string(http->port()) + " keeps them on this machine)");

    // What happens to the broker's connection is said from this thread.
    const auto sayMqttNotes = [&env, &mqtt] {
        if (!mqtt)
            return;
        for (const std::string& line : mqtt->takeNotes())
            SayNote(env, env.now() + " " + line);
    };
    // The timer and its subscription exist even without MQTT, but the timer only ticks when a
    // publisher exists.
    std::unique_ptr<Timer> mqttNotes = env.timers.createTimer();
    Subscription mqttTick = mqttNotes->Tick.subscribe(sayMqttNotes);
    if (mqtt) {
        mqttNotes->setInterval(kMqttNotesEveryMs);
        mqttNotes->setEnabled(true);
    }

    session.start();
    // Turns the loop every kServeTurnEveryMs until interrupted() returns true. Without an
    // interrupted callback, the loop never stops by itself.
    env.loop.runPaced([&env] { return env.interrupted && env.interrupted(); }, kServeTurnEveryMs);

    // Offline first, while the ports are still open; then the ports.
    mqttNotes->setEnabled(false);
    if (mqtt) {
        // Waits at most kOfflineWaitMs (2000 ms). The notes that shutdown leaves behind are said
        // once more, since the timer is now off.
        mqtt->shutdown(kOfflineWaitMs);
        sayMqttNotes();
    }
    // The subscriptions are cleared only after the session has stopped, so events raised while
    // stopping still reach their handlers.
    session.stop();
    subscriptions.clear();
    SayNote(env, "stopped");
    return Exit::kOk;
}

}  // namespace vx
