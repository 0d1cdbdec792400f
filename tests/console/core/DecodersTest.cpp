/*
 * Checks that the console's reply decoding is correct. Two-byte values are turned into signed
 * numbers, each read code's reply becomes control updates through the operation looked up for that
 * code, and the table of read operations maps codes to operations one-to-one. Each reply body is
 * given without its check bytes, and `WithCrc` appends them before decoding.
 */
#include <gtest/gtest.h>

#include "console/Decoders.h"
#include "console/ReadOperations.h"
#include "support/Frames.h"

namespace vx {
namespace {

using test::WithCrc;

// `byte_to_Integer` joins the first byte as high and the second as low into a signed 16-bit value.
// For example, 0xFF,0xFB is 0xFFFB, which is 65531 - 65536 = -5, and 0x80,0x00 gives the minimum,
// -32768.
TEST(ByteToInteger, SignedSixteenBit)
{
    const struct {
        std::uint8_t a, b;
        float value;
    } cases[] = {{0x00, 0xFD, 253}, {0xFF, 0xFB, -5}, {0xF8, 0x00, -2048}, {0x7F, 0xFF, 32767}, {0x80, 0x00, -32768}};
    for (const auto& c : cases) {
        // The 99 preset is none of the expected values, so a call that left `Nums` unwritten fails
        // every case.
        float Nums = 99;
        byte_to_Integer(Nums, c.a, c.b);
        EXPECT_EQ(Nums, c.value);
    }
}

using U = ControlUpdate;

struct DecodeCase {
    const char* what;
    int code;
    ByteFrame body;  // the reply without its CRC
    ControlUpdates expected;
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

// The case's code selects the operation, and that operation's own decoder and target controls do
// the decoding. A code with no operation stops the case at the `ASSERT_NE`.
TEST_P(DecodeTable, ReplyBecomesControlUpdates)
{
    const DecodeCase& c = GetParam();
    const ReadOperation* op = ReadOperationForCode(c.code);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(Decode(op->decoder, WithCrc(c.body), op->targets), c.expected);
}

std::string CaseName(const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.what; }

// Values are tenths: 0x00FD is 253 and shows "25.3". For temperatures only, 0xF800 shows as an
// error, while an offset shows it as a number (-2048 gives -204.8). The baud code uses only the
// low byte, so 0x0105 selects 5 and 12 selects nothing. A single sensor read with 0x0101 selects
// nothing, yet in the read-all reply the 1,1 register selects 1 and the 0,5 register updates
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Decoders, DecodeTable,
    ::testing::Values(
        DecodeCase{"Temp253", 2, {0, 3, 2, 0x00, 0xFD}, {U::Text("CH1", "25.3")}},
        DecodeCase{"Temp250", 2, {0, 3, 2, 0x00, 0xFA}, {U::Text("CH1", "25")}},
        DecodeCase{"TempMinusHalf", 2, {0, 3, 2, 0xFF, 0xFB}, {U::Text("CH1", "-0.5")}},
        DecodeCase{"TempFault", 2, {0, 3, 2, 0xF8, 0x00}, {U::Text("CH1", "错误")}},
        DecodeCase{"TempCh5UsesCode11", 11, {0, 3, 2, 0x00, 0x05}, {U::Text("CH5", "0.5")}},
        DecodeCase{"ModuleTemperature", 8, {0, 3, 2, 0x01, 0x38}, {U::Text("NtcTemp", "31.2")}},
        DecodeCase{"AllTempsFaultOnlyInCh4",
                   6,
                   {0, 3, 16, 0, 1, 0, 2, 0, 3, 0xF8, 0x00, 0, 5, 0, 6, 0, 7, 0xFF, 0xFF},
                   {U::Text("CH1", "0.1"), U::Text("CH2", "0.2"), U::Text("CH3", "0.3"), U::Text("CH4", "错误"),
                    U::Text("CH5", "0.5"), U::Text("CH6", "0.6"), U::Text("CH7", "0.7"), U::Text("CH8", "-0.1")}},
        // A one-register reply under the read-all code: the other seven keep their blank.
        DecodeCase{"AllTempsShortReply", 6, {0, 3, 2, 0x00, 0xFD}, {U::Text("CH1", "25.3")}},
        DecodeCase{"OffsetHasNoFaultMarker", 31, {0, 3, 2, 0xF8, 0x00}, {U::Text("just1", "-204.8")}},
        DecodeCase{"OffsetMinus128", 31, {0, 3, 2, 0xFF, 0x80}, {U::Text("just1", "-12.8")}},
        DecodeCase{"Offset127", 38, {0, 3, 2, 0x00, 0x7F}, {U::Text("just8", "12.7")}},
        DecodeCase{"AllOffsetsThreeRegisters",
                   39,
                   {0, 3, 6, 0, 1, 0xFF, 0xFF, 0, 0},
                   {U::Text("just1", "0.1"), U::Text("just2", "-0.1"), U::Text("just3", "0")}},
        DecodeCase{"Address300", 9, {0, 3, 2, 0x01, 0x2C}, {U::Text("fhGPRSaddr", "300")}},
        DecodeCase{"Address65535", 9, {0, 3, 2, 0xFF, 0xFF}, {U::Text("fhGPRSaddr", "65535")}},
        DecodeCase{"ModuleBaudCode5", 10, {0, 3, 2, 0x00, 0x05}, {U::Select("bt", 5)}},
        DecodeCase{"ModuleBaudCodeHighByteIgnored", 10, {0, 3, 2, 0x01, 0x05}, {U::Select("bt", 5)}},
        DecodeCase{"ModuleBaudCode8GoesToTheGuard", 10, {0, 3, 2, 0x00, 0x08}, {U::Select("bt", 8)}},
        DecodeCase{"ModuleBaudCode12NamesNoEntry", 10, {0, 3, 2, 0x00, 0x0C}, {}},
        DecodeCase{"SensorPt1000", 20, {0, 3, 2, 0x00, 0x01}, {U::Select("Array_type_CH1", 1)}},
        DecodeCase{"SensorWholeRegister0101", 20, {0, 3, 2, 0x01, 0x01}, {}},
        DecodeCase{"Sensor2", 27, {0, 3, 2, 0x00, 0x02}, {}},
        DecodeCase{"AllSensorsLowBytes",
                   28,
                   {0, 3, 16, 0, 0, 0, 1, 1, 1, 0, 5, 0, 0, 0, 0, 0, 0, 0, 1},
                   {U::Select("Array_type_CH1", 0), U::Select("Array_type_CH2", 1), U::Select("Array_type_CH3", 1),
                    U::Select("Array_type_CH5", 0), U::Select("Array_type_CH6", 0), U::Select("Array_type_CH7", 0),
                    U::Select("Array_type_CH8", 1)}}),
    CaseName);

// Codes 0, -1 and 7 must find no operation.
TEST(ReadOperations, ThirtyButtonsEachWithItsOwnCode)
{
    const auto& ops = ReadOperations();
    EXPECT_EQ(ops.size(), 30u);
    for (const auto& op : ops) {
        EXPECT_EQ(ReadOperationForCode(op.code), &op) << op.button;
        EXPECT_TRUE(BuildFrame(op.hexTemplate).has_value()) << op.button;
    }
    EXPECT_EQ(ReadOperationForCode(0), nullptr);
    EXPECT_EQ(ReadOperationForCode(-1), nullptr);
    EXPECT_EQ(ReadOperationForCode(7), nullptr);
}

}  // namespace
}  // namespace vx
