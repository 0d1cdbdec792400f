#pragma once
// Whether a path is a serial line the console may open, decided without opening it: opening a
// device can have effects of its own, and a path that is no terminal must never be opened.
//
// On Linux a path is a terminal when the character device it names (symbolic links followed, as
// /dev/serial/by-id/... are) belongs to the kernel's tty class in sysfs (/sys/dev/char/<major>:<minor>),
// or is a pseudo-terminal (a "pts" major in /proc/devices; pseudo-terminals have no sysfs entry).
// Elsewhere every path is taken as a port name (COMn on Windows).

#include <string>

namespace vx {

enum class TerminalCheck {
    Terminal,      // a terminal device the user may open
    Missing,       // nothing at that path (an adapter unplugged)
    NotATerminal,  // a file, a folder, a pipe, or a device that is no terminal (/dev/null)
    NoPermission,  // a terminal, but the user may not read and write it
};

TerminalCheck CheckTerminalDevice(const std::string& path);

// A [Ports] value with a scheme ("tcp://host:502", "modbus-tcp://...") names a network port, not a
// device: it is never checked as a terminal.
bool IsNetworkPortName(const std::string& value);

}  // namespace vx
