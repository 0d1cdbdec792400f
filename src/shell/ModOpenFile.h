#pragma once
#include <string>

#include "platform/Shell.h"

namespace vx {

constexpr int kShowNoActivate = 4;  // show the opened window without activating it

// Asks the system shell to open a file or web address with its default action. The outcome is not
// examined: when nothing can open it, nothing visible happens.
void ShellOpen(Shell& shell, const std::string& file, const std::string& directory, int showCommand);

}  // namespace vx
