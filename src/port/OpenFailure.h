#pragma once
// Why a port would not open, worked out once from what the serial library answered (and what it
// knows about the port, PortInfo) so that the window and the command line say the same thing, the
// window in its own words and the command line in English.

#include <string>

#include "port/PComm.h"
#include "port/PortInfo.h"

namespace vx {

enum class OpenFailureCause {
    None,          // it opened
    Missing,       // nothing at the port's path (an adapter unplugged), or the number names nothing
    Busy,          // another program, or another name of the same device, holds it
    NoPermission,  // the user may not open the device; the failure names the device's group
    NotATerminal,  // a file, a pipe, /dev/null ...: no serial line, never opened
    LineRefused,   // the device refused the line settings (a rate it cannot run at)
    BadAddress,    // a network port's address is not a valid address
    HostNotFound,  // a network port's host name cannot be resolved
    Refused,       // nothing listens at a network port's address (or it takes no more connections)
    TimedOut,      // no answer to the connection
    Lost,          // the device or the connection went away
    Other,         // anything else; the system's words, when it gave any, are in `detail`
};

struct OpenFailure {
    OpenFailureCause cause = OpenFailureCause::None;
    int libraryResult = Sio::kOk;
    std::string device;  // the device path or network address, as the port map names it
    std::string group;   // NoPermission: the group the device belongs to; empty when unknown
    std::string detail;  // the system's words (a network fault's), or empty
    bool network = false;
};

// The cause a library result alone gives.
OpenFailureCause OpenFailureCauseOf(int libraryResult);
// The whole failure: the cause, and from the port's PortInfo (when there is one) its fault's words;
// for NoPermission the device's group.
OpenFailure ClassifyOpenFailure(int libraryResult, const std::string& device, const PortInfo* info = nullptr,
                                int port = 0);
// In English, for the command line: "busy: another program has /dev/ttyUSB0 open (...)".
std::string DescribeOpenFailure(const OpenFailure& failure);
// The name of the group that owns the device at `path`; empty when it cannot be told.
std::string DeviceGroup(const std::string& path);

// What to tell a user whom a device refuses. Serial devices belong to a group made for them
// (dialout on Debian and Ubuntu, uucp on Arch and others): joining that group is the remedy. A
// device of any other group (root, tty, a user's own) is not opened to the user by joining it, and
// joining root or such a group gives far more than a port: a udev rule that gives the device to the
// serial group is the remedy then, and the advice never names the other group to join.
struct PermissionAdvice {
    std::string joinGroup;  // the device's own group when it is dialout or uucp; empty otherwise
    std::string udevRule;   // when joinGroup is empty: a rule line for the device, to copy
};
// Whether `group` is one made for serial devices (dialout, uucp).
bool IsSerialDeviceGroup(const std::string& group);
// The advice for the device at `device` (a link is followed to name the device itself) of `group`
// (empty when unknown).
PermissionAdvice AdviseOnPermission(const std::string& device, const std::string& group);
// Where the advice's rule goes.
constexpr const char* kUdevRulesFile = "/etc/udev/rules.d/99-vx36.rules";

}  // namespace vx
