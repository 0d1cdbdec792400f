#pragma once
#include <QSerialPort>

#include <optional>

namespace vx {

// What a baud code and a mode value (parity | data bits | stop bits) ask of the line, in Qt's terms.
struct SerialLineSettings {
    qint32 baudRate = 9600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // None when the code names no rate or the mode has a bit or a parity code outside the tables.
    static std::optional<SerialLineSettings> fromCodes(int baudCode, int mode);

    // Any of the CTS/RTS bits asks for hardware flow control, which wins over XON/XOFF; none for
    // a value with bits outside both masks.
    static std::optional<QSerialPort::FlowControl> flowFromCode(int value);
};

}  // namespace vx
