/*
 * Turns a WallTime into local calendar fields and formats them three ways: ISO 8601 with
 * milliseconds and offset, a date and time for people, and a compact stamp for file names. Each
 * formatter adds the offset to the epoch time, splits the result into whole days and a time of
 * day, and converts the days to a date with its own arithmetic rather than a system time zone
 * call.
 */
#include "monitor/WallClock.h"

#include <cstdio>
#include <cstdlib>

namespace vx {

namespace {

struct Civil {
    std::int64_t year;
    int month, day, hour, minute, second, millisecond;
};

// Division rounded toward negative infinity: FloorDiv(-1, 86400000) is -1, so a moment just before
// 1970 falls on the day before rather than on day 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 to year, month, day in the proleptic Gregorian calendar (eras of 400 years,
// 146097 days, counted from 0000-03-01).
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day)
{
    // The shift makes day 0 fall on 0000-03-01. Worked for days = 0: era 4, dayOfEra 135080,
    // yearOfEra 369, dayOfYear 306, mp 10, giving day 1, month 1, year 1970.
    days += 719468;
    const std::int64_t era = FloorDiv(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    // Months are counted from March (mp 0 is March), so January and February belong to the
    // following calendar year, hence the +1 below.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

Civil LocalCivil(const WallTime& time)
{
    const std::int64_t local = time.epochMs + static_cast<std::int64_t>(time.utcOffsetMinutes) * 60000;
    const std::int64_t days = FloorDiv(local, 86400000);
    // Always 0 to 86399999, because the days were floored rather than truncated.
    std::int64_t msOfDay = local - days * 86400000;
    Civil c{};
    CivilFromDays(days, c.year, c.month, c.day);
    c.millisecond = static_cast<int>(msOfDay % 1000);
    msOfDay /= 1000;
    c.second = static_cast<int>(msOfDay % 60);
    c.minute = static_cast<int>(msOfDay / 60 % 60);
    c.hour = static_cast<int>(msOfDay / 3600);
    return c;
}

}  // namespace

std::string IsoTime(const WallTime& time)
{
    const Civil c = LocalCivil(time);
    const int offset = std::abs(time.utcOffsetMinutes);
    char text[64];
    // The sign comes from the offset itself and the hours and minutes from its absolute value, so
    // -330 is written "-05:30".
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", static_cast<long long>(c.year),
                  c.month, c.day, c.hour, c.minute, c.second, c.millisecond, time.utcOffsetMinutes < 0 ? '-' : '+',
                  offset / 60, offset % 60);
    return text;
}

std::string LocalDateTimeText(const WallTime& time)
{
    const Civil c = LocalCivil(time);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(c.year), c.month, c.day,
                  c.hour, c.minute, c.second);
    return text;
}

std::string FileStampText(const WallTime& time)
{
    const Civil c = LocalCivil(time);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld%02d%02d-%02d%02d%02d", static_cast<long long>(c.year), c.month, c.day,
                  c.hour, c.minute, c.second);
    return text;
}

}  // namespace vx
