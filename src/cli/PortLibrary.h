#pragma once
// The command line's serial library as its commands see it: what the user named with --port,
// turned by the environment's factory into the library to open it through and the number to open.
// The program's factory (cli/main/OpenPortLibrary.h) maps a COM number exactly as the console maps
// it ([Ports] included, network entries too); a device path is opened as it is; tcp://HOST:PORT and
// modbus-tcp://HOST[:PORT] are network ports. Every library routes each number to the serial or the
// network backend as its entry says, as the console does. Tests give the simulated line.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "port/LineOpener.h"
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

    // Why `device` did not open, in words: explainOpenFailure's when sio_open failed or a network
    // port could not connect (in the first line routine after sio_open), else the line routine that
    // refused and what it answered.
    std::string openFailureWhy(const std::string& device, const LineOpenResult& line) const;

    // Chooses COM `number` of `comNumbers`; false when there is no such number.
    bool chooseCom(int number);
};

// "COM3" → 3 (any case); none for anything else.
std::optional<int> ComNumberOf(const std::string& portName);

}  // namespace vx
