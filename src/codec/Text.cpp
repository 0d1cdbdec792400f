/*
 * Small ASCII helpers for trimming, changing case and reading unsigned decimal numbers from
 * command-line and file text.
 */
#include "codec/Text.h"

#include <algorithm>
#include <cctype>

namespace vx {

std::string Trim(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    return std::string(text.substr(first, last - first + 1));
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // Each char goes through unsigned char, so bytes above 127 reach tolower as non-negative
    // values and pass through unchanged.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string Upper(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

std::optional<long> WholeNumber(std::string_view text)
{
    // Nine digits at most keeps the value below 1,000,000,000, which fits even a 32-bit long, so
    // stol cannot go out of range.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stol(std::string(text));
}

}  // namespace vx
