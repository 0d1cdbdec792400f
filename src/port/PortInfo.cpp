#include "port/PortInfo.h"

namespace vx {

bool IsNetworkKind(PortKind kind) { return kind == PortKind::RawTcp || kind == PortKind::ModbusTcp; }

namespace {

std::string FaultText(PortFault fault)
{
    switch (fault) {
    case PortFault::None:
        return "no fault";
    case PortFault::BadAddress:
        return "not a valid address";
    case PortFault::HostNotFound:
        return "host not found";
    case PortFault::Refused:
        return "connection refused";
    case PortFault::TimedOut:
        return "connection timed out";
    case PortFault::NetworkError:
        return "network error";
    case PortFault::Dropped:
        return "connection lost";
    }
    return "unknown fault";
}

}  // namespace

std::string DescribePortNote(const PortNote& note)
{
    std::string text = "COM" + std::to_string(note.port);
    if (!note.address.empty())
        text += " (" + note.address + ")";
    text += ": ";
    const std::string detail = note.detail.empty() ? "" : " (" + note.detail + ")";
    switch (note.what) {
    case PortNote::What::Connected:
        return text + "connected; the line rate is the gateway's own setting and is not set by the console" +
               (note.rate > 0 ? " (" + std::to_string(note.rate) + " bit/s asked for)" : "");
    case PortNote::What::OpenFailed:
        return text + FaultText(note.fault) + detail;
    case PortNote::What::Dropped:
        return text + "connection lost" + detail;
    case PortNote::What::Discarded:
        return text + std::to_string(note.count) + " bytes discarded" + detail;
    }
    return text;
}

std::string DescribeSioResult(int result)
{
    switch (result) {
    case Sio::kBadAddress:
        return FaultText(PortFault::BadAddress);
    case Sio::kHostNotFound:
        return FaultText(PortFault::HostNotFound);
    case Sio::kConnectionRefused:
        return FaultText(PortFault::Refused);
    case Sio::kConnectTimedOut:
        return FaultText(PortFault::TimedOut);
    case Sio::kNetworkError:
        return FaultText(PortFault::NetworkError);
    default:
        return {};
    }
}

bool IsConnectionFailure(int libraryResult)
{
    switch (libraryResult) {
    case Sio::kBadAddress:
    case Sio::kHostNotFound:
    case Sio::kConnectionRefused:
    case Sio::kConnectTimedOut:
    case Sio::kNetworkError:
        return true;
    default:
        return false;
    }
}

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
