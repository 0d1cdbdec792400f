/*
 * Builds the routing serial library from a port map, giving the serial backend the map and the
 * network backend a lookup that reads the same map by reference.
 */
#include "port/net/qt/RoutedPorts.h"

#include "port/net/qt/TcpPComm.h"
#include "port/serial/PortMap.h"
#include "port/serial/SerialPComm.h"

namespace vx {

std::unique_ptr<RoutingPComm> MakeRoutedPorts(const PortMap& map)
{
    const PortLookup lookup = [&map](int com) { return map.devicePath(com); };
    return std::make_unique<RoutingPComm>(lookup, std::make_unique<SerialPComm>(map), std::make_unique<TcpPComm>(lookup));
}

}  // namespace vx
