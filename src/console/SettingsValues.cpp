/*
 * Parses a saved choice: it trims spaces, allows one leading plus, and accepts only digits, giving
 * 0 for empty, non-numeric or over-`highest` text.
 */
#include "console/SettingsValues.h"

#include <cctype>

namespace vx {

int SavedChoice(const std::string& text, int highest)
{
    std::size_t begin = text.find_first_not_of(' ');
    std::size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos)
        return 0;
    if (text[begin] == '+')
        ++begin;
    if (begin > end)
        return 0;
    long long value = 0;
    for (std::size_t i = begin; i <= end; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return 0;
        value = value * 10 + (text[i] - '0');
        // Checked after each digit so a long string never overflows: with highest 11, "12" gives 0
        // at its second digit.
        if (value > highest)
            return 0;
    }
    return static_cast<int>(value);
}

}  // namespace vx
