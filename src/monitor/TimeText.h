#pragma once
// The date and time as the monitor's log rows, records and file names write it.

#include <string>

#include "platform/WallClock.h"

namespace vx {

// ISO 8601 local time with milliseconds and its offset: "2024-03-05T14:07:09.042+08:00"
// ("Z" for offset 0 is not used: the offset is always written out, "+00:00").
std::string IsoTime(const WallTime& time);
// The local date and time for people: "2024-03-05 14:07:09".
std::string LocalDateTimeText(const WallTime& time);
// For file names: "20240305-140709".
std::string FileStampText(const WallTime& time);

}  // namespace vx
