#pragma once
// JSON pieces that the command line's output and serve's MQTT state messages share.

#include <string>

namespace vx {

// A JSON string literal, quotes included; control characters as \u00XX.
std::string JsonString(const std::string& text);
// A temperature for JSON: 23.1, or null for an open sensor.
std::string JsonTemperature(int tenths);

}  // namespace vx
