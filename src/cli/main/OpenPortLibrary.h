#pragma once
// The command line's real serial library: the serial and network backends behind one router, as
// the console has them.

#include <string>

#include "cli/PortLibrary.h"
#include "platform/SettingsStore.h"

namespace vx {

// `portName` is --port as given: "COM3" (any case), a device path, a network address, or empty for
// the COM numbers to choose from (`port` stays 0). `settings` holds the console's [Ports] section.
PortLibrary OpenPortLibrary(const std::string& portName, SettingsStore& settings);

}  // namespace vx
