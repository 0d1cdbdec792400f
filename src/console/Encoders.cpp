#include "console/Encoders.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "codec/RoundHalfEven.h"

namespace vx {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the shape of a decimal number and returns the part between the blanks.
std::optional<std::string> NumberShape(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(' ');
    const std::string s = text.substr(first, last - first + 1);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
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
    if (i != s.size())
        return std::nullopt;
    return s;
}

}  // namespace

std::string ByteText(long long value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned>(static_cast<unsigned long long>(value) & 0xFFU);
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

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
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<RegisterText> EncodeOffset(const std::string& text)
{
    const auto x = ParseDecimal(text);
    if (!x)
        return std::nullopt;
    const double v = RoundHalfEven(*x * 10.0);
    if (v < -32768.0 || v > 32767.0)
        return std::nullopt;
    const auto value = static_cast<long long>(v);
    return RegisterText{ByteText(value >> 8), ByteText(value)};
}

std::optional<RegisterText> EncodeAddress(const std::string& text)
{
    const auto x = ParseDecimal(text);
    if (!x)
        return std::nullopt;
    const double rounded = RoundHalfEven(*x);
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    const auto n = static_cast<std::int32_t>(rounded);
    return RegisterText{ByteText(n / 256), ByteText(n % 256)};
}

RegisterText EncodeListIndex(int index) { return RegisterText{"00", ByteText(index)}; }

}  // namespace vx
