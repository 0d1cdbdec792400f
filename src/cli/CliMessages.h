#pragma once
// How the command line speaks: messages on standard error prefixed "vx36: ", exit statuses, and
// colour only where standard error (or output) is a terminal that takes it.

#include <string>

#include "cli/CliEnvironment.h"
#include "core/Failure.h"

namespace vx {

namespace Exit {
constexpr int kOk = 0;
constexpr int kRefused = 1;   // the module refused, a read-back differs, a proposal out of range
constexpr int kUsage = 2;
constexpr int kPort = 3;      // missing, permission, busy, lost
constexpr int kNoReply = 4;
constexpr int kInterrupted = 130;  // Ctrl-C outside watch: 128 + SIGINT, as shells have it
}  // namespace Exit

int ExitStatusOf(const Failure& failure);

// "vx36: error: TEXT" (the word in red on a terminal).
void SayError(CliEnvironment& env, const std::string& text);
// "vx36: TEXT".
void SayNote(CliEnvironment& env, const std::string& text);
// A usage error, with the hint to the command's help; returns Exit::kUsage.
int UsageError(CliEnvironment& env, const std::string& text, const std::string& command);

// `text` in the colour of a warning, when standard output takes colour.
std::string Highlighted(CliEnvironment& env, const std::string& text);

}  // namespace vx
