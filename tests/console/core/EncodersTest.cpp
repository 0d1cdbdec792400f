/*
 * Checks the console's encoders that turn typed numbers into register bytes, mostly with tables of
 * input text against the expected result. Each Encode function answers an optional pair of high
 * and low byte texts. Register flattens that to "HH LL" or "none", so a refusal and a value are
 * compared the same way.
 */
#include <gtest/gtest.h>

#include "console/Encoders.h"

namespace vx {
namespace {

std::string Register(const std::optional<RegisterText>& r) { return r ? r->high + " " + r->low : "none"; }

TEST(Encoders, ByteText)
{
    EXPECT_EQ(ByteText(0), "00");
    EXPECT_EQ(ByteText(11), "0B");
    EXPECT_EQ(ByteText(255), "FF");
    // Only the low eight bits count: 256 wraps to 00, -1 to FF and -128 to 80.
    EXPECT_EQ(ByteText(256), "00");
    EXPECT_EQ(ByteText(-1), "FF");
    EXPECT_EQ(ByteText(-128), "80");
}

TEST(Encoders, OffsetTable)
{
    // Text is read as a signed 16-bit count of tenths: 3276.7 gives 32767 (7F FF), while 3276.75
    // rounds up to 32768 and is refused. Halves go as pinned here: 0.25 gives 2, 0.35 gives 4 and
    // 12.75 gives 128.
    const std::pair<const char*, const char*> cases[] = {
        {"-0.5", "FF FB"},    {"1.5", "00 0F"},     {"12.7", "00 7F"},      {"-12.8", "FF 80"},
        {"0.25", "00 02"},    {"0.35", "00 04"},    {"-0.25", "FF FE"},     {"0.05", "00 00"},
        {"12.75", "00 80"},   {"100", "03 E8"},     {"3276.7", "7F FF"},    {"-3276.8", "80 00"},
        {"3276.75", "none"},  {"-3276.9", "none"}, {"0", "00 00"},         {" 1.5 ", "00 0F"},
        {"+1.5", "00 0F"},    {".5", "00 05"},      {"5.", "00 32"},        {"1e1", "00 64"},
        {"-1.5E-1", "FF FE"}, {"", "none"},         {" ", "none"},          {"abc", "none"},
        {"1,5", "none"},      {"1.5.1", "none"},    {"inf", "none"},        {"nan", "none"},
        {"1e400", "none"},    {"--1", "none"},      {"1e", "none"},         {"0x10", "none"},
        {"\t1", "none"},      {".", "none"},        {"-", "none"}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Register(EncodeOffset(text)), expected) << '"' << text << '"';
}

TEST(Encoders, AddressTable)
{
    // The register holds 0 to 65535: an address outside is refused, never cut to 16 bits.
    const std::pair<const char*, const char*> cases[] = {
        {"1", "00 01"},     {"300", "01 2C"},    {"65535", "FF FF"},  {"2.5", "00 02"},    {"3.5", "00 04"},
        {"0", "00 00"},     {"-0.4", "00 00"},   {"65535.4", "FF FF"}, {"65535.5", "none"}, {"65536", "none"},
        {"70000", "none"},  {"-1", "none"},      {"-256", "none"},    {"-300", "none"},    {"-0.6", "none"},
        {"2147483648", "none"}, {"1e10", "none"}, {"", "none"},       {" ", "none"},       {"x1", "none"}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Register(EncodeAddress(text)), expected) << '"' << text << '"';
}

TEST(Encoders, ListIndex)
{
    EXPECT_EQ(Register(EncodeListIndex(0)), "00 00");
    EXPECT_EQ(Register(EncodeListIndex(5)), "00 05");
    EXPECT_EQ(Register(EncodeListIndex(11)), "00 0B");
    // -1 gives 00 FF: the high byte stays 00 and the low byte takes the index's low eight bits.
    EXPECT_EQ(Register(EncodeListIndex(-1)), "00 FF");
}

}  // namespace
}  // namespace vx
