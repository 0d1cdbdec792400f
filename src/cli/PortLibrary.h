#pragma once
// Where the command line's serial library comes from: one factory function turns what the user
// named with --port into the library to open it through and the number to open. A COM number is
// mapped exactly as the console maps it ([Ports] included, network entries too); a device path is
// opened as it is; tcp://HOST:PORT and modbus-tcp://HOST[:PORT] are network ports. Every library
// routes each number to the serial or the network backend as its entry says, as the console does.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/SettingsStore.h"
#include "port/PComm.h"

namespace vx {

struct PortLibrary {
    PComm* comm = nullptr;             // the library the port is opened through
    std::shared_ptr<void> owner;       // keeps the library, and what it needs, alive
    // The COM numbers there are and their devices, when the port is (or is to be) a COM number.
    std::map<int, std::string> comNumbers;
    int port = 0;        // the number to open; 0 while no port is chosen
    std::string label;   // as the user knows it: "COM3", "/dev/ttyUSB0", "tcp://10.0.0.5:4001"
    std::string device;  // what it opens (a device path or a network address)
    std::string error;   // why there is no library for the name given (then `comm` is null)
    bool unknownKind = false;  // the name is of no kind of port this program knows (a usage error)
    // Why opening `device` failed, in words, from the library's result of sio_open ("busy: ...").
    std::function<std::string(const std::string& device, int libraryResult)> explainOpenFailure;

    // Chooses COM `number` of `comNumbers`; false when there is no such number.
    bool chooseCom(int number);
};

// `portName` is --port as given: "COM3" (any case), a device path, a network address, or empty for
// the COM numbers to choose from (`port` stays 0). `settings` holds the console's [Ports] section.
PortLibrary OpenPortLibrary(const std::string& portName, SettingsStore& settings);

// "COM3" → 3 (any case); none for anything else.
std::optional<int> ComNumberOf(const std::string& portName);

}  // namespace vx
