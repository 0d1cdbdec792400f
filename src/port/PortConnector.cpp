/*
 * A cross cast: null unless the library object also derives from PortConnector.
 */
#include "port/PortConnector.h"

namespace vx {

PortConnector* PortConnectorOf(PComm& library) { return dynamic_cast<PortConnector*>(&library); }

}  // namespace vx
