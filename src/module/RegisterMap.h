#pragma once
// What the VX36-M is, as registers: the one register map and the ranges the module accepts, shared
// by the window, the command line, the scan, the monitor and the simulated module.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vx {

// Holding registers, read with function 03 and written with 06 or 16.
namespace Reg {
constexpr std::uint16_t kDeviceType = 0x0000;
constexpr std::uint16_t kStationAddress = 0x0001;
constexpr std::uint16_t kFirmware = 0x0002;
constexpr std::uint16_t kModuleBaudCode = 0x0003;
constexpr std::uint16_t kChannelCount = 0x0004;
constexpr std::uint16_t kModuleTemperature = 0x0005;
constexpr std::uint16_t kTemperature1 = 0x0028;  // to 0x002F
constexpr std::uint16_t kOffset1 = 0x01F4;       // to 0x01FB
constexpr std::uint16_t kSensorType1 = 0x0258;   // to 0x025F
}  // namespace Reg

constexpr int kChannels = 8;

// Register of channel 1 to 8 in a block of eight.
constexpr std::uint16_t ChannelRegister(std::uint16_t first, int channel)
{
    return static_cast<std::uint16_t>(first + channel - 1);
}

// Temperatures and offsets are signed tenths of a degree Celsius. A temperature of -2048 (raw F800)
// is not a temperature: the sensor is open or out of range.
constexpr int kTemperatureFaultMarker = -2048;

// The module's baud-rate codes (register 0x0003, 5 = 9600) are indices into this list. They are not
// the serial library's line-table codes (`BaudCode`, Global::BaudToCode, 12 = 9600).
constexpr std::array<std::int32_t, 12> kModuleBaudRates = {300,   600,   1200,  2400,  4800,  9600,
                                                           19200, 38400, 43000, 56000, 57600, 115200};
// The module runs at codes 0 to 7 (300 to 38400 bit/s) and refuses the others.
constexpr int kHighestModuleBaudCode = 7;

// The code of any listed rate, runnable or not; none for a rate that is not listed.
std::optional<int> ModuleBaudCodeOfRate(std::int32_t rate);
// The code of a rate the module runs at (300 to 38400); none otherwise.
std::optional<int> RunnableModuleBaudCode(std::int32_t rate);
// The rate of a code, or none when the code is outside the list.
std::optional<std::int32_t> RateOfModuleBaudCode(int code);

// Station addresses the module takes for itself. Station 0 reaches whichever module is on the line.
constexpr int kLowestStation = 1;
constexpr int kHighestStation = 247;
constexpr int kAnyStation = 0;

// Offsets the module takes, in tenths: -12.8 to 12.7 °C.
constexpr int kLowestOffsetTenths = -128;
constexpr int kHighestOffsetTenths = 127;

// Sensor-type codes (registers 0x0258 to 0x025F) are indices into this list.
constexpr std::array<const char*, 2> kSensorTypeNames = {"PT100", "PT1000"};

// Registers 0x0000 to 0x0004 as this module answers them.
constexpr std::uint16_t kDeviceTypeValue = 0x0024;
// A read of registers 0x0000 to 0x0004 (device type to channel count) is answered by every module
// whatever its settings: the probe of a search.
constexpr std::uint16_t kProbeFirst = Reg::kDeviceType;
constexpr std::uint16_t kProbeCount = 5;
constexpr std::uint16_t kFirmwareValue = 0x0100;  // 1.00

// The map for a register view (vx36 registers): the blocks of registers the module has, in address
// order, as {first, count}: 0x0000 to 0x0005, the temperatures, the offsets, the sensor types.
std::vector<std::pair<std::uint16_t, std::uint16_t>> RegisterBlocks();
// A register's name in the map ("station address", "CH3 offset"); empty for one outside it.
std::string RegisterName(std::uint16_t reg);
// A register's value as the module means it: "23.1 °C", "open", "9600 bit/s (code 5)", "PT1000",
// "1.00"; empty for a register outside the map.
std::string RegisterMeaning(std::uint16_t reg, std::uint16_t value);

}  // namespace vx
