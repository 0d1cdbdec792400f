/*
 * Converts between the module's signed tenths of a degree and text, and checks offsets, station
 * addresses and sensor-type codes against the module's limits. Typed input flows through
 * NumberShape, which checks the shape strictly, then std::from_chars in ParseDecimal, then
 * DegreesToTenths; ParseWholeTenths adds the check that nothing finer than a tenth was typed.
 * Because from_chars ignores the locale, the point is always the separator. Output has two forms:
 * TenthsText drops a zero fraction, while TenthsFixedText always keeps one digit.
 */
#include "module/Values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "codec/RoundHalfEven.h"
#include "module/RegisterMap.h"

namespace vx {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the shape of a decimal number and returns the part between the blanks.
std::optional<std::string> NumberShape(const std::string& text)
{
    // Only spaces are trimmed, so a tab is left in place and fails the shape check. An empty or
    // all-blank text gives none.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(' ');
    const std::string s = text.substr(first, last - first + 1);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Integer and fraction digits are counted together, so ".5" and "5." pass, while ".", "-" or
    // "+." fail.
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    // An exponent needs at least one digit: "1e" is refused, "1e+3" is accepted.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    // Any leftover character refuses the whole text, for example "1,5" or "12 C".
    if (i != s.size())
        return std::nullopt;
    return s;
}

}  // namespace

std::string TenthsText(int tenths)
{
    const int magnitude = std::abs(tenths);
    // The sign is written apart from the magnitude because -5 / 10 is 0. Without it, -5 would lose
    // its minus and print "0.5".
    std::string text = tenths < 0 ? "-" : "";
    text += std::to_string(magnitude / 10);
    if (magnitude % 10 != 0)
        text += "." + std::to_string(magnitude % 10);
    return text;
}

bool IsSensorFault(int tenths) { return tenths == kTemperatureFaultMarker; }

std::optional<double> ParseDecimal(const std::string& text)
{
    auto shape = NumberShape(text);
    if (!shape)
        return std::nullopt;
    std::string s = *shape;
    if (s[0] == '+')  // from_chars takes a minus sign only
        s.erase(0, 1);
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // An exponent too large for a double, such as "1e400", makes from_chars report an error. The
    // isfinite test is a last guard against infinities.
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> DegreesToTenths(double degrees)
{
    if (!std::isfinite(degrees))
        return std::nullopt;
    // Half-to-even rounding on the product: 0.25 becomes 2.5 and then 2, while 12.75 becomes 127.5
    // and then 128. The result must fit a signed 16-bit register.
    const double v = RoundHalfEven(degrees * 10.0);
    if (v < -32768.0 || v > 32767.0)
        return std::nullopt;
    return static_cast<int>(v);
}

std::optional<int> ParseWholeTenths(const std::string& text)
{
    const std::optional<double> degrees = ParseDecimal(text);
    if (!degrees)
        return std::nullopt;
    // The rounded tenths are compared back with the unrounded product. "-0.25" gives -2.5, which
    // rounds to -2, and the 0.5 difference refuses it.
    const std::optional<int> tenths = DegreesToTenths(*degrees);
    // 1.5 × 10 is 15 within rounding error; 1.25 × 10 is half a tenth away from any whole tenth.
    if (!tenths || std::fabs(*degrees * 10.0 - *tenths) > 1e-6)
        return std::nullopt;
    return tenths;
}

std::string TenthsFixedText(int tenths)
{
    const int magnitude = std::abs(tenths);
    // Example: 250 gives "25.0", and -5 gives "-0.5", with the sign added separately as in
    // TenthsText.
    return (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

bool OffsetInModuleRange(int tenths) { return tenths >= kLowestOffsetTenths && tenths <= kHighestOffsetTenths; }

bool StationInModuleRange(long long station) { return station >= kLowestStation && station <= kHighestStation; }

// Built from the limits themselves: -128 gives "-12.8" and 127 gives "12.7", so the text follows
// any change to them.
std::string OffsetRangeText() { return TenthsText(kLowestOffsetTenths) + " ~ " + TenthsText(kHighestOffsetTenths); }

std::optional<int> SensorTypeCode(const std::string& name)
{
    std::string upper = name;
    // Each character is passed as unsigned char because std::toupper is undefined for negative
    // char values.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (std::size_t code = 0; code < kSensorTypeNames.size(); ++code) {
        if (upper == kSensorTypeNames[code])
            return static_cast<int>(code);
    }
    return std::nullopt;
}

std::optional<std::string> SensorTypeName(int code)
{
    // A bounds check comes first, so an unknown register value such as 2 or 65535 gives none
    // instead of indexing past the list.
    if (code < 0 || code >= static_cast<int>(kSensorTypeNames.size()))
        return std::nullopt;
    return std::string(kSensorTypeNames[static_cast<std::size_t>(code)]);
}

}  // namespace vx
