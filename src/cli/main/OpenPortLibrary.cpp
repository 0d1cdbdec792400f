/*
 * Turns the --port text into a serial library for the command line: a network address is checked
 * first, then COM numbers come from the settings' port map, and any other name becomes a one-entry
 * map. The map and the routed ports built on it are held together by a shared owner in the result,
 * so the raw `comm` pointer handed out stays valid only while `owner` is kept. An unknown address
 * or a COM number that is not on the machine returns early with only `error` set.
 */
#include "cli/main/OpenPortLibrary.h"

#include <memory>

#include "core/ConsoleChoice.h"
#include "port/FailureText.h"
#include "port/OpenFailure.h"
#include "port/net/NetAddress.h"
#include "port/net/qt/RoutedPorts.h"
#include "port/serial/PortMap.h"

namespace vx {

namespace {

// Keeps the port map and the router made from it alive together; the router is built from `*map`,
// so the map must outlive it.
struct RoutedLibrary {
    std::unique_ptr<PortMap> map;
    std::unique_ptr<RoutingPComm> comm;
};

}  // namespace

PortLibrary OpenPortLibrary(const std::string& portName, SettingsStore& settings)
{
    PortLibrary result;
    // Any scheme counts as a network port here, so a bad address is refused at once with
    // `unknownKind` set, before any map is built.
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
    // A COM number is looked for only in a plain name; an empty name or a network address leaves
    // `number` at 0.
    const std::optional<int> com = portName.empty() || network ? std::nullopt : ComNumberOf(portName);
    const int number = com.value_or(0);
    // The settings' map is used for an empty name (to list the ports) or a COM name. A device
    // path, or a name whose COM number is 0 or missing, falls to the one-entry map below.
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
            for (const RefusedPort& refused : library->map->refused()) {
                // When the [Ports] entry for this number was refused for being too long, that
                // reason replaces the general "not a port" message.
                if (refused.why == RefusedPort::Why::TooLong && PortMap::comNumber(refused.key) == number)
                    result.error = "COM" + std::to_string(number) + " is not used: its [Ports] value is longer than a path can be (" +
                                   refused.device + ")";
            }
            return result;
        }
    } else {
        // A device or a network port given by its name is the library's port 1.
        library->map = std::make_unique<PortMap>(std::map<int, std::string>{{1, portName}});
        result.port = 1;
        result.label = portName;
        result.device = portName;
    }
    // The router gets its devices from the map, so `comm` is made only after `map` is set on both
    // paths.
    library->comm = MakeRoutedPorts(*library->map);
    result.comm = library->comm.get();
    result.owner = library;
    result.explainOpenFailure = [](const std::string& device, int libraryResult) {
        return DescribeOpenFailure(ClassifyOpenFailure(libraryResult, device));
    };
    return result;
}

}  // namespace vx
