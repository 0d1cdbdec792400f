/*
 * Turns a serial library's result for a failed open into one OpenFailure. Where the result alone
 * cannot say something, the port's PortInfo fills it in when one is given. For a refusal on a
 * local device, it also looks up the group that owns the device. AdviseOnPermission then turns
 * that group into either a group to join or a udev rule line.
 */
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

// Any address with a scheme separator counts as a network port, even when the library's result is
// no connection failure.
bool IsNetworkAddress(const std::string& device) { return device.find("://") != std::string::npos; }

}  // namespace

OpenFailure ClassifyOpenFailure(int libraryResult, const std::string& device, const PortInfo* info, int port)
{
    OpenFailure failure;
    failure.libraryResult = libraryResult;
    failure.cause = PortFailureOf(libraryResult);
    failure.device = device;
    failure.network = IsNetworkAddress(device) || IsConnectionFailure(libraryResult);
    if (info) {
        // With no device given, the port's own address from PortInfo names it.
        if (failure.device.empty())
            failure.device = info->portAddress(port);
        failure.network = failure.network || IsNetworkKind(info->portKind(port));
        // Only Other is replaced, and only when PortInfo reports Lost: an unknown result such as
        // -99 becomes Lost, while a specific cause from the result stays.
        if (failure.cause == PortFailure::Other && info->portFault(port) == PortFailure::Lost)
            failure.cause = PortFailure::Lost;
        if (failure.cause != PortFailure::None)
            failure.detail = info->portFaultDetail(port);
    }
    // A network address is no file to stat, so the group is looked up for local devices only.
    if (failure.cause == PortFailure::NoPermission && !failure.network)
        failure.group = DeviceGroup(failure.device);
    return failure;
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
    // With a null buffer realpath allocates the result, which is freed here; when resolution fails
    // the name stays as given.
    if (char* resolved = ::realpath(device.c_str(), nullptr)) {
        kernelName = resolved;
        std::free(resolved);
    }
#endif
    // Keeps the last path component: a link resolving to /dev/ttyUSB1 gives "ttyUSB1".
    if (const std::size_t slash = kernelName.rfind('/'); slash != std::string::npos)
        kernelName.erase(0, slash + 1);
    // Empty for an empty device or one ending in a slash; a fixed name is put in then.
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
    // sysconf gives -1 when there is no set limit, and 16384 bytes is used then.
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    struct group entry {};
    struct group* found = nullptr;
    // A nonzero result is an error, and a null `found` means no group has that id; both give an
    // empty name.
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->gr_name;
#else
    (void)path;
    return {};
#endif
}

}  // namespace vx
