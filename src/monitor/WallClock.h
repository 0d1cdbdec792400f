#pragma once
// The date and time people read, beside the tick clock that times the line: log rows and records
// carry it. The desktop build asks the system; tests set it.

#include <cstdint>
#include <string>

namespace vx {

struct WallTime {
    std::int64_t epochMs = 0;   // milliseconds since 1970-01-01 00:00 UTC
    int utcOffsetMinutes = 0;   // of the local time then: +480 in Beijing
};

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual WallTime now() = 0;
};

// ISO 8601 local time with milliseconds and its offset: "2024-03-05T14:07:09.042+08:00"
// ("Z" for offset 0 is not used: the offset is always written out, "+00:00").
std::string IsoTime(const WallTime& time);
// The local date and time for people: "2024-03-05 14:07:09".
std::string LocalDateTimeText(const WallTime& time);
// For file names: "20240305-140709".
std::string FileStampText(const WallTime& time);

}  // namespace vx
