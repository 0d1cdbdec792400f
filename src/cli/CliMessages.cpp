/*
 * Formats what vx36 writes to standard error and maps transaction failures to exit statuses.
 * Errors, usage hints and notes all share the "vx36: " prefix. Colour codes are added only when
 * the stream is a terminal and colour is allowed. ShowPortNotes subscribes to a library's port
 * notes and turns each one into a line through PortNoteLine; repeated discards go through a
 * RepeatLimiter.
 */
#include "cli/CliMessages.h"

#include <ostream>

#include "port/FailureText.h"

namespace vx {

namespace {
constexpr const char* kRed = "\x1b[31m";
constexpr const char* kYellow = "\x1b[33m";
constexpr const char* kReset = "\x1b[0m";
}  // namespace

int ExitStatusOf(const Failure& failure)
{
    // Refusals, mismatches and out-of-range values give 1, a lost port gives 3, and every missing
    // or garbled answer gives 4. The return after the switch covers a kind outside the listed
    // values.
    switch (failure.kind) {
    case Failure::Kind::Refused:
    case Failure::Kind::Mismatch:
    case Failure::Kind::OutOfRange:
        return Exit::kRefused;
    case Failure::Kind::PortLost:
        return Exit::kPort;
    case Failure::Kind::NoReply:
    case Failure::Kind::Late:
    case Failure::Kind::BadCrc:
    case Failure::Kind::Misfit:
        return Exit::kNoReply;
    }
    return Exit::kNoReply;
}

void SayError(CliEnvironment& env, const std::string& text)
{
    const bool colour = env.errIsTerminal && env.colourAllowed;
    env.err << "vx36: " << (colour ? kRed : "") << "error:" << (colour ? kReset : "") << " " << text << std::endl;
}

void SayNote(CliEnvironment& env, const std::string& text) { env.err << "vx36: " << text << std::endl; }

int UsageError(CliEnvironment& env, const std::string& text, const std::string& command)
{
    SayError(env, text);
    env.err << "Try 'vx36 " << (command.empty() ? "" : command + " ") << "--help'." << std::endl;
    return Exit::kUsage;
}

std::string PortNoteLine(const PortNote& note, const std::string& label)
{
    // The port as the user named it (a device or an address), else by its number; no console is
    // involved here, and vx36 is what sets no rate.
    const bool numbered = label.empty() || label.rfind("COM", 0) == 0;
    return DescribePortNote(note, numbered ? std::string() : label, "vx36");
}

Subscription ShowPortNotes(CliEnvironment& env, PComm& library, std::function<std::string(int port)> labelOf,
                           RepeatLimiter* chatty)
{
    PortInfo* info = PortInfoOf(library);
    if (!info)
        return {};
    // The lambda holds `env` by reference, so the environment must outlive the subscription that
    // is returned.
    return info->Noted.subscribe([&env, labelOf = std::move(labelOf), chatty](const PortNote& note) {
        if (note.what == PortNote::What::OpenFailed)
            return;
        const std::string line = PortNoteLine(note, labelOf ? labelOf(note.port) : std::string());
        if (chatty && note.what == PortNote::What::Discarded)
            chatty->report(line);
        else
            SayNote(env, line);
    });
}

std::string Highlighted(CliEnvironment& env, const std::string& text)
{
    if (!env.outIsTerminal || !env.colourAllowed)
        return text;
    return std::string(kYellow) + text + kReset;
}

}  // namespace vx
