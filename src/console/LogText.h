#pragma once
// Pieces of the traffic log's text: time stamps and the console's message patterns. Pure functions.

#include <initializer_list>
#include <string>

#include "platform/WallClock.h"

namespace vx {

// A pattern with its %1, %2, ... replaced by the arguments in order ("%1 行", {"12"} → "12 行").
std::string FormatText(const std::string& pattern, std::initializer_list<std::string> args);

// "14:03:22.120".
std::string TimeOfDayText(int msOfDay);
// "2024-05-01".
std::string DateText(const LocalTime& at);

// An entry with its time of day: an entry whose first line is a bare label ("发送: ") gets the
// time after the label ("发送: 14:03:22.120"); any other entry gets it in front, with a blank
// ("14:03:22.120 设置成功").
std::string StampedEntry(const std::string& entry, const std::string& time);

}  // namespace vx
