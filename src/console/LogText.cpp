/*
 * Builds the traffic log's text: positional %1 to %9 substitution into message patterns,
 * fixed-width time-of-day and date stamps, and where a time stamp goes in an entry.
 */
#include "console/LogText.h"

#include <cstdio>

namespace vx {

std::string FormatText(const std::string& pattern, std::initializer_list<std::string> args)
{
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Only %1 to %9 are placeholders; a % at the end, before another character, or naming an
        // argument not given is copied as written, so "%3" with two arguments stays "%3".
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < args.size()) {
                out += *(args.begin() + n);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string TimeOfDayText(int msOfDay)
{
    // Example: 50602120 ms gives ms 120 and s 50602, so "14:03:22.120"; the hour is taken modulo
    // 100 to keep two digits.
    const int ms = msOfDay % 1000;
    const int s = msOfDay / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", (s / 3600) % 100, (s / 60) % 60, s % 60, ms);
    return text;
}

std::string DateText(const LocalTime& at)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", at.year % 10000, at.month % 100, at.day % 100);
    return text;
}

std::string StampedEntry(const std::string& entry, const std::string& time)
{
    const std::size_t lineEnd = entry.find("\r\n");
    const std::string first = entry.substr(0, lineEnd);
    constexpr const char* kLabelEnd = ": ";
    // The label form needs the first line to end in ": " with no earlier ": ", so "a: b: " and a
    // bare ": " get the time in front.
    if (first.size() > 2 && first.compare(first.size() - 2, 2, kLabelEnd) == 0 &&
        first.find(kLabelEnd) == first.size() - 2)
        return first + time + (lineEnd == std::string::npos ? std::string() : entry.substr(lineEnd));
    return time + " " + entry;
}

}  // namespace vx
