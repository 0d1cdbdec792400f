/*
 * Renders the Prometheus text exposition for a list of module states. Writer collects HELP and
 * TYPE lines and samples into one string. MetricsExposition writes the families in a fixed order
 * and loops over the modules inside each family, so that all samples of a family stay together.
 * Label values pass through EscapeLabelValue, and numbers through Number, Seconds or
 * TenthsFixedText. A module that is down gives no temperature, open-sensor or module-temperature
 * samples, but its settings are still written once they have been read.
 */
#include "serve/MetricsText.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "module/RegisterMap.h"
#include "module/Values.h"
#include "port/Global.h"

namespace vx {

namespace {

// Tries 1 to 17 significant digits and returns the first text that strtod reads back equal. So
// 0.025 is written as "0.025" rather than "0.025000000000000001", and 30 as "30". The %.17g text
// is returned only when no precision compares equal, as for NaN.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    // Shortest text that reads back the same, for bounds such as 0.025.
    for (int digits = 1; digits <= 17; ++digits) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, value);
        if (std::strtod(shorter, nullptr) == value)
            return shorter;
    }
    return text;
}

// Uses integer division and remainder, so no rounding occurs: 1700000000123 ms is written as
// "1700000000.123".
std::string Seconds(std::int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
    return text;
}

class Writer {
public:
    // The help text is written as given, without escaping.
    void family(const char* name, const char* type, const char* help)
    {
        m_text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    }
    // `labels` is the text between the braces, already escaped.
    void sample(const std::string& name, const std::string& labels, const std::string& value)
    {
        m_text += name + "{" + labels + "} " + value + "\n";
    }
    // Meant to be called once, after the last sample, since it moves the text out.
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
};

std::string ModuleLabel(const ModuleState& state) { return "module=\"" + EscapeLabelValue(state.module.name) + "\""; }

std::string ChannelLabels(const ModuleState& state, int channel)
{
    return ModuleLabel(state) + ",channel=\"" + std::to_string(channel) + "\"";
}

}  // namespace

