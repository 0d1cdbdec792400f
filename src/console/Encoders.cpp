/*
 * Turns what the user typed or picked into the two hex byte strings of a register. Each encoder
 * gives nothing when the text fails to parse or its value does not fit.
 */
#include "console/Encoders.h"

#include "codec/FrameCodec.h"
#include "codec/RoundHalfEven.h"

namespace vx {

std::string ByteText(long long value)
{
    // The cast to unsigned keeps two's complement bits, so -5 masks to 0xFB and a sign-extended
    // shift such as -5 >> 8 masks to 0xFF.
    return HexByteText(static_cast<std::uint8_t>(static_cast<unsigned long long>(value) & 0xFFU));
}

std::optional<RegisterText> EncodeOffset(const std::string& text)
{
    const auto x = ParseDecimal(text);
    if (!x)
        return std::nullopt;
    const std::optional<int> tenths = DegreesToTenths(*x);
    if (!tenths)
        return std::nullopt;
    return RegisterText{ByteText(*tenths >> 8), ByteText(*tenths)};
}

std::optional<RegisterText> EncodeAddress(const std::string& text)
{
    const auto x = ParseDecimal(text);
    if (!x)
        return std::nullopt;
    // The register holds 0 to 65535: anything else would go out as some other address (-1 as 255).
    const double rounded = RoundHalfEven(*x);
    if (!(rounded >= 0 && rounded <= 0xFFFF))
        return std::nullopt;
    const auto n = static_cast<std::int32_t>(rounded);
    // n is 0 to 65535 here, so division and remainder split it into its two bytes: 300 gives 1 and
    // 44, "01" "2C".
    return RegisterText{ByteText(n / 256), ByteText(n % 256)};
}

RegisterText EncodeListIndex(int index) { return RegisterText{"00", ByteText(index)}; }

}  // namespace vx
