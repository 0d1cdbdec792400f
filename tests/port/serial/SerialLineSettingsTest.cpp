/*
 * Checks that SerialLineSettings turns a baud code and a mode word into Qt line settings and
 * refuses codes outside its tables. It also checks that flow codes map to an optional Qt flow
 * setting. Each test walks a table of cases and puts the codes into any failure message.
 */
#include <gtest/gtest.h>

#include "port/serial/SerialLineSettings.h"

namespace vx {
namespace {

struct CodeCase {
    int baudCode;
    int mode;
    qint32 rate;
    QSerialPort::DataBits dataBits;
    QSerialPort::Parity parity;
    QSerialPort::StopBits stopBits;
};

TEST(SerialLineSettings, CodesBecomeQtSettings)
{
    // As these rows expect, the mode's low two bits pick 5 to 8 data bits and 0x04 gives two stop
    // bits. The parity comes from 0x38: 0x00 none, 0x08 odd, 0x18 even, 0x28 mark, 0x38 space.
    const CodeCase cases[] = {
        {12, 0x03, 9600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop},
        {11, 0x18 | 0x02 | 0x04, 7200, QSerialPort::Data7, QSerialPort::EvenParity, QSerialPort::TwoStop},
        {0, 0x08, 50, QSerialPort::Data5, QSerialPort::OddParity, QSerialPort::OneStop},
        {19, 0x28 | 0x01, 921600, QSerialPort::Data6, QSerialPort::MarkParity, QSerialPort::OneStop},
        {16, 0x38 | 0x03 | 0x04, 115200, QSerialPort::Data8, QSerialPort::SpaceParity, QSerialPort::TwoStop},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "baud code " << c.baudCode << ", mode 0x" << std::hex << c.mode);
        const auto line = SerialLineSettings::fromCodes(c.baudCode, c.mode);
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->baudRate, c.rate);
        EXPECT_EQ(line->dataBits, c.dataBits);
        EXPECT_EQ(line->parity, c.parity);
        EXPECT_EQ(line->stopBits, c.stopBits);
    }
}

TEST(SerialLineSettings, CodesOutsideTheTablesAreRefused)
{
    // Baud codes run from 0 to 19. A parity value of 0x10, 0x20 or 0x30 has no entry, and any bit
    // above 0x3F (0x43, 0x103, -1) refuses the mode as well.
    const std::pair<int, int> cases[] = {{20, 0x03},   {-1, 0x03},   {12, 0x10}, {12, 0x20},
                                         {12, 0x33},   {12, 0x43},   {12, 0x103}, {12, -1}};
    for (const auto& [baudCode, mode] : cases)
        EXPECT_FALSE(SerialLineSettings::fromCodes(baudCode, mode).has_value())
            << "baud code " << baudCode << ", mode 0x" << std::hex << mode;
}

TEST(SerialLineSettings, FlowControlCodes)
{
    using Flow = std::optional<QSerialPort::FlowControl>;
    // As expected here, 15 gives hardware control even though it also holds the bits of the
    // software codes 4 and 12.
    const std::pair<int, Flow> cases[] = {
        {0, QSerialPort::NoFlowControl},    {1, QSerialPort::HardwareControl}, {3, QSerialPort::HardwareControl},
        {4, QSerialPort::SoftwareControl},  {12, QSerialPort::SoftwareControl}, {15, QSerialPort::HardwareControl},
        {16, std::nullopt},                 {-1, std::nullopt},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(SerialLineSettings::flowFromCode(code), expected) << "code " << code;
}

}  // namespace
}  // namespace vx
