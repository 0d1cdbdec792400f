/*
 * Builds JSON text: quoted string literals with quotes and backslashes escaped, and temperatures
 * in tenths as fixed text, or null when IsSensorFault holds.
 */
#include "core/JsonText.h"

#include <cstdio>

#include "module/Values.h"

namespace vx {

std::string JsonString(const std::string& text)
{
    std::string json = "\"";
    for (const char c : text) {
        // Unsigned, so bytes from 0x80 up pass through as they are instead of counting as control
        // characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string JsonTemperature(int tenths) { return IsSensorFault(tenths) ? "null" : TenthsFixedText(tenths); }

}  // namespace vx
