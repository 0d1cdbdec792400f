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

enum class PortFault {
    None,
    BadAddress,
    HostNotFound,
    Refused,
    TimedOut,
    NetworkError,
    Dropped,  // the connection was lost once made
};

// A notice about a port, raised as it happens.
struct PortNote {
    enum class What {
        Connected,     // a network port is connected; its line rate is the gateway's (rate = what was asked)
        OpenFailed,    // the connection could not be made (`fault`, `detail`)
        Dropped,       // the connection was lost (`detail`)
        Discarded,     // bytes that are no awaited reply were dropped (`count`, `detail`)
    };
    What what = What::Connected;
    int port = 0;
    PortKind kind = PortKind::Unknown;
    std::string address;  // the port's address as configured
    PortFault fault = PortFault::None;
    std::int32_t rate = 0;
    std::size_t count = 0;
    std::string detail;  // the system's words, in English
};

// The note in plain English, for logs and the command line: "COM5 (tcp://10.0.0.5:4001): ...".
std::string DescribePortNote(const PortNote& note);
// The fault of a routine's result in plain English ("connection refused"); empty for other results.
std::string DescribeSioResult(int result);
// Whether a routine's result says that a network port's connection could not be made (the
// results above, kBadAddress to kNetworkError); the fault is noted as it happens. Why a port would
// not open, in full, is port/OpenFailure.h's.
bool IsConnectionFailure(int libraryResult);

class PortInfo {
public:
    virtual ~PortInfo() = default;

    virtual PortKind portKind(int port) const = 0;
    // Where the port leads ("/dev/ttyUSB0", "tcp://10.0.0.5:4001"); empty when the number names nothing.
    virtual std::string portAddress(int port) const = 0;
    // Why the port's last open or connection failed, or why it was lost; None otherwise. Kept
    // until the port is opened again.
    virtual PortFault portFault(int port) const = 0;
    virtual std::string portFaultDetail(int port) const = 0;

    Event<const PortNote&> Noted;
};

// The PortInfo side of a serial library, or of the library it wraps (PComm::wrapped), or none.
PortInfo* PortInfoOf(PComm& library);

}  // namespace vx
