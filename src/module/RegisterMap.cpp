/*
 * Turns the module's register addresses and raw values into names and readable meanings, and maps
 * between bit rates and the module's baud-rate codes. RegisterBlocks lists the address ranges that
 * RegisterName and RegisterMeaning cover: six status registers, then three blocks of eight channel
 * registers. Anything outside those ranges gets an empty string from both. Channel blocks are
 * recognised through ChannelIn, and baud lookups go through kModuleBaudRates, with
 * RunnableModuleBaudCode narrowing ModuleBaudCodeOfRate to codes up to kHighestModuleBaudCode.
 */
#include "module/RegisterMap.h"

#include <cstdio>

#include "module/Values.h"

namespace vx {

namespace {

// The channel of `reg` when it lies in the block of eight from `first`: 1 to 8, else 0.
int ChannelIn(std::uint16_t reg, std::uint16_t first)
{
    // The result is 0 outside the block, so callers can use it as the condition of an
    // if-initializer. Example: reg 0x002A with first 0x0028 gives 3, and 0x0030 gives 0.
    return reg >= first && reg < first + kChannels ? reg - first + 1 : 0;
}

// Always one decimal: 231 gives "23.1 °C" and -5 gives "-0.5 °C".
std::string Degrees(int tenths) { return TenthsFixedText(tenths) + " °C"; }

}  // namespace

std::vector<std::pair<std::uint16_t, std::uint16_t>> RegisterBlocks()
{
    // The first block counts 0x0005 - 0x0000 + 1 = 6 registers; each of the other three blocks
    // holds kChannels registers.
    return {{Reg::kDeviceType, Reg::kModuleTemperature - Reg::kDeviceType + 1},
            {Reg::kTemperature1, kChannels},
            {Reg::kOffset1, kChannels},
            {Reg::kSensorType1, kChannels}};
}

std::string RegisterName(std::uint16_t reg)
{
    switch (reg) {
    case Reg::kDeviceType:
        return "device type";
    case Reg::kStationAddress:
        return "station address";
    case Reg::kFirmware:
        return "firmware version";
    case Reg::kModuleBaudCode:
        return "baud-rate code";
    case Reg::kChannelCount:
        return "channel count";
    case Reg::kModuleTemperature:
        return "module temperature";
    default:
        break;
    }
    // Channel registers are matched only after the fixed ones. Example: 0x01F6 lies two past
    // kOffset1, so it is named "CH3 offset".
    if (const int ch = ChannelIn(reg, Reg::kTemperature1))
        return "CH" + std::to_string(ch) + " temperature";
    if (const int ch = ChannelIn(reg, Reg::kOffset1))
        return "CH" + std::to_string(ch) + " offset";
    if (const int ch = ChannelIn(reg, Reg::kSensorType1))
        return "CH" + std::to_string(ch) + " sensor type";
    // An empty string tells callers the address is outside every block of RegisterBlocks.
    return {};
}

std::string RegisterMeaning(std::uint16_t reg, std::uint16_t value)
{
    switch (reg) {
    case Reg::kDeviceType:
        // Any value other than kDeviceTypeValue gets a text naming the expected value instead of
        // the model.
        return value == kDeviceTypeValue ? "VX36-M" : "not a VX36-M's (0x0024)";
    case Reg::kStationAddress:
        // An out-of-range address is still shown, with a note, so a misconfigured module's value
        // stays readable.
        return StationInModuleRange(value) ? std::to_string(value) : std::to_string(value) + " (outside 1 to 247)";
    case Reg::kFirmware: {
        char text[16];
        // The high byte is the major number and the low byte gives two digits: 0x0100 gives "1.00"
        // and 0x0105 gives "1.05". The longest text, "255.255", fits the buffer.
        std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(value >> 8), static_cast<unsigned>(value & 0xFF));
        return text;
    }
    case Reg::kModuleBaudCode: {
        // The window reads the low byte, as the module's documentation has it.
        const std::optional<std::int32_t> rate = RateOfModuleBaudCode(value & 0xFF);
        if (!rate)
            return "code " + std::to_string(value & 0xFF) + ", no rate";
        // Examples: code 5 gives "9600 bit/s", code 10 gives "57600 bit/s (the module does not run
        // at it)", and code 12 falls on the branch above.
        return std::to_string(*rate) + " bit/s" + ((value & 0xFF) > kHighestModuleBaudCode ? " (the module does not run at it)" : "");
    }
    case Reg::kChannelCount:
        return std::to_string(value) + " channels";
    case Reg::kModuleTemperature:
        return Degrees(SignedValue(value));
    default:
        break;
    }
    if (ChannelIn(reg, Reg::kTemperature1))
        return IsSensorFault(SignedValue(value)) ? "open" : Degrees(SignedValue(value));
    if (ChannelIn(reg, Reg::kOffset1))
        return Degrees(SignedValue(value)) + (OffsetInModuleRange(SignedValue(value)) ? "" : " (outside the module's range)");
    if (ChannelIn(reg, Reg::kSensorType1))
        return SensorTypeName(value).value_or("code " + std::to_string(value) + ", no type");
    return {};
}

std::optional<int> ModuleBaudCodeOfRate(std::int32_t rate)
{
    // A linear search returns the list index of the first equal rate. For example, 9600 gives 5.
    for (std::size_t code = 0; code < kModuleBaudRates.size(); ++code) {
        if (kModuleBaudRates[code] == rate)
            return static_cast<int>(code);
    }
    return std::nullopt;
}

std::optional<int> RunnableModuleBaudCode(std::int32_t rate)
{
    const std::optional<int> code = ModuleBaudCodeOfRate(rate);
    // A listed rate whose code is above 7 is dropped: 57600 (code 10) gives none, while 38400
    // gives 7.
    if (code && *code <= kHighestModuleBaudCode)
        return code;
    return std::nullopt;
}

std::optional<std::int32_t> RateOfModuleBaudCode(int code)
{
    // The range is checked before indexing, so negative or too-large codes, such as a low byte of
    // 12 to 255, give none.
    if (code < 0 || code >= static_cast<int>(kModuleBaudRates.size()))
        return std::nullopt;
    return kModuleBaudRates[static_cast<std::size_t>(code)];
}

}  // namespace vx
