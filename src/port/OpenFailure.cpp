#include "port/OpenFailure.h"

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>
#endif

namespace vx {

namespace {

bool IsNetworkAddress(const std::string& device) { return device.find("://") != std::string::npos; }

}  // namespace

OpenFailureCause OpenFailureCauseOf(int libraryResult)
{
    switch (libraryResult) {
    case Sio::kOk:
        return OpenFailureCause::None;
    case Sio::kBadPort:
        return OpenFailureCause::Missing;
    case Sio::kBusy:
        return OpenFailureCause::Busy;
    case Sio::kNoPermission:
        return OpenFailureCause::NoPermission;
    case Sio::kNotATerminal:
        return OpenFailureCause::NotATerminal;
    case Sio::kBadParam:
        return OpenFailureCause::LineRefused;
    case Sio::kIoError:
        return OpenFailureCause::Lost;
    case Sio::kBadAddress:
        return OpenFailureCause::BadAddress;
    case Sio::kHostNotFound:
        return OpenFailureCause::HostNotFound;
    case Sio::kConnectionRefused:
        return OpenFailureCause::Refused;
    case Sio::kConnectTimedOut:
        return OpenFailureCause::TimedOut;
    default:
        return OpenFailureCause::Other;
    }
}

OpenFailure ClassifyOpenFailure(int libraryResult, const std::string& device, const PortInfo* info, int port)
{
    OpenFailure failure;
    failure.libraryResult = libraryResult;
    failure.cause = OpenFailureCauseOf(libraryResult);
    failure.device = device;
    failure.network = IsNetworkAddress(device) || IsConnectionFailure(libraryResult);
    if (info) {
        if (failure.device.empty())
            failure.device = info->portAddress(port);
        failure.network = failure.network || IsNetworkKind(info->portKind(port));
        if (failure.cause == OpenFailureCause::Other && info->portFault(port) == PortFault::Dropped)
            failure.cause = OpenFailureCause::Lost;
        if (failure.cause != OpenFailureCause::None)
            failure.detail = info->portFaultDetail(port);
    }
    if (failure.cause == OpenFailureCause::NoPermission && !failure.network)
        failure.group = DeviceGroup(failure.device);
    return failure;
}

std::string DescribeOpenFailure(const OpenFailure& f)
{
    const std::string& device = f.device;
    const std::string detail = f.detail.empty() ? "" : " (" + f.detail + ")";
    switch (f.cause) {
    case OpenFailureCause::None:
        return device + " is open";
    case OpenFailureCause::Missing:
        return "no such device (" + device + "): is the adapter plugged in? 'vx36 ports' lists the ports";
    case OpenFailureCause::Busy:
        if (f.network)
            return "busy: " + device + " is open already";
        return "busy: another program has " + device + " open (the console's window, perhaps)";
    case OpenFailureCause::NoPermission: {
        const PermissionAdvice advice = AdviseOnPermission(device, f.group);
        const std::string head = "permission denied on " + device + ": the device is not open to you";
        if (!advice.joinGroup.empty())
            return head + "; it belongs to the group '" + advice.joinGroup +
                   "', which serial devices have: add yourself to it (sudo adduser $USER " + advice.joinGroup +
                   ") and log in again";
        return head + (f.group.empty() ? std::string() : " (its group is '" + f.group + "', which is no serial-device group)") +
               ". A udev rule can give it to the serial-device group: the line '" + advice.udevRule + "' in " +
               kUdevRulesFile + ", then 'sudo udevadm trigger'";
    }
    case OpenFailureCause::NotATerminal:
        return device + " is not a serial device";
    case OpenFailureCause::LineRefused:
        return device + " does not take the line settings asked for (the rate, perhaps)";
    case OpenFailureCause::BadAddress:
        return "\"" + device + "\" is not a valid network address (tcp://HOST:PORT or modbus-tcp://HOST[:PORT])" +
               detail;
    case OpenFailureCause::HostNotFound:
        return "host not found: the name in " + device + " cannot be resolved";
    case OpenFailureCause::Refused:
        return "connection refused by " + device +
               ": nothing listens there, or the gateway takes one connection and has one already";
    case OpenFailureCause::TimedOut:
        return "timed out connecting to " + device + detail +
               ": the gateway is off or unreachable, or a firewall drops the connection";
    case OpenFailureCause::Lost:
        if (f.network)
            return "the connection to " + device + " was lost" + detail;
        return device + " went away (an adapter unplugged?)";
    case OpenFailureCause::Other:
        break;
    }
    if (f.network)
        return "cannot connect to " + device + (f.detail.empty() ? " (network error)" : detail);
    return device + " cannot be opened (the library answered " + std::to_string(f.libraryResult) + ")" + detail;
}

bool IsSerialDeviceGroup(const std::string& group) { return group == "dialout" || group == "uucp"; }

PermissionAdvice AdviseOnPermission(const std::string& device, const std::string& group)
{
    PermissionAdvice advice;
    if (IsSerialDeviceGroup(group)) {
        advice.joinGroup = group;
        return advice;
    }
    // The rule names the device by its kernel name: that of the device a link leads to.
    std::string kernelName = device;
#ifndef _WIN32
    if (char* resolved = ::realpath(device.c_str(), nullptr)) {
        kernelName = resolved;
        std::free(resolved);
    }
#endif
    if (const std::size_t slash = kernelName.rfind('/'); slash != std::string::npos)
        kernelName.erase(0, slash + 1);
    if (kernelName.empty())
        kernelName = "ttyUSB0";
    advice.udevRule = "SUBSYSTEM==\"tty\", KERNEL==\"" + kernelName + "\", GROUP=\"dialout\", MODE=\"0660\"";
    return advice;
}

std::string DeviceGroup(const std::string& path)
{
#ifndef _WIN32
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return {};
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->gr_name;
#else
    (void)path;
    return {};
#endif
}

}  // namespace vx
