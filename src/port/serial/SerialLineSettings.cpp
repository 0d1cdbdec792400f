/*
 * Turns the serial library's numeric codes into QSerialPort settings: fromCodes builds the rate,
 * parity, data bits and stop bits, and flowFromCode picks a flow control; each returns nothing for
 * a value it cannot map.
 */
#include "port/serial/SerialLineSettings.h"

#include "port/Global.h"

namespace vx {

std::optional<SerialLineSettings> SerialLineSettings::fromCodes(int baudCode, int mode)
{
    // A mode bit outside these three fields fails the whole call, even when the fields themselves
    // are valid.
    constexpr int kKnownBits = LineCode::kParityMask | LineCode::kDataBitsMask | LineCode::kStopBitsMask;
    SerialLineSettings line;
    line.baudRate = Global::CodeToBaud(baudCode);
    // A code that gives no positive rate returns before any mode field is read.
    if (line.baudRate <= 0 || (mode & ~kKnownBits) != 0)
        return std::nullopt;

    switch (mode & LineCode::kParityMask) {
    case 0x00: line.parity = QSerialPort::NoParity; break;
    case 0x18: line.parity = QSerialPort::EvenParity; break;
    case 0x08: line.parity = QSerialPort::OddParity; break;
    case 0x28: line.parity = QSerialPort::MarkParity; break;
    case 0x38: line.parity = QSerialPort::SpaceParity; break;
    default: return std::nullopt;  // 0x10, 0x20, 0x30 name no parity
    }
    // Data bits codes 0..3 are 5..8 bits, which are QSerialPort's values.
    line.dataBits = static_cast<QSerialPort::DataBits>(5 + (mode & LineCode::kDataBitsMask));
    // Any set bit under the stop-bits mask gives two stop bits.
    line.stopBits = (mode & LineCode::kStopBitsMask) ? QSerialPort::TwoStop : QSerialPort::OneStop;
    return line;
}

std::optional<QSerialPort::FlowControl> SerialLineSettings::flowFromCode(int value)
{
    // Zero passes this check and ends as no flow control.
    if ((value & ~(LineCode::kFlowHardwareMask | LineCode::kFlowSoftwareMask)) != 0)
        return std::nullopt;
    if (value & LineCode::kFlowHardwareMask)
        return QSerialPort::HardwareControl;
    if (value & LineCode::kFlowSoftwareMask)
        return QSerialPort::SoftwareControl;
    return QSerialPort::NoFlowControl;
}

}  // namespace vx
