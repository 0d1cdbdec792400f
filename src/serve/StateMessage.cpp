#include "serve/StateMessage.h"

#include <cstdio>

#include "module/RegisterMap.h"
#include "module/Values.h"
#include "platform/WallClock.h"

namespace vx {

namespace {

std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string Degrees(int tenths) { return IsSensorFault(tenths) ? "null" : TenthsFixedText(tenths); }

}  // namespace

std::string StateTopic(const std::string& prefix, const std::string& name)
{
    return prefix + "/" + TopicLevel(name) + "/state";
}

std::string AvailabilityTopic(const std::string& prefix, const std::string& name)
{
    return prefix + "/" + TopicLevel(name) + "/availability";
}

std::string UtcIsoTime(std::int64_t epochMs)
{
    const LocalTime t = LocalTimeOf(WallTime{epochMs, 0});
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day, t.msOfDay / 3'600'000,
                  t.msOfDay / 60'000 % 60, t.msOfDay / 1000 % 60, t.msOfDay % 1000);
    return text;
}

std::string StateJson(const ModuleState& state)
{
    std::string json = "{\"time\":" + Quoted(UtcIsoTime(state.lastPollEpochMs)) +
                       ",\"module\":" + Quoted(state.module.name) + ",\"outcome\":" + Quoted(state.lastOutcome) +
                       ",\"temperatures\":[";
    for (int ch = 0; ch < kChannels; ++ch) {
        if (ch)
            json += ",";
        json += state.up && state.temperatures ? Degrees((*state.temperatures)[ch]) : "null";
    }
    json += "],\"module_temperature\":";
    json += state.up && state.moduleTemperature ? TenthsFixedText(*state.moduleTemperature) : "null";
    return json + "}";
}

}  // namespace vx
