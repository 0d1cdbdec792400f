#pragma once
// How the command line speaks: messages on standard error prefixed "vx36: ", exit statuses, and
// colour only where standard error (or output) is a terminal that takes it.

#include <string>

#include "cli/CliEnvironment.h"
#include "cli/RepeatLimiter.h"
#include "core/Failure.h"
#include "platform/Event.h"
#include "port/PComm.h"
#include "port/PortInfo.h"

namespace vx {

namespace Exit {
constexpr int kOk = 0;
constexpr int kRefused = 1;   // the module refused, a read-back differs, a proposal out of range
constexpr int kUsage = 2;
constexpr int kPort = 3;      // missing, permission, busy, lost
constexpr int kNoReply = 4;
constexpr int kFile = 5;      // a file could not be written: full disk, write error, not a regular file
constexpr int kInterrupted = 130;  // Ctrl-C outside watch: 128 + SIGINT, as shells have it
}  // namespace Exit

int ExitStatusOf(const Failure& failure);

// "vx36: error: TEXT" (the word in red on a terminal).
void SayError(CliEnvironment& env, const std::string& text);
// "vx36: TEXT".
void SayNote(CliEnvironment& env, const std::string& text);
// A usage error, with the hint to the command's help; returns Exit::kUsage.
int UsageError(CliEnvironment& env, const std::string& text, const std::string& command);

// What a serial library says about its network ports as it happens (connected, and the gateway's
// rate not set; the connection lost; bytes dropped), as notes on standard error. Failures to connect
// are left to the command, which says why it could not open the port. `labelOf` names a port as the
// user gave it ("COM5", "tcp://10.0.0.5:4001"). Nothing for a library without such notes.
// Bytes discarded again and again go through `chatty`, when given, so that a chatty line is
// summarised.
Subscription ShowPortNotes(CliEnvironment& env, PComm& library, std::function<std::string(int port)> labelOf,
                           RepeatLimiter* chatty = nullptr);
// The note's line: "COM5 (tcp://10.0.0.5:4001): connected; ...", or "tcp://10.0.0.5:4001: ..." for a
// port the user named by its address.
std::string PortNoteLine(const PortNote& note, const std::string& label);

// `text` in the colour of a warning, when standard output takes colour.
std::string Highlighted(CliEnvironment& env, const std::string& text);

}  // namespace vx
