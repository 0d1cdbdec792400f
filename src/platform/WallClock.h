#pragma once
#include <cstdint>

namespace vx {

// The local date and time of day, as the traffic log stamps its entries.
struct LocalTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int msOfDay = 0;  // milliseconds since local midnight, 0 to 86 399 999

    bool sameDay(const LocalTime& o) const { return year == o.year && month == o.month && day == o.day; }
};

// The desktop's calendar clock (the tick clock only measures intervals).
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual LocalTime now() = 0;
};

}  // namespace vx
