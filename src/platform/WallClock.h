#pragma once
// The date and time people read, beside the tick clock that only measures intervals: the traffic
// log's stamps, the monitor's log rows and the commissioning record carry it. The desktop asks the
// system; tests set it.

#include <cstdint>

namespace vx {

struct WallTime {
    std::int64_t epochMs = 0;  // milliseconds since 1970-01-01 00:00 UTC
    int utcOffsetMinutes = 0;  // of the local time then: +480 in Beijing
};

// The local date and time of day.
struct LocalTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int msOfDay = 0;  // milliseconds since local midnight, 0 to 86 399 999

    bool sameDay(const LocalTime& o) const { return year == o.year && month == o.month && day == o.day; }
};

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual WallTime now() = 0;
    // Milliseconds since 1970-01-01 00:00 UTC alone: what a stamp in UTC needs, without the local
    // offset, whose lookup costs a clock read many times over.
    virtual std::int64_t epochMs() { return now().epochMs; }
};

// The calendar date and time of day of a wall time, in its own offset (days from the civil
// calendar's era arithmetic: 1970-01-01 is day 0).
constexpr LocalTime LocalTimeOf(const WallTime& time)
{
    constexpr std::int64_t kMsPerDay = 86'400'000;
    const std::int64_t local = time.epochMs + std::int64_t{time.utcOffsetMinutes} * 60'000;
    std::int64_t days = local / kMsPerDay;
    std::int64_t ms = local % kMsPerDay;
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    // Howard Hinnant's civil_from_days: eras of 400 years (146 097 days) starting 0000-03-01.
    const std::int64_t z = days + 719'468;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t doe = z - era * 146'097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return LocalTime{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), static_cast<int>(ms)};
}

}  // namespace vx
