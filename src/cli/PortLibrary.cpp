#include "cli/PortLibrary.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "core/ConsoleChoice.h"
#include "port/PortInfo.h"
#include "port/net/NetAddress.h"
#include "port/net/qt/RoutedPorts.h"
#include "port/net/qt/TcpPComm.h"
#include "port/serial/PortMap.h"

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vx {

namespace {

struct RoutedLibrary {
    std::unique_ptr<PortMap> map;
    std::unique_ptr<RoutingPComm> comm;
};

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Why a device could not be opened, from what the system says about it.
std::string ExplainSerialFailure(const std::string& device, int libraryResult)
{
#ifndef _WIN32
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0)
        return "no such device (" + device + "): is the adapter plugged in? 'vx36 ports' lists the ports";
    if (!S_ISCHR(info.st_mode))
        return device + " is not a serial device";
    if (::access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
        std::string group;
        if (const struct group* owner = ::getgrgid(info.st_gid))
            group = owner->gr_name;
        if (group.empty())
            return "permission denied on " + device;
        return "permission denied on " + device + ": it belongs to the group '" + group +
               "'; add yourself to it (sudo adduser $USER " + group + ") and log in again";
    }
#endif
    if (libraryResult == Sio::kBusy)
        return "busy: another program has " + device + " open (the console's window, perhaps)";
    return device + " cannot be opened";
}

// Why a network port could not be used, from the library's result.
std::string ExplainNetworkFailure(const std::string& address, int libraryResult)
{
    switch (libraryResult) {
    case Sio::kBadAddress:
        return "\"" + address + "\" is not a valid network address (tcp://HOST:PORT or modbus-tcp://HOST[:PORT])";
    case Sio::kHostNotFound:
        return "host not found: the name in " + address + " cannot be resolved";
    case Sio::kConnectionRefused:
        return "connection refused by " + address +
               ": nothing listens there, or the gateway takes one connection and has one already";
    case Sio::kConnectTimedOut:
        return "no answer from " + address + " within " + std::to_string(TcpPComm::kDefaultConnectWaitMs / 1000) +
               " s: the gateway is off or unreachable, or a firewall drops the connection";
    case Sio::kIoError:
        return "the connection to " + address + " was lost";
    case Sio::kBusy:
        return "busy: " + address + " is open already";
    default:
        return "cannot connect to " + address + " (" + DescribeSioResult(libraryResult) + ")";
    }
}

}  // namespace

bool PortLibrary::chooseCom(int number)
{
    const auto it = comNumbers.find(number);
    if (it == comNumbers.end())
        return false;
    port = number;
    label = "COM" + std::to_string(number);
    device = it->second;
    return true;
}

std::optional<int> ComNumberOf(const std::string& portName) { return PortMap::comNumber(Upper(portName)); }

PortLibrary OpenPortLibrary(const std::string& portName, SettingsStore& settings)
{
    PortLibrary result;
    const bool network = HasScheme(portName);
    if (network) {
        const NetAddressParse parsed = ParseNetAddress(portName);
        if (!parsed.address) {
            result.error = "\"" + portName + "\" is not a port this program knows: " + parsed.error +
                           " (give COM<n>, a device path, tcp://HOST:PORT or modbus-tcp://HOST[:PORT])";
            result.unknownKind = true;
            return result;
        }
    }
    auto library = std::make_shared<RoutedLibrary>();
    const std::optional<int> com = portName.empty() || network ? std::nullopt : ComNumberOf(portName);
    const int number = com.value_or(0);
    if (portName.empty() || number > 0) {
        library->map = std::make_unique<PortMap>(settings, kConsoleAppName);
        result.comNumbers = library->map->entries();
#ifdef _WIN32
        // Windows opens any COMn by that name, listed by the system or not.
        if (number > 0 && !result.comNumbers.count(number))
            result.comNumbers[number] = "COM" + std::to_string(number);
#endif
        if (number > 0 && !result.chooseCom(number)) {
            result.error = "COM" + std::to_string(number) + " is not a port on this machine: 'vx36 ports' lists them";
            return result;
        }
    } else {
        // A device or a network port given by its name is the library's port 1.
        library->map = std::make_unique<PortMap>(std::map<int, std::string>{{1, portName}});
        result.port = 1;
        result.label = portName;
        result.device = portName;
    }
    library->comm = MakeRoutedPorts(*library->map);
    result.comm = library->comm.get();
    result.owner = library;
    result.explainOpenFailure = [](const std::string& device, int libraryResult) {
        if (HasScheme(device) || !DescribeSioResult(libraryResult).empty())
            return ExplainNetworkFailure(device, libraryResult);
        return ExplainSerialFailure(device, libraryResult);
    };
    return result;
}

}  // namespace vx
