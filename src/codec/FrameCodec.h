#pragma once
// Modbus RTU frames as the console writes and reads them: hex templates to bytes, the CRC-16
// (initial FFFF, reflected polynomial A001, no final inversion; sent low byte first) and bytes
// to the hexadecimal text the traffic log shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx {

using ByteFrame = std::vector<std::uint8_t>;

// The outcome of reading a hex template: the bytes, or why there are none.
struct HexParseResult {
    ByteFrame bytes;
    std::string error;  // empty when the template was read
    bool ok() const { return error.empty(); }
};

// One byte per piece of `inHexString` split at `Delimiter`; blanks before the first and after the
// last piece are ignored; one or two hex digits a piece, either case. An empty piece, a character
// that is not a hex digit or a value above FF gives an error result and no bytes.
HexParseResult GetByteArrForHexString(const std::string& inHexString, const std::string& Delimiter);

// CRC-16 of the first `Nums` bytes of `Data`; a count of 0 or less gives FF FF.
// `Nums` never reaches past the end of `Data`: a larger count is cut to the frame's length.
void GetCRC(const ByteFrame& Data, std::int16_t Nums, std::uint8_t& crcL, std::uint8_t& crcH);

// Appends the CRC of the whole frame to it, low byte first.
void AppendCRC(ByteFrame& frame);

// One byte more into a running CRC-16 that started at kCrc16Initial.
constexpr std::uint16_t kCrc16Initial = 0xFFFF;
std::uint16_t Crc16Step(std::uint16_t crc, std::uint8_t byte);

// True when the first `Nums` bytes end in the CRC of the bytes before them (needs 3 or more).
bool CheckCRC(const ByteFrame& Data, std::int16_t Nums);

// "0F": a byte as two upper-case hexadecimal digits.
std::string HexByteText(std::uint8_t byte);

// "00 03 02 00 FA 05 C7": two upper-case digits a byte, one blank between bytes; "" for no bytes.
std::string GetHEXString(const ByteFrame& bData);

// A request frame from its template: the template's bytes followed by their CRC, low byte first.
// No value when the template cannot be read.
std::optional<ByteFrame> BuildFrame(const std::string& hexTemplate, std::string* error = nullptr);

}  // namespace vx
