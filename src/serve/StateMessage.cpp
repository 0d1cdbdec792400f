/*
 * Builds the MQTT topic names and the state payload for one module. Each topic is the prefix, the
 * module's topic level and a fixed suffix. StateJson appends everything into one string through
 * hand-written number and time formatters. Channels that cannot be shown become null, and
 * `down_since` is added only while the module is down.
 */
#include "serve/StateMessage.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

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

namespace {

// `value` in decimal after what `text` holds, zero-padded to `width` digits. Written by hand: a
// state goes out after every poll, some nine hundred a second at plant scale.
void AppendNumber(std::string& text, int value, int width = 1)
{
    char digits[16];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    // Padding is the width minus the digits written: for value 7 and width 3, to_chars writes one
    // digit, so two zeros go first, giving "007".
    for (int pad = width - static_cast<int>(written.ptr - digits); pad > 0; --pad)
        text += '0';
    text.append(digits, written.ptr);
}

// Tenths as degrees with one decimal: -3.2, 0.1, 849.9.
void AppendTenths(std::string& text, int tenths)
{
    // The sign is written apart from the digits because -5 / 10 is 0 in integer division: this way
    // -5 still comes out as "-0.5".
    if (tenths < 0)
        text += '-';
    const int magnitude = std::abs(tenths);
    AppendNumber(text, magnitude / 10);
    text += '.';
    text += static_cast<char>('0' + magnitude % 10);
}

void AppendUtcIsoTime(std::string& text, std::int64_t epochMs)
{
    const LocalTime t = LocalTimeOf(WallTime{epochMs, 0});
    // A year outside 0..9999 does not fit four padded digits, so snprintf writes the same layout
    // with the year as wide as it needs.
    if (t.year < 0 || t.year > 9999) {
        char odd[40];
        std::snprintf(odd, sizeof odd, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day,
                      t.msOfDay / 3'600'000, t.msOfDay / 60'000 % 60, t.msOfDay / 1000 % 60, t.msOfDay % 1000);
        text += odd;
        return;
    }
    AppendNumber(text, t.year, 4);
    text += '-';
    AppendNumber(text, t.month, 2);
    text += '-';
    AppendNumber(text, t.day, 2);
    text += 'T';
    // msOfDay is split by division: 25'629'000 ms gives 7 hours, 427 % 60 = 7 minutes, 25629 % 60
    // = 9 seconds and 0 ms, which is "07:07:09.000".
    AppendNumber(text, t.msOfDay / 3'600'000, 2);
    text += ':';
    AppendNumber(text, t.msOfDay / 60'000 % 60, 2);
    text += ':';
    AppendNumber(text, t.msOfDay / 1000 % 60, 2);
    text += '.';
    AppendNumber(text, t.msOfDay % 1000, 3);
    text += 'Z';
}

}  // namespace

std::string UtcIsoTime(std::int64_t epochMs)
{
    std::string text;
    AppendUtcIsoTime(text, epochMs);
    return text;
}

std::string StateJson(const ModuleState& state)
{
    std::string json;
    json.reserve(256);
    json += "{\"time\":\"";
    AppendUtcIsoTime(json, state.lastPollEpochMs);
    json += "\",\"module\":";
    json += JsonString(state.module.name);
    json += ",\"outcome\":";
    json += JsonString(state.lastOutcome);
    json += ",\"temperatures\":[";
    for (int ch = 0; ch < kChannels; ++ch) {
        if (ch)
            json += ',';
        // A channel shows a number only if the module is up, the temperatures are present and that
        // channel has no sensor fault; otherwise it is null.
        const bool shown = state.up && state.temperatures && !IsSensorFault((*state.temperatures)[ch]);
        if (shown)
            AppendTenths(json, (*state.temperatures)[ch]);
        else
            json += "null";
    }
    json += "],\"module_temperature\":";
    if (state.up && state.moduleTemperature)
        AppendTenths(json, *state.moduleTemperature);
    else
        json += "null";
    // `down_since` appears only while the module is down and the time it went down is known.
    if (!state.up && state.downSinceEpochMs) {
        json += ",\"down_since\":\"";
        AppendUtcIsoTime(json, *state.downSinceEpochMs);
        json += '"';
    }
    json += '}';
    return json;
}

}  // namespace vx
