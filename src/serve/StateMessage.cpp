#include "serve/StateMessage.h"

#include <cstdio>

#include "core/JsonText.h"
#include "module/RegisterMap.h"
#include "module/Values.h"
#include "platform/WallClock.h"

namespace vx {

std::string StateTopic(const std::string& prefix, const std::string& name)
{
    return prefix + "/" + TopicLevel(name) + "/state";
}

std::string AvailabilityTopic(const std::string& prefix, const std::string& name)
{
    return prefix + "/" + TopicLevel(name) + "/availability";
}

std::string ServeAvailabilityTopic(const std::string& prefix) { return prefix + "/availability"; }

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
    std::string json = "{\"time\":" + JsonString(UtcIsoTime(state.lastPollEpochMs)) +
                       ",\"module\":" + JsonString(state.module.name) + ",\"outcome\":" + JsonString(state.lastOutcome) +
                       ",\"temperatures\":[";
    for (int ch = 0; ch < kChannels; ++ch) {
        if (ch)
            json += ",";
        json += state.up && state.temperatures ? JsonTemperature((*state.temperatures)[ch]) : "null";
    }
    json += "],\"module_temperature\":";
    json += state.up && state.moduleTemperature ? TenthsFixedText(*state.moduleTemperature) : "null";
    if (!state.up && state.downSinceEpochMs)
        json += ",\"down_since\":" + JsonString(UtcIsoTime(*state.downSinceEpochMs));
    return json + "}";
}

}  // namespace vx
