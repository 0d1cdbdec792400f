#pragma once
// Line-parameter tables: each table of names has a table of the serial library's codes beside it,
// equal indices belonging together.

#include <array>
#include <cstdint>
#include <string>

#include "port/LineTiming.h"

namespace vx {

struct LineTables {
    std::array<std::string, 20> BaudRateNames;
    std::array<std::int16_t, 20> BaudRateCodes;
    std::array<std::string, 5> ParityNames;
    std::array<std::int16_t, 5> ParityCodes;
    std::array<std::string, 4> DataBitsNames;
    std::array<std::int16_t, 4> DataBitsCodes;
    std::array<std::string, 2> StopBitsNames;
    std::array<std::int16_t, 2> StopBitsCodes;
};

// Global: the line tables (rates, parities, data and stop bits, each with the serial library's codes).
namespace Global {

// Fills the tables once; later calls change nothing.
void InitLineTables();
bool LineTablesReady();
const LineTables& Tables();

// The code of a rate in bits per second, or -1 when the table has no such rate. This is the serial
// library's line-table code (`BaudCode`, 12 = 9600), not the module's baud-rate code in its register
// 0x0003 (module/RegisterMap.h, 5 = 9600).
std::int32_t BaudToCode(std::int32_t rate);

// The rate of a baud code, or 0 when the code names none.
std::int32_t CodeToBaud(std::int32_t code);

}  // namespace Global

// A byte on the console's line takes ten bits (port/LineTiming.h, where every line time is worked out).
using LineTiming::kBitsPerByte;

// Meanings of the mode and flow-control values the port object hands to the serial library.

namespace LineCode {
constexpr int kParityMask = 0x38;
constexpr int kDataBitsMask = 0x03;
constexpr int kStopBitsMask = 0x04;
constexpr int kFlowHardwareMask = 0x03;  // CTS and RTS
constexpr int kFlowSoftwareMask = 0x0C;  // XON/XOFF both ways
}  // namespace LineCode

}  // namespace vx
