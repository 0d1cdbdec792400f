#pragma once
// "Did you mean ...": the names a mistyped command or option was most likely meant to be.

#include <string>
#include <vector>

namespace vx {

// The names among `candidates` nearest to `given`, when near enough to be a slip of the fingers:
// at most one edit for a name of up to four letters, two for a longer one (an edit is a letter
// added, dropped or changed, or two neighbours swapped), or `given` is the start of a name (of three
// letters or more). The leading "--" of an option counts for nothing. Nearest first, in the order of
// `candidates` among equals; empty when none is near.
std::vector<std::string> NearestNames(const std::string& given, const std::vector<std::string>& candidates);

// "did you mean 'read'?", "did you mean --station or --stations?"; empty when nothing is near.
// Commands are quoted, options (names starting with "--") are not.
std::string DidYouMean(const std::string& given, const std::vector<std::string>& candidates);

}  // namespace vx
