#pragma once
// The Prometheus text exposition (format 0.0.4) of what `serve` knows: one family after another,
// every module in each. `module` is the module's name; `channel` is 1 to 8.
//
//   vx36_up                              the last poll was answered
//   vx36_temperature_celsius             no sample for an open sensor, nor while the module is down
//   vx36_sensor_open                     1 for an open sensor
//   vx36_module_temperature_celsius      the module's own temperature
//   vx36_offset_celsius, vx36_sensor_type_info{type}, vx36_module_address, vx36_module_baud_code
//   vx36_module_info{port, station, tag} 1
//   vx36_last_answer_timestamp_seconds   wall time of the last answered poll
//   vx36_polls_total{outcome}            every outcome, zeros included, so that rates start at once
//   vx36_answer_seconds                  histogram of answered polls' time to the whole answer

#include <string>
#include <vector>

#include "serve/ModuleState.h"

namespace vx {

// The Content-Type of the exposition.
constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

std::string MetricsExposition(const std::vector<const ModuleState*>& modules);

// A label value with \, " and line feeds escaped.
std::string EscapeLabelValue(const std::string& value);

}  // namespace vx