// Only backslash, double quote and line feed are escaped. For example, kiln "A" becomes kiln
// \"A\". The reserve covers the common case of no escapes.
std::string EscapeLabelValue(const std::string& value)
{
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

std::string MetricsExposition(const std::vector<const ModuleState*>& modules)
{
    Writer w;
    // Every pointer in modules is dereferenced, and modules keep the same order within each
    // family.
    const auto each = [&modules](const std::function<void(const ModuleState&)>& write) {
        for (const ModuleState* state : modules)
            write(*state);
    };

    w.family("vx36_up", "gauge", "Whether the module answered its last poll of the temperatures (1) or not (0).");
    each([&](const ModuleState& s) { w.sample("vx36_up", ModuleLabel(s), s.up ? "1" : "0"); });

    w.family("vx36_temperature_celsius", "gauge",
             "Temperature of a channel in degrees Celsius; no sample for an open sensor or a module that is down.");
    each([&](const ModuleState& s) {
        if (!s.up || !s.temperatures)
            return;
        for (int ch = 1; ch <= kChannels; ++ch) {
            const int tenths = (*s.temperatures)[ch - 1];
            // A faulted channel gets no temperature sample but still shows 1 in vx36_sensor_open
            // below, so the gap is paired with a flag.
            if (!IsSensorFault(tenths))
                w.sample("vx36_temperature_celsius", ChannelLabels(s, ch), TenthsFixedText(tenths));
        }
    });

    w.family("vx36_sensor_open", "gauge", "1 when the channel's sensor is open or out of range, else 0.");
    each([&](const ModuleState& s) {
        if (!s.up || !s.temperatures)
            return;
        for (int ch = 1; ch <= kChannels; ++ch)
            w.sample("vx36_sensor_open", ChannelLabels(s, ch), IsSensorFault((*s.temperatures)[ch - 1]) ? "1" : "0");
    });

    w.family("vx36_module_temperature_celsius", "gauge", "The module's own temperature in degrees Celsius.");
    each([&](const ModuleState& s) {
        if (s.up && s.moduleTemperature)
            w.sample("vx36_module_temperature_celsius", ModuleLabel(s), TenthsFixedText(*s.moduleTemperature));
    });

    w.family("vx36_offset_celsius", "gauge", "Offset the module adds to a channel, in degrees Celsius.");
    each([&](const ModuleState& s) {
        // Settings do not depend on up; they are written from the last read even while the module
        // is down.
        if (!s.settings)
            return;
        for (int ch = 1; ch <= kChannels; ++ch)
            w.sample("vx36_offset_celsius", ChannelLabels(s, ch), TenthsFixedText(s.settings->offsets[ch - 1]));
    });

    w.family("vx36_sensor_type_info", "gauge", "The sensor type a channel is set to, as the label type.");
    each([&](const ModuleState& s) {
        if (!s.settings)
            return;
        for (int ch = 1; ch <= kChannels; ++ch) {
            const int code = s.settings->types[ch - 1];
            // An unknown type code becomes a label such as type="code 17", not an error.
            const std::string type = SensorTypeName(code).value_or("code " + std::to_string(code));
            w.sample("vx36_sensor_type_info", ChannelLabels(s, ch) + ",type=\"" + EscapeLabelValue(type) + "\"", "1");
        }
    });

    w.family("vx36_module_address", "gauge", "The station address the module holds.");
    each([&](const ModuleState& s) {
        if (s.settings)
            w.sample("vx36_module_address", ModuleLabel(s), std::to_string(s.settings->address));
    });

    w.family("vx36_module_baud_code", "gauge", "The baud-rate code the module holds (5: 9600 bit/s, 6: 19200).");
    each([&](const ModuleState& s) {
        if (s.settings)
            w.sample("vx36_module_baud_code", ModuleLabel(s), std::to_string(s.settings->moduleBaudCode));
    });

    w.family("vx36_module_info", "gauge", "How the module is reached, and its tag.");
    each([&](const ModuleState& s) {
        // Written for every module, even before its first poll. baud is the rate the port is
        // opened at, and station comes from the configuration.
        w.sample("vx36_module_info",
                 ModuleLabel(s) + ",port=\"" + EscapeLabelValue(s.module.port) + "\",station=\"" +
                     std::to_string(s.module.station) + "\",baud=\"" + std::to_string(s.baud) + "\",tag=\"" +
                     EscapeLabelValue(s.module.tag) + "\"",
                 "1");
    });

    w.family("vx36_last_answer_timestamp_seconds", "gauge", "Time of the module's last answered poll, in Unix seconds.");
    each([&](const ModuleState& s) {
        if (s.lastAnswerEpochMs)
            w.sample("vx36_last_answer_timestamp_seconds", ModuleLabel(s), Seconds(*s.lastAnswerEpochMs));
    });

    w.family("vx36_down_since_timestamp_seconds", "gauge",
             "Since when the module has not answered (its first unanswered poll, or its port's first failure "
             "to open), in Unix seconds; no sample while it answers.");
    each([&](const ModuleState& s) {
        // down_since is written only while the module is not up.
        if (!s.up && s.downSinceEpochMs)
            w.sample("vx36_down_since_timestamp_seconds", ModuleLabel(s), Seconds(*s.downSinceEpochMs));
    });

    w.family("vx36_polls_total", "counter", "Polls of the temperatures, by how they ended.");
    each([&](const ModuleState& s) {
        // Walks OutcomeLabels, not the map, so every outcome appears with 0 until it happens. Only
        // keys in that list are exported.
        for (const std::string& outcome : OutcomeLabels()) {
            const auto it = s.polls.find(outcome);
            w.sample("vx36_polls_total", ModuleLabel(s) + ",outcome=\"" + outcome + "\"",
                     std::to_string(it == s.polls.end() ? 0 : it->second));
        }
    });

    w.family("vx36_answer_seconds", "histogram",
             "Time from a poll's request to the module's whole answer, for answered polls (retries included).");
    each([&](const ModuleState& s) {
        const std::string module = ModuleLabel(s);
        // The buckets are already cumulative. The +Inf bucket equals the count, so a poll slower
        // than 30 s appears only there.
        for (std::size_t i = 0; i < AnswerHistogram::kBoundsSeconds.size(); ++i)
            w.sample("vx36_answer_seconds_bucket", module + ",le=\"" + Number(AnswerHistogram::kBoundsSeconds[i]) + "\"",
                     std::to_string(s.answers.bucket(i)));
        w.sample("vx36_answer_seconds_bucket", module + ",le=\"+Inf\"", std::to_string(s.answers.count()));
        w.sample("vx36_answer_seconds_sum", module, Number(s.answers.sumSeconds()));
        w.sample("vx36_answer_seconds_count", module, std::to_string(s.answers.count()));
    });
    return w.take();
}

}  // namespace vx
