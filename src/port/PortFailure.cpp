/*
 * Maps the serial library's result codes onto the PortFailure vocabulary. It also tells which
 * results mean that a network port's connection could not be made.
 */
#include "port/PortFailure.h"

#include "port/PComm.h"
#include "port/PortInfo.h"

namespace vx {

PortFailure PortFailureOf(int libraryResult)
{
    switch (libraryResult) {
    case Sio::kOk:
        return PortFailure::None;
    case Sio::kBadPort:
        return PortFailure::Missing;
    case Sio::kBusy:
        return PortFailure::Busy;
    case Sio::kNoPermission:
        return PortFailure::NoPermission;
    case Sio::kNotATerminal:
        return PortFailure::NotATerminal;
    case Sio::kBadParam:
        return PortFailure::LineRefused;
    case Sio::kIoError:
        return PortFailure::Lost;
    case Sio::kBadAddress:
        return PortFailure::BadAddress;
    case Sio::kHostNotFound:
        return PortFailure::HostNotFound;
    case Sio::kConnectionRefused:
        return PortFailure::Refused;
    case Sio::kConnectTimedOut:
        return PortFailure::TimedOut;
    case Sio::kNetworkError:
        return PortFailure::NetworkError;
    // A result without a case here becomes Other, which ClassifyOpenFailure may still turn into
    // Lost from PortInfo.
    default:
        return PortFailure::Other;
    }
}

bool IsConnectionFailure(int libraryResult)
{
    // These five results match BadAddress through NetworkError, and ClassifyOpenFailure counts any
    // of them as marking a network port.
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

}  // namespace vx
