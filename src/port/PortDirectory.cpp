/*
 * Parses COM<n> keys into port numbers, refusing leading zeros, non-digits and more than six
 * digits.
 */
#include "port/PortDirectory.h"

#include <algorithm>

namespace vx {

namespace {

constexpr std::size_t kMaxComDigits = 6;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> PortDirectory::comNumber(const std::string& key)
{
    if (key.size() <= 3 || key.compare(0, 3, "COM") != 0)
        return std::nullopt;
    const std::string digits = key.substr(3);
    // Six digits keeps stoi inside int range; COM03 and COM0 fail the leading-zero check, and
    // COM12 gives 12.
    if (digits.size() > kMaxComDigits || digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), IsDigit))
        return std::nullopt;
    return std::stoi(digits);
}

}  // namespace vx
