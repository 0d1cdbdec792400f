#pragma once
#include <string>

namespace vx {

// The help of vx36 (`command` empty) or of one of its commands, with examples.
std::string CliHelpText(const std::string& command);

}  // namespace vx
