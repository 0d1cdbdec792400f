#pragma once
// What `serve` knows of one module: its configuration, whether it answers, its last readings and
// settings, and how its polls have ended. The pollers write it; the metrics and the MQTT messages
// read it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "core/ModuleData.h"
#include "serve/AnswerHistogram.h"
#include "serve/ServeConfig.h"

namespace vx {

struct ModuleState {
    ServeModule module;
    std::int32_t baud = 0;  // the rate its port is opened at

    // The last poll of the temperatures was answered (false before the first, and while the port is
    // lost or not open).
    bool up = false;
    // Of the last answered poll; none while not up, so that nothing stale is published.
    std::optional<ChannelValues> temperatures;  // tenths; kTemperatureFaultMarker for an open sensor
    std::optional<int> moduleTemperature;       // tenths
    // Read at start and every few minutes; kept while the module is down (they change only by a write).
    std::optional<ModuleSettings> settings;
    std::optional<std::int64_t> lastAnswerEpochMs;
    // Since when it has not answered: the first poll it did not answer (or the first failure to
    // open its port) since it last answered; none while up.
    std::optional<std::int64_t> downSinceEpochMs;
    std::int64_t lastPollEpochMs = 0;
    std::string lastOutcome;  // OutcomeLabel of the last poll; empty before the first

    std::map<std::string, std::uint64_t> polls;  // by outcome label
    AnswerHistogram answers;
};

// The outcome of a poll as the metrics and the MQTT messages name it: "answered", "no_reply",
// "bad_crc", "exception", "misfit", "late", "port_lost" (the core's outcomes, as label values).
std::string OutcomeLabel(const std::optional<Failure>& failure);
// Every label OutcomeLabel gives, in the order the metrics list them.
const std::vector<std::string>& OutcomeLabels();

// Whether the module is up or down and why, in words for a log line after its name: "up: answers",
// "down: does not answer", "down: its port is lost", "down: answers with a bad CRC" ...
std::string UpDownText(const ModuleState& state);

}  // namespace vx
