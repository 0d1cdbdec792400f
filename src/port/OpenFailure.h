#pragma once
// Why a port would not open, worked out once from what the serial library answered (and what it
// knows about the port, PortInfo) so that the window and the command line say the same thing: the
// command line in English (port/FailureText.h), the window in its own words
// (console/WindowFailureText.h).

#include <string>

#include "port/PComm.h"
#include "port/PortFailure.h"
#include "port/PortInfo.h"

namespace vx {

struct OpenFailure {
    PortFailure cause = PortFailure::None;
    int libraryResult = Sio::kOk;
    std::string device;  // the device path or network address, as the port map names it
    std::string group;   // NoPermission: the group the device belongs to; empty when unknown
    std::string detail;  // the system's words (a network fault's), or empty
    bool network = false;
};

// The whole failure: the cause, and from the port's PortInfo (when there is one) its fault's words;
// for NoPermission the device's group.
OpenFailure ClassifyOpenFailure(int libraryResult, const std::string& device, const PortInfo* info = nullptr,
                                int port = 0);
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
