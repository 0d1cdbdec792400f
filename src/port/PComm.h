#pragma once
// PComm: the serial library as the port object sees it: eleven routines on numbered ports.
// Ports are numbered from 1 (COM1). A result of 0 is success unless a routine says otherwise.

#include <cstdint>
#include <functional>

#include "platform/Event.h"

namespace vx {

namespace Sio {
constexpr int kOk = 0;
constexpr int kBadPort = -1;     // no such port, or it cannot be opened
constexpr int kNotOpen = -2;     // the port is not open
constexpr int kBadParam = -3;    // a code or value the line cannot take
constexpr int kIoError = -4;     // the device failed or is gone
constexpr int kBusy = -5;        // the port is held by another program
constexpr int kNoPermission = -6;  // the user may not open the device
constexpr int kNotATerminal = -7;  // the port names something that is no serial line (a file, /dev/null)
}  // namespace Sio

class PComm {
public:
    virtual ~PComm() = default;

    virtual int sio_open(int port) = 0;
    virtual int sio_close(int port) = 0;
    // baud: a code of the baud table; mode: parity | data bits | stop bits codes.
    virtual int sio_ioctl(int port, int baud, int mode) = 0;
    // mode: 3 = hardware flow control (CTS/RTS), 12 = software (XON/XOFF), 0 = none.
    virtual int sio_flowctrl(int port, int mode) = 0;
    virtual int sio_DTR(int port, int mode) = 0;
    virtual int sio_RTS(int port, int mode) = 0;
    // The line's speed in bits per second, or a negative error.
    virtual std::int32_t sio_getbaud(int port) = 0;
    virtual int sio_GetWriteTimeouts(int port, std::int32_t& totalTimeoutMs) = 0;
    virtual int sio_SetWriteTimeouts(int port, std::int32_t totalTimeoutMs) = 0;
    // Bytes written, or a negative error.
    virtual int sio_write(int port, const std::uint8_t* buf, int len) = 0;
    // Bytes placed at the start of buf (at most len), 0 when none, negative on error.
    virtual int sio_read(int port, std::uint8_t* buf, int len) = 0;

    // Not one of the library's routines: so that a reader can sleep until bytes come instead of
    // polling. Calls `ready` whenever bytes have come for the open `port`, or the port has failed
    // (a read then reports the error), from the event loop and never from inside a call to this
    // object. The call lasts until the subscription is reset or the port is closed.
    // No wake-up is lost: bytes that came before the subscription bring a call soon after it, and
    // a call in which the reader read but left bytes is followed by another. A call may find
    // nothing to read (a part of a network frame, say); a reader that does not read is not called
    // again until more comes.
    // An empty subscription means this library cannot tell: its reader polls.
    virtual Subscription whenReadable(int port, std::function<void()> ready)
    {
        (void)port;
        (void)ready;
        return {};
    }

    // Not one of the library's routines either: the one library a wrapper hands every routine to
    // (a shared line's side, a test's faulty adapter), so that what that library knows of its
    // ports (port/PortInfo.h) is known through the wrapper too. None for a library of its own, and
    // for a router, whose ports each have their own.
    virtual PComm* wrapped() const { return nullptr; }
};

}  // namespace vx
