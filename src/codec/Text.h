#pragma once
// Plain text as the command line, the profiles and the configuration files read it (ASCII rules;
// other bytes pass as they are).

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Without the blanks (space, tab, CR, LF) at either end.
std::string Trim(std::string_view text);
std::string Lower(std::string_view text);
std::string Upper(std::string_view text);
// Digits only, at most nine of them (no sign, no blank): "0" to "999999999".
std::optional<long> WholeNumber(std::string_view text);

}  // namespace vx
