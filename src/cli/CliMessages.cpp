#include "cli/CliMessages.h"

#include <ostream>

namespace vx {

namespace {
constexpr const char* kRed = "\x1b[31m";
constexpr const char* kYellow = "\x1b[33m";
constexpr const char* kReset = "\x1b[0m";
}  // namespace

int ExitStatusOf(const Failure& failure)
{
    switch (failure.kind) {
    case Failure::Kind::Refused:
    case Failure::Kind::Mismatch:
    case Failure::Kind::OutOfRange:
        return Exit::kRefused;
    case Failure::Kind::PortLost:
        return Exit::kPort;
    case Failure::Kind::NoReply:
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

std::string Highlighted(CliEnvironment& env, const std::string& text)
{
    if (!env.outIsTerminal || !env.colourAllowed)
        return text;
    return std::string(kYellow) + text + kReset;
}

}  // namespace vx
