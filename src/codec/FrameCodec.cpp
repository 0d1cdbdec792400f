/*
 * Builds and checks Modbus RTU frames: hex templates become bytes, and those bytes get a CRC-16
 * fed one byte at a time through Crc16Step. GetCRC and AppendCRC both store the CRC low byte
 * first, and CheckCRC compares a frame's last two bytes against it. Parse errors name the piece by
 * its 1-based number and leave `bytes` empty.
 */
#include "codec/FrameCodec.h"

#include <algorithm>

namespace vx {

namespace {

// Returns -1 for anything but 0-9, A-F and a-f, which the parser turns into a "not hexadecimal"
// error.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Only spaces are trimmed; a tab or newline at either end stays and later fails as a non-hex
// character.
std::string TrimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The count is cut to the frame's length, and a count of 0 or less skips the loop and returns the
// initial FFFF.
std::uint16_t Crc16(const ByteFrame& data, int count)
{
    std::uint16_t crc = kCrc16Initial;
    const int n = std::min<int>(count, static_cast<int>(data.size()));
    for (int i = 0; i < n; ++i)
        crc = Crc16Step(crc, data[static_cast<std::size_t>(i)]);
    return crc;
}

}  // namespace

std::uint16_t Crc16Step(std::uint16_t crc, std::uint8_t byte)
{
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1U) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001U) : static_cast<std::uint16_t>(crc >> 1);
    return crc;
}

HexParseResult GetByteArrForHexString(const std::string& inHexString, const std::string& Delimiter)
{
    HexParseResult result;
    if (Delimiter.empty()) {
        result.error = "empty delimiter";
        return result;
    }
    // An all-blank template trims to "", so the first piece is empty and the result is the "piece
    // 1 is empty" error.
    const std::string text = TrimBlanks(inHexString);
    std::size_t start = 0;
    int pieceNumber = 0;
    while (true) {
        ++pieceNumber;
        const std::size_t end = text.find(Delimiter, start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Two delimiters in a row or a trailing delimiter gives an empty piece: "01  02" split at
        // " " fails at piece 2.
        if (piece.empty()) {
            result.error = "piece " + std::to_string(pieceNumber) + " is empty";
            result.bytes.clear();
            return result;
        }
        unsigned value = 0;
        for (char c : piece) {
            const int digit = HexDigitValue(c);
            if (digit < 0) {
                result.error = "piece " + std::to_string(pieceNumber) + " (\"" + piece + "\") is not hexadecimal";
                result.bytes.clear();
                return result;
            }
            value = value * 16 + static_cast<unsigned>(digit);
            // Checked after each digit, so a long piece cannot overflow. Leading zeros pass ("0FF"
            // is 255), but "100" reaches 256 on its third digit.
            if (value > 0xFF) {
                result.error = "piece " + std::to_string(pieceNumber) + " (\"" + piece + "\") is above FF";
                result.bytes.clear();
                return result;
            }
        }
        result.bytes.push_back(static_cast<std::uint8_t>(value));
        if (end == std::string::npos)
            break;
        start = end + Delimiter.size();
    }
    return result;
}

void GetCRC(const ByteFrame& Data, std::int16_t Nums, std::uint8_t& crcL, std::uint8_t& crcH)
{
    const std::uint16_t crc = Crc16(Data, Nums);
    // The low byte comes first, as the frame carries it: a CRC of 0x4B37 gives crcL 0x37 and crcH
    // 0x4B.
    crcL = static_cast<std::uint8_t>(crc % 256);
    crcH = static_cast<std::uint8_t>(crc / 256);
}

bool CheckCRC(const ByteFrame& Data, std::int16_t Nums)
{
    // At least one data byte and the two CRC bytes are needed, all within `Data`.
    if (Nums < 3 || static_cast<std::size_t>(Nums) > Data.size())
        return false;
    std::uint8_t crcL = 0;
    std::uint8_t crcH = 0;
    // For Nums 7, the CRC covers bytes 0 to 4 and is compared with bytes 5 (low) and 6 (high).
    GetCRC(Data, static_cast<std::int16_t>(Nums - 2), crcL, crcH);
    return crcL == Data[static_cast<std::size_t>(Nums - 2)] && crcH == Data[static_cast<std::size_t>(Nums - 1)];
}

std::string HexByteText(std::uint8_t byte)
{
    static const char kDigits[] = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::string GetHEXString(const ByteFrame& bData)
{
    std::string text;
    if (bData.empty())
        return text;
    text.reserve(bData.size() * 3);
    for (std::size_t i = 0; i < bData.size(); ++i) {
        if (i != 0)
            text.push_back(' ');
        text += HexByteText(bData[i]);
    }
    return text;
}

std::optional<ByteFrame> BuildFrame(const std::string& hexTemplate, std::string* error)
{
    HexParseResult parsed = GetByteArrForHexString(hexTemplate, " ");
    if (!parsed.ok()) {
        if (error)
            *error = parsed.error;
        return std::nullopt;
    }
    ByteFrame frame = std::move(parsed.bytes);
    const auto n = frame.size();
    // Keeps the frame plus its two CRC bytes within the 16-bit signed count that GetCRC and
    // CheckCRC take.
    if (n > 0x7FFF - 2) {
        if (error)
            *error = "template too long";
        return std::nullopt;
    }
    AppendCRC(frame);
    return frame;
}

void AppendCRC(ByteFrame& frame)
{
    const std::uint16_t crc = Crc16(frame, static_cast<int>(frame.size()));
    frame.push_back(static_cast<std::uint8_t>(crc % 256));
    frame.push_back(static_cast<std::uint8_t>(crc / 256));
}

}  // namespace vx
