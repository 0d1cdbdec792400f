#pragma once
// The command line's renderings of the module's values: text for people, JSON and CSV for
// programs. Temperatures and offsets in °C with one decimal; an open sensor is "open" (null in
// JSON).

#include <string>

#include "core/ModuleData.h"

namespace vx {

// A JSON string literal, quotes included.
std::string JsonString(const std::string& text);
// A temperature for JSON: 23.1, or null for an open sensor.
std::string JsonTemperature(int tenths);
// A temperature for text and CSV: "23.1", or "open".
std::string TemperatureText(int tenths);
// A sensor type's name, or "code N" for a code that names none.
std::string TypeText(int code);
// A baud-rate code as its rate, or "code N".
std::string BaudText(int code);

}  // namespace vx
