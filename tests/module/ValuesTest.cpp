/*
 * Checks the conversions between the module's raw register words, tenths of a degree and text:
 * signed decoding and its fault marker, rounding of degrees, parsing of typed values, rendering
 * with and without a fixed decimal, the module's offset and station ranges, and its tables of baud
 * codes and sensor types. Each test calls free functions directly, with no shared state and no
 * order between tests.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "module/RegisterMap.h"
#include "module/Values.h"

namespace vx {
namespace {

TEST(TenthsText, EverySixteenBitValueMatchesTheSinglePrecisionRendering)
{
    // Trailing zeros drop, so 250 gives "25", not "25.0"; both ends of the signed 16-bit range are
    // included.
    const std::pair<int, const char*> examples[] = {{253, "25.3"},    {250, "25"},     {5, "0.5"},
                                                    {-5, "-0.5"},     {-1, "-0.1"},    {0, "0"},
                                                    {-2048, "-204.8"}, {32767, "3276.7"}, {-32768, "-3276.8"}};
    for (const auto& [value, text] : examples)
        EXPECT_EQ(TenthsText(value), text) << value;
    // Seven significant digits of the single-precision quotient give the same text for all values.
    for (int v = -32768; v <= 32767; ++v) {
        char buf[32];
        // The float quotient printed to seven significant digits: 253 gives 25.3f, whose seven
        // digits read 25.30000, and %g drops the trailing zeros to "25.3".
        std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(static_cast<float>(v) / 10.0f));
        std::string expected = buf;
        if (expected == "-0")
            expected = "0";
        // ASSERT rather than EXPECT, so a mismatch stops the loop instead of logging up to 65536
        // failures.
        ASSERT_EQ(TenthsText(v), expected) << v;
    }
}

TEST(Values, SignedValueAndFault)
{
    EXPECT_EQ(SignedValue(0x00FD), 253);
    EXPECT_EQ(SignedValue(0xFFFB), -5);
    EXPECT_EQ(SignedValue(0x8000), -32768);
    EXPECT_EQ(SignedValue(RegisterValue(0xF8, 0x00)), kTemperatureFaultMarker);
    // 0xF800 is -2048 as a signed 16-bit word; one tenth above it, -2047, is an ordinary reading
    // and no fault.
    EXPECT_TRUE(IsSensorFault(SignedValue(0xF800)));
    EXPECT_FALSE(IsSensorFault(-2047));
}

TEST(Values, DegreesToTenthsRoundsHalfToEvenAndStaysInSixteenBits)
{
    // Degrees times ten, rounded half to even: 0.25 gives 2.5 and rounds to 2, and 12.75 gives
    // 127.5 and rounds to 128. 3276.75 gives 32767.5, which rounds to 32768, past the signed
    // 16-bit top, so nothing is returned.
    const std::pair<double, std::optional<int>> cases[] = {
        {-0.5, -5},  {0.25, 2},   {0.35, 4},          {-0.25, -2},          {12.75, 128},
        {0.05, 0},   {3276.7, 32767}, {-3276.8, -32768}, {3276.75, std::nullopt}, {1e300, std::nullopt}};
    for (const auto& [degrees, tenths] : cases)
        EXPECT_EQ(DegreesToTenths(degrees), tenths) << degrees;
}

TEST(Values, WholeTenthsAreTakenAndASecondDecimalIsRefused)
{
    // Text must hold whole tenths: "0.30" is taken as 3 because its second decimal is zero, "1.25"
    // and "-0.05" are refused, a comma is no decimal point, and "3276.8" would be 32768 tenths,
    // past the signed 16-bit top.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"1.5", 15},    {"-0.1", -1},   {" 12 ", 120},  {"+3.0", 30},          {"0.30", 3},
        {"1.25", std::nullopt}, {"-0.05", std::nullopt}, {"1,5", std::nullopt}, {"", std::nullopt},
        {"3276.7", 32767}, {"3276.8", std::nullopt}};
    for (const auto& [text, tenths] : cases)
        EXPECT_EQ(ParseWholeTenths(text), tenths) << text;
}

TEST(Values, FixedTextHasOneDecimal)
{
    // Unlike TenthsText, the one decimal always stays: 250 gives "25.0" and 0 gives "0.0".
    const std::pair<int, const char*> cases[] = {{250, "25.0"}, {253, "25.3"}, {-5, "-0.5"}, {0, "0.0"}, {-2048, "-204.8"}};
    for (const auto& [tenths, text] : cases)
        EXPECT_EQ(TenthsFixedText(tenths), text) << tenths;
}

TEST(Values, ModuleRanges)
{
    EXPECT_TRUE(OffsetInModuleRange(-128));
    EXPECT_TRUE(OffsetInModuleRange(127));
    EXPECT_FALSE(OffsetInModuleRange(128));
    EXPECT_FALSE(OffsetInModuleRange(-129));
    // Offsets are tenths, so the raw range -128 to 127 reads as -12.8 ~ 12.7.
    EXPECT_EQ(OffsetRangeText(), "-12.8 ~ 12.7");
    // Station addresses run from 1 to 247; 0 and 248 are outside.
    EXPECT_FALSE(StationInModuleRange(0));
    EXPECT_TRUE(StationInModuleRange(1));
    EXPECT_TRUE(StationInModuleRange(247));
    EXPECT_FALSE(StationInModuleRange(248));
}

TEST(Values, ModuleBaudCodes)
{
    EXPECT_EQ(RunnableModuleBaudCode(9600), 5);
    EXPECT_EQ(RunnableModuleBaudCode(300), 0);
    EXPECT_EQ(RunnableModuleBaudCode(38400), 7);
    EXPECT_EQ(RunnableModuleBaudCode(57600), std::nullopt);  // listed, but the module does not run at it
    // 57600 still has a code in the table, 10, so the lookup that ignores whether the module runs
    // at that rate finds it; 14400 has no code.
    EXPECT_EQ(ModuleBaudCodeOfRate(57600), 10);
    EXPECT_EQ(ModuleBaudCodeOfRate(14400), std::nullopt);
    EXPECT_EQ(RateOfModuleBaudCode(7), 38400);
    // Codes past the table and negative codes give no rate.
    EXPECT_EQ(RateOfModuleBaudCode(12), std::nullopt);
    EXPECT_EQ(RateOfModuleBaudCode(-1), std::nullopt);
}

TEST(Values, SensorTypes)
{
    // Names match in either case; SensorTypeName returns them in upper case, and a code with no
    // name returns nothing.
    EXPECT_EQ(SensorTypeCode("pt100"), 0);
    EXPECT_EQ(SensorTypeCode("PT1000"), 1);
    EXPECT_EQ(SensorTypeCode("pt10"), std::nullopt);
    EXPECT_EQ(SensorTypeName(1), "PT1000");
    EXPECT_EQ(SensorTypeName(2), std::nullopt);
}

}  // namespace
}  // namespace vx
