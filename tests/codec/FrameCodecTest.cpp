/*
 * Checks the frame codec from outside. Hex templates are parsed into bytes, BuildFrame appends a
 * two-byte CRC, and CheckCRC verifies a whole frame. GetHEXString and HexByteText turn bytes back
 * into upper-case text separated by spaces, and RoundHalfEven rounds halves to the even neighbour.
 * Each worked frame is checked both ways: it must print as the expected text and also pass
 * CheckCRC over its full length. A malformed template must give both an error text and no bytes,
 * from the parser and from BuildFrame alike.
 */
#include <gtest/gtest.h>

#include "codec/FrameCodec.h"
#include "codec/RoundHalfEven.h"

namespace vx {
namespace {

// Parses a space-delimited template and records a gtest failure instead of aborting when it does
// not parse, so the test goes on with whatever bytes came back.
ByteFrame Bytes(const std::string& hex)
{
    auto parsed = GetByteArrForHexString(hex, " ");
    EXPECT_TRUE(parsed.ok()) << hex << ": " << parsed.error;
    return parsed.bytes;
}

struct FrameCase {
    std::string hexTemplate;
    std::string frame;
};

// Each case pairs a template with the exact text of the frame it must become. The cases cover
// lower-case hex, single-digit bytes and spaces around the template, and the output is two
// upper-case digits per byte.
class WorkedFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(WorkedFrames, TemplateBecomesFrameWithCrcLowByteFirst)
{
    const auto frame = BuildFrame(GetParam().hexTemplate);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(GetHEXString(*frame), GetParam().frame);
    // CheckCRC over the built frame's full size: the two appended bytes must agree with the CRC of
    // everything before them.
    EXPECT_TRUE(CheckCRC(*frame, static_cast<std::int16_t>(frame->size())));
}

INSTANTIATE_TEST_SUITE_P(
    Codec, WorkedFrames,
    ::testing::Values(
        FrameCase{"00 03 00 28 00 08", "00 03 00 28 00 08 C5 D5"},
        FrameCase{"00 03 00 00 00 05", "00 03 00 00 00 05 84 18"},
        FrameCase{"00 03 00 03 00 01", "00 03 00 03 00 01 75 DB"},
        FrameCase{"00 03 00 28 00 01", "00 03 00 28 00 01 05 D3"},
        FrameCase{"00 06 02 5d 00 03", "00 06 02 5D 00 03 58 70"},
        FrameCase{"00 06 02 5D 00 03", "00 06 02 5D 00 03 58 70"},
        FrameCase{" 00 03 00 28 00 08 ", "00 03 00 28 00 08 C5 D5"},
        FrameCase{"0 3 0 28 0 8", "00 03 00 28 00 08 C5 D5"},
        FrameCase{"00 10 02 58 00 08 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                  "00 10 02 58 00 08 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 DA A6"}));

TEST(FrameCodec, ReplyCheckPassesAndFailsOnOneChangedByte)
{
    // The second frame changes one data byte and fails. The third keeps that change with a new
    // last pair and passes, so the check takes the data and the last two bytes together.
    EXPECT_TRUE(CheckCRC(Bytes("00 03 02 00 FA 05 C7"), 7));
    EXPECT_FALSE(CheckCRC(Bytes("00 03 02 00 FB 05 C7"), 7));
    EXPECT_TRUE(CheckCRC(Bytes("00 03 02 00 FB C4 07"), 7));
}

TEST(FrameCodec, CheckCrcNeedsThreeBytesAndCoversExactlyOneWithThree)
{
    // Fewer than three bytes never pass, even with a count equal to the size, and an empty frame
    // with a count of zero fails too.
    EXPECT_FALSE(CheckCRC(Bytes("FF FF"), 2));
    EXPECT_FALSE(CheckCRC(Bytes("00"), 1));
    EXPECT_FALSE(CheckCRC({}, 0));
    ByteFrame one = {0x42, 0, 0};
    // GetCRC over the single data byte writes into the frame's last two bytes, so the three-byte
    // frame passes as a whole.
    GetCRC(one, 1, one[1], one[2]);
    EXPECT_TRUE(CheckCRC(one, 3));
    // A count beyond the frame is never read past: the check fails.
    EXPECT_FALSE(CheckCRC(one, 4));
}

TEST(FrameCodec, CrcOfNothingIsFFFF)
{
    const ByteFrame data = {1, 2, 3};
    // Counts of zero and below, down to the smallest int16, all give FF in both bytes, as if no
    // data were covered.
    for (std::int16_t count : {0, -1, -32768}) {
        std::uint8_t lo = 0, hi = 0;
        GetCRC(data, count, lo, hi);
        EXPECT_EQ(lo, 0xFF);
        EXPECT_EQ(hi, 0xFF);
    }
}

TEST(FrameCodec, HexText)
{
    EXPECT_EQ(GetHEXString({0x0A}), "0A");
    EXPECT_EQ(GetHEXString({}), "");
    EXPECT_EQ(GetHEXString({0x00, 0xff, 0x5d}), "00 FF 5D");
    EXPECT_EQ(GetHEXString(Bytes("00 06 02 5d 00")), "00 06 02 5D 00");
    for (const auto& [byte, text] : {std::pair<std::uint8_t, const char*>{0x00, "00"}, {0x0F, "0F"}, {0xA5, "A5"}, {0xFF, "FF"}})
        EXPECT_EQ(HexByteText(byte), text);
}

TEST(FrameCodec, MalformedTemplatesGiveAnErrorAndNoFrame)
{
    // Refused: empty or blank text, a doubled delimiter, a non-hex digit, three digits, a minus
    // sign, a 0x prefix, and a tab in place of the space.
    for (const char* bad : {"", "   ", "00  03", "00 0G", "00 100", "00 03 -1", "0x 03", "00\t03"}) {
        const auto parsed = GetByteArrForHexString(bad, " ");
        EXPECT_FALSE(parsed.ok()) << '"' << bad << '"';
        EXPECT_TRUE(parsed.bytes.empty()) << '"' << bad << '"';
        std::string why;
        EXPECT_FALSE(BuildFrame(bad, &why).has_value()) << '"' << bad << '"';
        EXPECT_FALSE(why.empty());
    }
}

TEST(FrameCodec, OtherDelimiters)
{
    // The delimiter is the second argument. With a comma, an empty field between two commas is
    // refused, just as a doubled space is.
    const auto parsed = GetByteArrForHexString("01,0a,FF", ",");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.bytes, (ByteFrame{0x01, 0x0A, 0xFF}));
    EXPECT_FALSE(GetByteArrForHexString("01,,02", ",").ok());
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    // Halves go to the even neighbour on both sides of zero, e.g. 2.5 to 2 and 3.5 to 4. Other
    // values round to the nearest, so -2.6 goes to -3.
    const std::pair<double, double> cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2},
                                               {127.5, 128}, {32767.5, 32768}, {2.4, 2}, {-2.6, -3}, {0, 0}};
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(RoundHalfEven(x), expected) << x;
}

}  // namespace
}  // namespace vx
