#pragma once
// The serial library of the desktop console (and of any program that opens ports by COM number):
// each number served by the serial backend or the network backend, as the port map's entry says
// (a device path, or tcp://HOST:PORT / modbus-tcp://HOST[:PORT]).

#include <memory>

#include "port/net/RoutingPComm.h"

namespace vx {

class PortMap;

// The map must outlive the result; each opening looks its number up in it.
std::unique_ptr<RoutingPComm> MakeRoutedPorts(const PortMap& map);

}  // namespace vx
