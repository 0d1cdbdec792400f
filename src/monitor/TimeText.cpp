/*
 * Turns a WallTime into text from its local calendar fields. IsoTime writes milliseconds and the
 * UTC offset, while the two other formats share one helper that writes the date and time to the
 * second.
 */
#include "monitor/TimeText.h"

#include <cstdio>
#include <cstdlib>

namespace vx {

namespace {

struct Civil {
    std::int64_t year;
    int month, day, hour, minute, second, millisecond;
};

Civil LocalCivil(const WallTime& time)
{
    const LocalTime local = LocalTimeOf(time);
    const int seconds = local.msOfDay / 1000;
    // The millisecond of the day is split into parts; for example, 50829042 gives 50829 s, which
    // is 14:07:09, plus 42 ms.
    return Civil{local.year, local.month, local.day, seconds / 3600, seconds / 60 % 60, seconds % 60,
                 local.msOfDay % 1000};
}

// The date and the time to the second, in a format that takes year, month, day, hour, minute, second.
std::string DateAndTimeText(const WallTime& time, const char* format)
{
    const Civil c = LocalCivil(time);
    char text[48];
    // The format must take a long long year and then five ints, in that order.
    std::snprintf(text, sizeof text, format, static_cast<long long>(c.year), c.month, c.day, c.hour, c.minute, c.second);
    return text;
}

}  // namespace

std::string IsoTime(const WallTime& time)
{
    const Civil c = LocalCivil(time);
    // The sign is written separately and the magnitude split into hours and minutes; for example,
    // -330 gives "-05:30".
    const int offset = std::abs(time.utcOffsetMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", static_cast<long long>(c.year),
                  c.month, c.day, c.hour, c.minute, c.second, c.millisecond, time.utcOffsetMinutes < 0 ? '-' : '+',
                  offset / 60, offset % 60);
    return text;
}

std::string LocalDateTimeText(const WallTime& time) { return DateAndTimeText(time, "%04lld-%02d-%02d %02d:%02d:%02d"); }

std::string FileStampText(const WallTime& time) { return DateAndTimeText(time, "%04lld%02d%02d-%02d%02d%02d"); }

}  // namespace vx
