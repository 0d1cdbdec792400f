#pragma once
// Why a port failed, one vocabulary for every kind of port and every step: it would not open (a
// serial device, or a network port's connection), it refused its line settings, or it was lost.
// The serial library's results (PortFailureOf), the network backend's faults (PortInfo::portFault),
// why a port would not open (port/OpenFailure.h) and the notes about ports all speak it. It is said
// in English once (port/FailureText.h) and in the window's words once (console/WindowFailureText.h).

namespace vx {

enum class PortFailure {
    None,          // it opened, or nothing failed
    Missing,       // nothing at the port's path (an adapter unplugged), or the number names nothing
    Busy,          // another program, or another name of the same device, holds it
    NoPermission,  // the user may not open the device
    NotATerminal,  // a file, a pipe, /dev/null ...: no serial line, never opened
    LineRefused,   // the device refused the line settings (a rate it cannot run at)
    BadAddress,    // a network port's address is not a valid address
    HostNotFound,  // a network port's host name cannot be resolved
    Refused,       // nothing listens at a network port's address (or it takes no more connections)
    TimedOut,      // no answer to the connection
    NetworkError,  // any other failure to connect (network unreachable ...); the system's words say which
    Lost,          // the device or the connection went away
    Other,         // anything else; the system's words, when it gave any, say what
};

// Every kind, in the order above: for tables that go through them all.
constexpr PortFailure kEveryPortFailure[] = {
    PortFailure::None,         PortFailure::Missing,  PortFailure::Busy,         PortFailure::NoPermission,
    PortFailure::NotATerminal, PortFailure::LineRefused, PortFailure::BadAddress, PortFailure::HostNotFound,
    PortFailure::Refused,      PortFailure::TimedOut, PortFailure::NetworkError, PortFailure::Lost,
    PortFailure::Other,
};

// The failure a serial library's result alone gives (None for Sio::kOk).
PortFailure PortFailureOf(int libraryResult);
// Whether a routine's result says that a network port's connection could not be made
// (Sio::kBadAddress to Sio::kNetworkError); the fault is noted as it happens.
bool IsConnectionFailure(int libraryResult);

}  // namespace vx
