#pragma once
// The documents made from vx36's table of commands at build time: its man page and its shell
// completions (cmake/Vx36Docs.cmake runs vx36-docs to write them).

#include <string>

namespace vx {

// vx36(1) in roff, dated `date` ("2024-05-01").
std::string CliManPage(const std::string& date);
// For /usr/share/bash-completion/completions/vx36.
std::string CliBashCompletion();
// For /usr/share/zsh/vendor-completions/_vx36.
std::string CliZshCompletion();

}  // namespace vx
