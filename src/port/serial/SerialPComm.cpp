#include "port/serial/SerialPComm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>

#include <algorithm>
#include <cstring>
#include <utility>

#include "port/serial/PortMap.h"
#include "port/serial/SerialLineSettings.h"
#include "port/serial/TerminalDevice.h"

#ifndef _WIN32
#include <cerrno>

#include <sys/file.h>
#include <unistd.h>
#endif

namespace vx {

struct SerialPComm::Line : PortBackend::Port {
    std::unique_ptr<QSerialPort> port;
    QMetaObject::Connection errorConnection;
    QMetaObject::Connection readyConnection;
};

SerialPComm::SerialPComm(const PortMap& map) : PortBackend(kDefaultWriteTimeoutMs), m_map(map) {}

SerialPComm::~SerialPComm() { closeAll(); }

void SerialPComm::shutDown(Port& port)
{
    Line& line = static_cast<Line&>(port);
    // Closing can raise errors (restoring the settings of a vanished device); nobody listens now.
    QObject::disconnect(line.errorConnection);
    QObject::disconnect(line.readyConnection);
    line.port->close();
    // Closed by a subscriber called from a port's readyRead: QSerialPort is still in that call, and
    // the object goes once the loop has it back.
    if (m_delivering > 0)
        line.port.release()->deleteLater();
}

void SerialPComm::onReadyRead(int port)
{
    // A program with a window may open a modal dialog from a subscriber: a loop of its own, under
    // which QSerialPort, still in this call, would not say readyRead for this port again. There,
    // and inside sio_write (QSerialPort's wait reads as well), the call is posted.
    if (!m_atOnceKnown) {
        const QCoreApplication* app = QCoreApplication::instance();
        m_atOnce = app && !app->inherits("QGuiApplication");
        m_atOnceKnown = true;
    }
    if (m_writing || !m_atOnce) {
        readableNow(port);
        return;
    }
    ++m_delivering;
    if (readableFromLoop(port))
        --m_delivering;
}

bool SerialPComm::holdsInput(const Port& port) const
{
    const Line& line = static_cast<const Line&>(port);
    return line.port->isOpen() && line.port->bytesAvailable() > 0;
}

void SerialPComm::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(&m_context, std::move(call), Qt::QueuedConnection);
}

int SerialPComm::sio_open(int port)
{
    if (const Line* held = find<Line>(port)) {
        if (!held->lost)
            return Sio::kBusy;
        remove(port);
    }
    const std::optional<std::string> path = m_map.devicePath(port);
    if (!path || path->empty())
        return Sio::kBadPort;
    // Decided before anything is opened: a device that is no terminal may act on being opened.
    switch (CheckTerminalDevice(*path)) {
    case TerminalCheck::Terminal:
        break;
    case TerminalCheck::Missing:
        return Sio::kBadPort;
    case TerminalCheck::NotATerminal:
        return Sio::kNotATerminal;
    case TerminalCheck::NoPermission:
        return Sio::kNoPermission;
    }

    auto line = std::make_unique<Line>();
    line->port = std::make_unique<QSerialPort>();
    QSerialPort& serial = *line->port;
    serial.setPortName(QString::fromStdString(*path));
    // The user may read and write the device (checked above), so a refusal now is another
    // program's lock or exclusive hold on it.
    if (!serial.open(QIODevice::ReadWrite))
        return serial.error() == QSerialPort::PermissionError ? Sio::kBusy : Sio::kBadPort;
#ifndef _WIN32
    if (!::isatty(static_cast<int>(serial.handle()))) {
        serial.close();
        return Sio::kNotATerminal;
    }
    // The lock is the device's (its open file), whatever name it was opened by; flock is not
    // waived for root, as TIOCEXCL is. A device that takes no lock at all is opened unlocked.
    if (::flock(static_cast<int>(serial.handle()), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        serial.close();
        return Sio::kBusy;
    }
#endif
    // A serial driver starts a newly opened line empty; QSerialPort would hand over what reached
    // the device while nobody had it open.
    serial.clear(QSerialPort::Input);
    serial.clearError();

    line->errorConnection = QObject::connect(&serial, &QSerialPort::errorOccurred, &serial,
                                             [this, port](QSerialPort::SerialPortError error) { onError(port, error); });
    line->readyConnection = QObject::connect(&serial, &QSerialPort::readyRead, &serial, [this, port] { onReadyRead(port); });
    add(port, std::move(line));
    return Sio::kOk;
}

void SerialPComm::onError(int port, int error)
{
    if (error == QSerialPort::NoError)
        return;
    ++m_errorsReported;
    Line* found = find<Line>(port);
    if (!found || found->lost)
        return;
    // On a vanished device Qt's read notifier keeps firing (read() returns 0 and Qt reports a read
    // error each time, hundreds of thousands a second) until the port is closed. Closing here
    // stops the notifier (Qt's terminal example also closes the port from this signal).
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError &&
        error != QSerialPort::DeviceNotFoundError)
        return;
    Line& line = *found;
    const QByteArray rest = line.port->read(line.port->bytesAvailable());
    line.unread.insert(line.unread.end(), rest.begin(), rest.end());
    line.port->close();
    markLost(port, line);
}

int SerialPComm::usableLine(int port, Line*& line)
{
    line = find<Line>(port);
    if (!line)
        return Sio::kNotOpen;
    return line->lost ? Sio::kIoError : Sio::kOk;
}

