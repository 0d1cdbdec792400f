#pragma once
// Questions vx36 asks before a write that may cut a module off or change it for good: on standard
// error, answered by a line of standard input, "no" unless the answer is y or yes.

#include <optional>
#include <string>

#include "cli/CliEnvironment.h"
#include "cli/CliOptions.h"

namespace vx {

enum class CliAnswer {
    Yes,
    No,
    None,  // standard input ended (or Ctrl-C) before an answer
};

// "QUESTION [y/N] " on standard error, then a line of standard input.
CliAnswer AskYesNo(CliEnvironment& env, const std::string& question);

// Before a write that needs the user's word: with --yes it goes ahead; on a terminal `question` is
// asked; in a script (standard input is no terminal) it is refused, saying that --yes writes it.
// None to go ahead; otherwise the exit status to end with, after saying why: 0 when the user said
// no ("nothing written"), 2 in a script without --yes or without an answer, 130 on Ctrl-C.
// `what` names the write in the refusal: "writing 300 bit/s, which the module's maker does not
// support".
std::optional<int> ConfirmWrite(CliEnvironment& env, const CliOptions& options, const std::string& question,
                                const std::string& what);
// The first half of it, for a command that asks only after reading: in a script without --yes, the
// usage status after saying why; none when the question can be asked (or need not be).
std::optional<int> RefuseUnaskable(CliEnvironment& env, const CliOptions& options, const std::string& what);

}  // namespace vx
