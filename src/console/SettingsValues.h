#pragma once
#include <string>

namespace vx {

// A saved choice read back: a whole number from 0 to `highest`; anything else (not a whole
// number, negative, or beyond the lists) reads as 0, as a missing value does.
int SavedChoice(const std::string& text, int highest);

}  // namespace vx
