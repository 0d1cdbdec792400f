#pragma once
// What `serve` publishes to MQTT for a module, as topics and payloads:
//
//   PREFIX/NAME/state          retained, after every poll:
//       {"time":"2024-03-05T06:07:09.000Z","module":"kiln1","outcome":"answered",
//        "temperatures":[23.1,null,...],"module_temperature":31.2}
//     the eight values in °C (null for an open sensor; all null when the poll was not answered)
//     and, while the module does not answer, since when: ...,"down_since":"2024-03-05T06:02:00.000Z"}
//   PREFIX/NAME/availability   retained: "online" while the module answers, "offline" while it
//                              does not
//   PREFIX/availability        retained: serve's own, "online" while connected, "offline" as the
//                              last will when the process dies (serve/MqttOutbox.h)

#include <cstdint>
#include <string>

#include "serve/ModuleState.h"

namespace vx {

constexpr const char* kOnline = "online";
constexpr const char* kOffline = "offline";

std::string StateTopic(const std::string& prefix, const std::string& name);
std::string AvailabilityTopic(const std::string& prefix, const std::string& name);
// serve's own: PREFIX/availability, "online" while it is connected, "offline" as its last will.
std::string ServeAvailabilityTopic(const std::string& prefix);

// The state after the poll of `state.lastPollEpochMs`.
std::string StateJson(const ModuleState& state);

// UTC, ISO 8601 with milliseconds: 2024-03-05T06:07:09.000Z.
std::string UtcIsoTime(std::int64_t epochMs);

}  // namespace vx