int SerialPComm::sio_ioctl(int port, int baud, int mode)
{
    Line* line = nullptr;
    if (const int rc = usableLine(port, line); rc != Sio::kOk)
        return rc;
    const std::optional<SerialLineSettings> wanted = SerialLineSettings::fromCodes(baud, mode);
    if (!wanted)
        return Sio::kBadParam;
    QSerialPort& serial = *line->port;
    const bool applied = serial.setBaudRate(wanted->baudRate) && serial.setDataBits(wanted->dataBits) &&
                         serial.setParity(wanted->parity) && serial.setStopBits(wanted->stopBits);
    serial.clearError();
    if (line->lost)
        return Sio::kIoError;
    return applied ? Sio::kOk : Sio::kBadParam;
}

int SerialPComm::sio_flowctrl(int port, int mode)
{
    Line* line = nullptr;
    if (const int rc = usableLine(port, line); rc != Sio::kOk)
        return rc;
    const std::optional<QSerialPort::FlowControl> flow = SerialLineSettings::flowFromCode(mode);
    if (!flow)
        return Sio::kBadParam;
    const bool applied = line->port->setFlowControl(*flow);
    line->port->clearError();
    if (line->lost)
        return Sio::kIoError;
    return applied ? Sio::kOk : Sio::kBadParam;
}

int SerialPComm::setModemLine(int port, int mode, bool (QSerialPort::*set)(bool))
{
    Line* line = nullptr;
    if (const int rc = usableLine(port, line); rc != Sio::kOk)
        return rc;
    if (mode != 0 && mode != 1)
        return Sio::kBadParam;
    QSerialPort& serial = *line->port;
    // Under hardware flow control RTS belongs to the driver.
    if (set == &QSerialPort::setRequestToSend && serial.flowControl() == QSerialPort::HardwareControl)
        return Sio::kBadParam;
    const bool done = (serial.*set)(mode == 1);
    const QSerialPort::SerialPortError error = serial.error();
    serial.clearError();
    // A device without modem lines (a pseudo-terminal) answers ENOTTY or EINVAL, which Qt reports
    // as an unsupported operation: there is no line to set, and nothing has failed.
    if (done || (error == QSerialPort::UnsupportedOperationError && !line->lost))
        return Sio::kOk;
    return Sio::kIoError;
}

int SerialPComm::sio_DTR(int port, int mode) { return setModemLine(port, mode, &QSerialPort::setDataTerminalReady); }

int SerialPComm::sio_RTS(int port, int mode) { return setModemLine(port, mode, &QSerialPort::setRequestToSend); }

std::int32_t SerialPComm::sio_getbaud(int port)
{
    Line* line = nullptr;
    if (const int rc = usableLine(port, line); rc != Sio::kOk)
        return rc;
    // QSerialPort keeps the rate only once the device has taken it.
    return line->port->baudRate();
}

int SerialPComm::sio_write(int port, const std::uint8_t* buf, int len)
{
    Line* line = nullptr;
    if (const int rc = usableLine(port, line); rc != Sio::kOk)
        return rc;
    if (len < 0 || (len > 0 && !buf))
        return Sio::kBadParam;
    if (len == 0)
        return 0;
    QSerialPort& serial = *line->port;
    serial.clearError();
#ifndef _WIN32
    // Straight to the driver when nothing waits before it: one system call, where QSerialPort's
    // own path waits for the device to take bytes (a poll) and turns its write notifier on and off.
    // What the driver does not take at once (a full output queue) and any failure go the way below,
    // which waits and says the device's errors as before.
    if (serial.bytesToWrite() == 0) {
        ssize_t taken = 0;
        do {
            taken = ::write(static_cast<int>(serial.handle()), buf, static_cast<std::size_t>(len));
        } while (taken < 0 && errno == EINTR);
        if (taken == len)
            return len;
        if (taken > 0) {
            const int rest = sio_write(port, buf + taken, len - static_cast<int>(taken));
            return rest < 0 ? rest : static_cast<int>(taken) + rest;
        }
    }
#endif
    const bool wasWriting = std::exchange(m_writing, true);
    const int written = writeAndWait(*line, buf, len);
    m_writing = wasWriting;
    return written;
}

int SerialPComm::writeAndWait(Line& line, const std::uint8_t* buf, int len)
{
    QSerialPort& serial = *line.port;
    QElapsedTimer elapsed;
    elapsed.start();
    if (serial.write(reinterpret_cast<const char*>(buf), len) != len) {
        serial.clear(QSerialPort::Output);
        serial.clearError();
        return Sio::kIoError;
    }
    qint64 remainingMs = line.writeTimeoutMs;
    bool failed = false;
    do {
        if (!serial.waitForBytesWritten(static_cast<int>(std::max<qint64>(remainingMs, 0))))
            failed = serial.error() != QSerialPort::TimeoutError && serial.error() != QSerialPort::NoError;
        remainingMs = line.writeTimeoutMs - elapsed.elapsed();
    } while (!failed && !line.lost && serial.bytesToWrite() > 0 && remainingMs > 0);
    if (line.lost)
        return Sio::kIoError;
    const qint64 unsent = serial.bytesToWrite();
    if (unsent > 0)
        serial.clear(QSerialPort::Output);
    serial.clearError();
    return failed ? Sio::kIoError : len - static_cast<int>(unsent);
}

int SerialPComm::sio_read(int port, std::uint8_t* buf, int len)
{
    Line* found = find<Line>(port);
    if (!found)
        return Sio::kNotOpen;
    if (len < 0 || (len > 0 && !buf))
        return Sio::kBadParam;
    Line& line = *found;
    if (const int kept = handOver(line, buf, len); kept >= 0)
        return kept;
    if (line.lost)
        return Sio::kIoError;
    const qint64 count = line.port->read(reinterpret_cast<char*>(buf), len);
    return count < 0 ? Sio::kIoError : static_cast<int>(count);
}

}  // namespace vx
