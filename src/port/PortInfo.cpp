#include "port/PortInfo.h"

namespace vx {

bool IsNetworkKind(PortKind kind) { return kind == PortKind::RawTcp || kind == PortKind::ModbusTcp; }

PortInfo* PortInfoOf(PComm& library)
{
    // Through the wrappers to the library that knows, if one does: a gateway behind a shared line
    // is still a gateway.
    for (PComm* at = &library; at; at = at->wrapped()) {
        if (PortInfo* info = dynamic_cast<PortInfo*>(at))
            return info;
    }
    return nullptr;
}

}  // namespace vx
