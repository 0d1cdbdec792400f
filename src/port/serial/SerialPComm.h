#pragma once
// The serial library over Qt SerialPort: one QSerialPort per open port number, used on the thread
// that runs its event loop (the GUI thread), with no thread of its own. Incoming bytes are
// gathered by QSerialPort's notifier while that loop runs; sio_read hands over what has come and
// never waits.
//
// A port this object already holds is not opened again: sio_open reports kBusy, as a second
// opener of a serial device gets from the system. Only a port whose device was lost is opened
// afresh by sio_open.
//
// One device, one user: an open device is locked by its descriptor (flock), so a second name for
// it (a symbolic link, /dev/serial/by-id/..., the /dev/pts/N behind an entry) is busy too, in this
// process or another, for root as well. Qt's own lock goes by the name, and root passes TIOCEXCL.
//
// whenReadable is served from QSerialPort's readyRead, and from the error that marks a port lost.
// In a program without a window (the command line, serve) the subscribers are called from
// readyRead itself, with no turn of the event loop between (one wake-up a reply, where a posted
// call takes three more system calls and another pass over every descriptor the loop watches);
// in one with a window, where a subscriber may open a modal dialog, and from the error, the call
// is posted.
//
// When the device goes away while open (a USB adapter pulled, the far side of a pseudo-terminal
// closed) the port is closed at the first read or resource error and marked lost: bytes that came
// before are still read, then sio_read and the line routines report kIoError until sio_close.

#include <QObject>

#include <cstdint>
#include <memory>

#include "port/PortBackend.h"

class QSerialPort;

namespace vx {

class PortMap;

class SerialPComm : public PortBackend {
public:
    static constexpr std::int32_t kDefaultWriteTimeoutMs = 1000;

    // The map must outlive this object; each sio_open looks the number up in it.
    explicit SerialPComm(const PortMap& map);
    ~SerialPComm() override;
    SerialPComm(const SerialPComm&) = delete;
    SerialPComm& operator=(const SerialPComm&) = delete;

    int sio_open(int port) override;
    int sio_ioctl(int port, int baud, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int mode) override;
    int sio_RTS(int port, int mode) override;
    std::int32_t sio_getbaud(int port) override;
    // Waits up to the write time-out (a time-out of 0 makes one attempt without waiting) for the bytes to reach the driver; what has not by then is
    // dropped and the count of those that did is returned.
    int sio_write(int port, const std::uint8_t* buf, int len) override;
    int sio_read(int port, std::uint8_t* buf, int len) override;

    // Errors Qt SerialPort raised on this object's ports since it was made (for the log and tests).
    std::uint64_t errorsReported() const { return m_errorsReported; }

private:
    struct Line;

    void shutDown(Port& port) override;
    bool holdsInput(const Port& port) const override;
    void post(std::function<void()> call) override;

    // kOk with `line` set, kNotOpen, or kIoError for a lost port.
    int usableLine(int port, Line*& line);
    void onError(int port, int error);
    int setModemLine(int port, int mode, bool (QSerialPort::*set)(bool));
    // Bytes came: the subscribers are called at once, or later when QSerialPort said so inside a
    // routine of this object.
    void onReadyRead(int port);
    // QSerialPort's own write: waits up to the write time-out for the bytes to reach the driver.
    int writeAndWait(Line& line, const std::uint8_t* buf, int len);

    const PortMap& m_map;
    std::uint64_t m_errorsReported = 0;
    // Inside sio_write; and calls to subscribers under way from a port's readyRead.
    bool m_writing = false;
    int m_delivering = 0;
    // Subscribers are called from readyRead itself (a program without a window), found once.
    bool m_atOnce = false;
    bool m_atOnceKnown = false;
    QObject m_context;  // posted calls die with this object
};

}  // namespace vx
