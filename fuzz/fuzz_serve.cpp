// vx36 serve's own parsers on arbitrary input: its configuration file, the MQTT credentials file,
// --module, --mqtt and --metrics values, and the head of an HTTP request to /metrics. Layout of an
// input: [what: 0 ini, 1 credentials, 2 --module, 3 --mqtt, 4 --metrics, 5 HTTP head][the rest].
// What is taken is sound (names fit a topic level and are unique, stations 0 to 247 and never twice
// on a port, ports 1 to 65535, a head within its bound); what is refused says why; a password is
// never repeated in an error.

#include <cstdint>
#include <set>
#include <string>

#include "FuzzInput.h"
#include "serve/HttpExchange.h"
#include "serve/ServeConfig.h"

using vx::fuzz::FuzzInput;
using vx::fuzz::Violated;

namespace {

// Checking runs in two stages. ParseServeIni reads the text, and the interval is checked on what
// it gives. FinishServeConfig may still refuse after that, and only a config that passes both is
// held to the module rules.
void CheckConfig(const std::string& text)
{
    vx::ServeConfig config;
    std::string error;
    if (!vx::ParseServeIni(text, config, error)) {
        if (error.empty())
            Violated("an ini refused without a reason");
        return;
    }
    if (config.intervalMs < vx::kShortestIntervalMs || config.intervalMs > vx::kLongestIntervalMs)
        Violated("an interval out of range taken");
    if (!vx::FinishServeConfig(config, error)) {
        if (error.empty())
            Violated("a config refused without a reason");
        return;
    }
    if (config.modules.empty() || config.modules.size() > vx::kMostServedModules)
        Violated("a config taken with no modules, or too many");
    // Topic levels must be unique across all modules, since two names can map to one level.
    // Stations are keyed by port and station together, so one station number on two ports is
    // allowed.
    std::set<std::string> levels;
    std::set<std::pair<std::string, int>> stations;
    for (const vx::ServeModule& module : config.modules) {
        if (module.name.empty())
            Violated("a module without a name");
        const std::string level = vx::TopicLevel(module.name);
        if (level.find_first_of("/+#") != std::string::npos)
            Violated("a topic level with / + or #");
        if (!levels.insert(level).second)
            Violated("two modules with one topic level");
        if (module.station < 0 || module.station > 247)
            Violated("a station out of range");
        if (!stations.insert({module.port, module.station}).second)
            Violated("a station twice on one port");
    }
    // The broker is checked only when it is present with a host; it then needs a port of 1 to
    // 65535 and a prefix without + or #.
    if (config.mqtt && !config.mqtt->host.empty() &&
        (config.mqtt->port < 1 || config.mqtt->port > 65535 || config.mqtt->prefix.find_first_of("+#") != std::string::npos))
        Violated("a broker address taken that is none");
}

void CheckCredentials(const std::string& text)
{
    vx::MqttSettings mqtt;
    std::string error;
    // A file that is taken must at least give a user name; a refused one must carry an error of
    // one of two fixed shapes.
    if (vx::ParseMqttCredentials(text, mqtt, error)) {
        if (mqtt.username.empty())
            Violated("credentials taken without a user name");
        return;
    }
    if (error.empty())
        Violated("credentials refused without a reason");
    // The error is one of its own sentences, with at most a line number: it repeats nothing of
    // the file, which may hold the password.
    const std::string give = ": give \"username = ...\" and \"password = ...\"";
    const bool numbered = error.rfind("line ", 0) == 0 && error.size() > 5 + give.size() &&
                          error.compare(error.size() - give.size(), give.size(), give) == 0 &&
                          error.find_first_not_of("0123456789", 5) == error.size() - give.size();
    // Anything other than the fixed no-user-name sentence counts as repeating the file.
    if (!numbered && error != "no user name (a line \"username = ...\")")
        Violated("an error that repeats the credentials file");
}

void CheckModule(const std::string& text)
{
    std::string error;
    const std::optional<vx::ServeModule> module = vx::ParseModuleArgument(text, error);
    if (!module) {
        if (error.empty())
            Violated("a module refused without a reason");
        return;
    }
    // A module that is taken needs a port and a station of 0 to 247.
    if (module->port.empty() || module->station < 0 || module->station > 247)
        Violated("a module taken with no port or a station out of range");
}

void CheckMqtt(const std::string& text)
{
    std::string error;
    const std::optional<vx::MqttSettings> mqtt = vx::ParseMqttUrl(text, error);
    if (!mqtt) {
        if (error.empty())
            Violated("a broker refused without a reason");
        return;
    }
    // Unlike the ini check, the --mqtt value must also give a nonempty prefix.
    if (mqtt->host.empty() || mqtt->port < 1 || mqtt->port > 65535 || mqtt->prefix.empty() ||
        mqtt->prefix.find_first_of("+#") != std::string::npos)
        Violated("a broker address taken that is none");
}

void CheckListen(const std::string& text)
{
    std::string host;
    int port = vx::kDefaultMetricsPort;  // as the caller gives it: kept when the text names none
    std::string error;
    if (!vx::ParseListenAddress(text, host, port, error)) {
        if (error.empty())
            Violated("a listening address refused without a reason");
        return;
    }
    // Whether or not the text names a port, the result must be a host and a port of 1 to 65535.
    if (host.empty() || port < 1 || port > 65535)
        Violated("a listening address taken that is none");
}

void CheckHttp(FuzzInput& in)
{
    // The limit runs from 16 to 8207: word 0 gives 16, and word 0xFFFF gives 16 + 8191. All
    // remaining bytes then form the head.
    const std::size_t limit = 16 + in.word() % 8192;
    const std::string bytes = in.text(in.remaining());
    vx::HttpRequestHead head;
    std::size_t used = 0;
    const vx::HeadStatus status = vx::ReadRequestHead(bytes, limit, head, used);
    // Waiting for more is allowed only while the bytes fit within the limit; longer input must end
    // as Complete or as a fault.
    if (status == vx::HeadStatus::Incomplete && bytes.size() > limit)
        Violated("more than the limit waited for");
    // Every status other than Complete, Incomplete included, must get a closing answer that starts
    // with an HTTP/1.1 status line.
    if (status != vx::HeadStatus::Complete) {
        const vx::HttpResponse fault = vx::AnswerFault(status);
        if (!fault.close || fault.bytes.rfind("HTTP/1.1 ", 0) != 0)
            Violated("a fault answered without closing, or not in HTTP");
        return;
    }
    if (used == 0 || used > bytes.size() || used > limit)
        Violated("a head's length out of bounds");
    if (head.path.empty() || (head.path[0] != '/' && head.path != "*"))
        Violated("a path that is none");
    if (head.minorVersion == 0 && !head.close)
        Violated("HTTP/1.0 kept open");
    const std::string body = "vx36_up 1\n";
    const vx::HttpResponse answer = vx::AnswerRequest(head, [&body] { return body; });
    const auto end = answer.bytes.find("\r\n\r\n");
    if (answer.bytes.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos)
        Violated("an answer that is no HTTP");
    // A HEAD answer must end right after the blank line, so end plus its 4 bytes is the whole
    // answer.
    if (head.method == "HEAD" && end + 4 != answer.bytes.size())
        Violated("HEAD answered with a body");
    if (head.close != answer.close)
        Violated("the answer's close is not the request's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t what = in.byte();
    // Selector 5 is handled first because CheckHttp reads its limit word before taking the rest as
    // text. A what of 11 also lands here, while 6 goes to the ini.
    if (what % 6 == 5) {
        CheckHttp(in);
        return 0;
    }
    const std::string text = in.text(in.remaining());
    switch (what % 6) {
    case 0:
        CheckConfig(text);
        break;
    case 1:
        CheckCredentials(text);
        break;
    case 2:
        CheckModule(text);
        break;
    case 3:
        CheckMqtt(text);
        break;
    case 4:
        CheckListen(text);
        break;
    }
    return 0;
}
