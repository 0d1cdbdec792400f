#pragma once
// What a serial library can tell about its ports beyond the eleven routines: what a port is (a
// serial device, or a network port whose line rate belongs to the gateway), why it last failed,
// and notes for whoever shows messages (the window's log, the command line's standard error).
//
// A library that knows more implements PortInfo beside PComm; PortInfoOf finds it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Event.h"
#include "port/PComm.h"
#include "port/PortFailure.h"

namespace vx {

// Results of a network port's routines when its connection cannot be made. A connection that is
// lost once made answers Sio::kIoError, as a serial device that went away does.
namespace Sio {
constexpr int kBadAddress = -10;         // the port's address is not a valid network address
constexpr int kHostNotFound = -11;       // the host name cannot be resolved
constexpr int kConnectionRefused = -12;  // nothing listens there (or the gateway takes no more)
constexpr int kConnectTimedOut = -13;    // no answer to the connection within the connect wait
constexpr int kNetworkError = -14;       // any other failure to connect (network unreachable ...)
}  // namespace Sio

// Where a COM number leads, as the port map names it (a device path or a network address); none
// when the number names nothing.
using PortLookup = std::function<std::optional<std::string>(int com)>;

enum class PortKind {
    Unknown,    // the number names nothing
    Serial,     // a serial device (or pseudo-terminal): the console sets its line
    RawTcp,     // tcp://: a serial device server's raw port; the gateway sets the line
    ModbusTcp,  // modbus-tcp://: a Modbus TCP to RTU gateway; the gateway sets the line
};

bool IsNetworkKind(PortKind kind);

// A notice about a port, raised as it happens.
struct PortNote {
    enum class What {
        Connected,     // a network port is connected; its line rate is the gateway's (rate = what was asked)
        OpenFailed,    // the connection could not be made (`fault`: BadAddress to NetworkError; `detail`)
        Dropped,       // the connection was lost (`detail`)
        Discarded,     // bytes that are no awaited reply were dropped (`count`, `detail`)
    };
    What what = What::Connected;
    int port = 0;
    PortKind kind = PortKind::Unknown;
    std::string address;  // the port's address as configured
    PortFailure fault = PortFailure::None;
    std::int32_t rate = 0;
    std::size_t count = 0;
    std::string detail;  // the system's words, in English
};

// A note in English is port/FailureText.h's (DescribePortNote), in the window's words
// console/WindowFailureText.h's.

class PortInfo {
public:
    virtual ~PortInfo() = default;

    virtual PortKind portKind(int port) const = 0;
    // Where the port leads ("/dev/ttyUSB0", "tcp://10.0.0.5:4001"); empty when the number names nothing.
    virtual std::string portAddress(int port) const = 0;
    // Why the port's last open or connection failed (BadAddress to NetworkError), or that it was
    // lost (Lost); None otherwise. Kept until the port is opened again.
    virtual PortFailure portFault(int port) const = 0;
    virtual std::string portFaultDetail(int port) const = 0;

    Event<const PortNote&> Noted;
};

// The PortInfo side of a serial library, or of the library it wraps (PComm::wrapped), or none.
PortInfo* PortInfoOf(PComm& library);

}  // namespace vx
