/*
 * Asks the user before a write and turns the answer into either going ahead or an exit status.
 * ConfirmWrite lets --yes through at once, refuses through RefuseUnaskable when standard input is
 * no terminal, and otherwise asks with AskYesNo on one line of standard input.
 */
#include "cli/CliQuestion.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>

#include "cli/CliMessages.h"

namespace vx {

CliAnswer AskYesNo(CliEnvironment& env, const std::string& question)
{
    env.err << question << " [y/N] ";
    env.err.flush();
    std::string answer;
    // When no line can be read, a newline ends the prompt's line so later messages start on their
    // own, and None keeps this apart from a typed no.
    if (!std::getline(env.in, answer)) {
        env.err << "\n";
        return CliAnswer::None;
    }
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Trims spaces, tabs and carriage returns at both ends, so " Yes\r" counts as yes; an
    // all-blank line becomes empty and means No.
    answer.erase(0, answer.find_first_not_of(" \t\r"));
    answer.erase(answer.find_last_not_of(" \t\r") + 1);
    return answer == "y" || answer == "yes" ? CliAnswer::Yes : CliAnswer::No;
}

std::optional<int> RefuseUnaskable(CliEnvironment& env, const CliOptions& options, const std::string& what)
{
    if (options.yes || env.inIsTerminal)
        return std::nullopt;
    return UsageError(env, what + " needs --yes when standard input is not a terminal to ask on; nothing was sent",
                      options.command);
}

std::optional<int> ConfirmWrite(CliEnvironment& env, const CliOptions& options, const std::string& question,
                                const std::string& what)
{
    if (options.yes)
        return std::nullopt;
    if (const std::optional<int> refused = RefuseUnaskable(env, options, what))
        return refused;
    switch (AskYesNo(env, question)) {
    case CliAnswer::Yes:
        return std::nullopt;
    case CliAnswer::No:
        SayNote(env, "nothing written");
        return Exit::kOk;
    case CliAnswer::None:
        break;
    }
    // None with the interrupt set means Ctrl-C; otherwise input just ended.
    if (env.interrupted && env.interrupted())
        return Exit::kInterrupted;
    return UsageError(env, "no answer to the question: give --yes to write without asking; nothing was sent",
                      options.command);
}

}  // namespace vx
