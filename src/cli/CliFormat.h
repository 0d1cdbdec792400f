#pragma once
// The command line's renderings of the module's values: text for people, JSON and CSV for
// programs. Temperatures and offsets in °C with one decimal; an open sensor is "open" (null in
// JSON).

#include <string>

#include "core/JsonText.h"
#include "core/ModuleData.h"

namespace vx {

// A temperature for text and CSV: "23.1", or "open".
std::string TemperatureText(int tenths);
// A sensor type's name, or "code N" for a code that names none.
std::string TypeText(int code);
// A baud-rate code as its rate, or "code N".
std::string BaudText(int code);

}  // namespace vx
