#pragma once
// Turning register values into what people read and back: tenths of a degree, offsets, station
// addresses, baud-rate codes and sensor types. Pure functions; no widget, no port.

#include <cstdint>
#include <optional>
#include <string>

namespace vx {

// The signed 16-bit value of a register (two's complement): F800 → -2048.
constexpr int SignedValue(std::uint16_t raw) { return raw >= 0x8000 ? static_cast<int>(raw) - 0x10000 : raw; }
// A register from its high and low byte.
constexpr std::uint16_t RegisterValue(std::uint8_t high, std::uint8_t low)
{
    return static_cast<std::uint16_t>((high << 8) | low);
}

// A value in tenths as decimal text, one digit after the point at most: 253 → "25.3", 250 → "25",
// -5 → "-0.5", 0 → "0", -32768 → "-3276.8".
std::string TenthsText(int tenths);

// True for the reading of an open sensor.
bool IsSensorFault(int tenths);

// A number as users type it: optional sign, digits with an optional point and fraction (or a
// fraction alone), an optional exponent; blanks around it are ignored. The point is the decimal
// separator whatever the desktop's language. None for anything else (commas, "inf", hex, tabs).
std::optional<double> ParseDecimal(const std::string& text);

// Degrees to tenths: × 10 in double precision, rounded half to even; none when the result does not
// fit 16 bits signed (-32768 to 32767). 0.25 → 2, 12.75 → 128, 3276.75 → none.
std::optional<int> DegreesToTenths(double degrees);

// Degrees as people type them, in whole tenths: "1.5" → 15, "-0.25" → none (the module keeps
// tenths, so a second decimal would be silently lost), "12" → 120. None for what ParseDecimal refuses
// or what does not fit 16 bits.
std::optional<int> ParseWholeTenths(const std::string& text);

// Tenths with one decimal always, for columns of figures: 250 → "25.0", -5 → "-0.5".
std::string TenthsFixedText(int tenths);

// Whether the module takes this offset (-128 to 127 tenths) or this station address (1 to 247).
bool OffsetInModuleRange(int tenths);
bool StationInModuleRange(long long station);
// The offset range as people read it: "-12.8 ~ 12.7".
std::string OffsetRangeText();

// A sensor type's code from its name, in either case ("pt1000" → 1); none for another name.
std::optional<int> SensorTypeCode(const std::string& name);
// The name of a sensor-type code, or none for a code the module does not know.
std::optional<std::string> SensorTypeName(int code);

}  // namespace vx
