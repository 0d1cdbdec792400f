#pragma once
// What `vx36 serve` watches and where it publishes: the modules (from --module and from the
// [module ...] sections of its INI file), the poll interval, the metrics' listening address and
// the MQTT broker. Pure parsing: no file is read here except through the caller.
//
// A module is PORT[,baud=RATE][,station=N][,name=NAME]: PORT is anything --port takes (COM n, a
// device path, tcp://HOST:PORT, modbus-tcp://HOST[:PORT]). Its name is the `module` label of the
// metrics and a level of the MQTT topics; without one it is the port and the station ("COM3/1").
//
// The INI file:
//
//     [serve]
//     interval = 1                    ; seconds
//     metrics = 127.0.0.1:9936
//     mqtt = mqtt://127.0.0.1:1883/plant/line7
//     mqtt_credentials = /etc/vx36/mqtt.credentials   ; "username = ..." and "password = ..."
//     mqtt_ca_file = ...              ; TLS: mqtts:// or any of these
//     mqtt_cert_file = ...
//     mqtt_key_file = ...
//     mqtt_discovery = homeassistant  ; Home Assistant's discovery, under this prefix
//
//     [module kiln1]                  ; the name after "module"
//     port = /dev/ttyUSB0
//     baud = 9600
//     station = 1
//     tag = kiln east
//
// Keys are case-blind; ';' and '#' start a comment at the start of a line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx {

struct ServeModule {
    std::string port;  // as --port takes it
    std::optional<std::int32_t> baud;
    int station = 0;
    std::string name;  // given, or the port and station
    std::string tag;   // free text for the plant's own naming (INI only)
};

struct MqttSettings {
    std::string host;
    int port = 1883;
    std::string prefix;  // topics are PREFIX/NAME/state and PREFIX/NAME/availability
    bool tls = false;    // mqtts://, or a CA file given
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    std::string credentialsFile;
    std::string username;  // read from credentialsFile by the caller
    std::string password;
    // Home Assistant's MQTT discovery under this prefix ("homeassistant"); none: not published.
    std::optional<std::string> discoveryPrefix;
};

struct ServeConfig {
    std::vector<ServeModule> modules;
    std::uint32_t intervalMs = 1000;
    std::optional<std::string> metricsHost;  // none: no metrics
    int metricsPort = 0;
    std::optional<MqttSettings> mqtt;
};

// The port the metrics listen on when only a host is given, and the address they use when neither
// --metrics nor --mqtt names anything.
constexpr int kDefaultMetricsPort = 9936;
constexpr const char* kDefaultMetricsHost = "127.0.0.1";
// Polls at most this often, and at least once a day.
constexpr std::uint32_t kShortestIntervalMs = 100;
constexpr std::uint32_t kLongestIntervalMs = 86'400'000;
// One process serves at most this many modules.
constexpr std::size_t kMostServedModules = 1024;

// --module's value. None, with `error` set, for a bad one.
std::optional<ServeModule> ParseModuleArgument(const std::string& text, std::string& error);
// mqtt://HOST[:PORT]/PREFIX or mqtts://...; the prefix may have several levels, never + or #.
std::optional<MqttSettings> ParseMqttUrl(const std::string& text, std::string& error);
// The prefix under which Home Assistant looks for discovery messages when none is given.
constexpr const char* kDefaultDiscoveryPrefix = "homeassistant";
// A topic prefix: levels without '+', '#' or control characters, none empty. False with `error`.
bool ValidTopicPrefix(const std::string& prefix, std::string& error);

// HOST:PORT, [IPv6]:PORT or HOST alone (the default port).
bool ParseListenAddress(const std::string& text, std::string& host, int& port, std::string& error);
// Seconds as --interval takes them: 0.1 to 86400.
std::optional<std::uint32_t> ParseIntervalSeconds(const std::string& text, std::string& error);

// Adds what an INI file says to `config` (its modules after those already there). `error` names
// the line of the first fault.
bool ParseServeIni(const std::string& text, ServeConfig& config, std::string& error);
// "username = ..." and "password = ..." lines; false with `error` for anything else.
bool ParseMqttCredentials(const std::string& text, MqttSettings& mqtt, std::string& error);

// Gives every unnamed module its default name and checks the whole: at least one module, names
// unique and fit for a topic level, one rate and no station twice on one port.
bool FinishServeConfig(ServeConfig& config, std::string& error);

// The name of a module given none: "COM3/1", "/dev/ttyUSB0/0", "tcp://10.0.0.5:4001/2".
std::string DefaultModuleName(const ServeModule& module);
// The name as one MQTT topic level: '/', '+' and '#' (and control characters) become '_'.
std::string TopicLevel(const std::string& name);

}  // namespace vx
