// The frame codec on arbitrary input. Layout of an input:
//   [delimiter length 0..3][delimiter][count, 2 bytes big-endian][the rest: text and bytes alike]

#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "codec/FrameCodec.h"

using vx::ByteFrame;
using vx::fuzz::FuzzInput;
using vx::fuzz::Violated;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const std::string delimiter = input.text(input.byte() % 4);
    const auto count = static_cast<std::int16_t>(input.word());
    const ByteFrame rest = input.rest();
    const std::string text(rest.begin(), rest.end());

    // A template either gives bytes or an error, never both.
    const vx::HexParseResult parsed = vx::GetByteArrForHexString(text, delimiter);
    if (parsed.ok() == parsed.bytes.empty())
        Violated("GetByteArrForHexString: bytes and error disagree");

    // Any count, however far past the frame or below zero, is safe.
    std::uint8_t crcL = 0;
    std::uint8_t crcH = 0;
    vx::GetCRC(rest, count, crcL, crcH);
    const bool checked = vx::CheckCRC(rest, count);
    if (checked && (count < 3 || static_cast<std::size_t>(count) > rest.size()))
        Violated("CheckCRC passed a count outside the frame");

    // Bytes to text and back again.
    const std::string hex = vx::GetHEXString(rest);
    if (hex.size() != (rest.empty() ? 0 : rest.size() * 3 - 1))
        Violated("GetHEXString: wrong length");
    if (!rest.empty()) {
        const vx::HexParseResult back = vx::GetByteArrForHexString(hex, " ");
        if (!back.ok() || back.bytes != rest)
            Violated("GetHEXString does not read back");

        // A frame built from a template always passes its own check.
        const auto frame = vx::BuildFrame(hex);
        if (rest.size() <= 0x7FFF - 2) {
            if (!frame || frame->size() != rest.size() + 2 ||
                !vx::CheckCRC(*frame, static_cast<std::int16_t>(frame->size())))
                Violated("BuildFrame: the built frame fails its CRC");
        }
    }

    // Arbitrary text as a template.
    if (const auto frame = vx::BuildFrame(text)) {
        if (frame->size() < 3 || !vx::CheckCRC(*frame, static_cast<std::int16_t>(frame->size())))
            Violated("BuildFrame of arbitrary text: the built frame fails its CRC");
    }
    return 0;
}
