/*
 * Profile text is checked both ways: FormatProfile writes module settings as sections of KEY =
 * VALUE lines, and ParseProfile reads them back into a Profile whose appliedTo lays it over
 * settings. Formatting and then parsing gives the same settings again; the station address is
 * written only as a commented line unless asked for; what a profile leaves out keeps the module's
 * value; bad text is refused with its line and a message; and codes that no profile value can name
 * are written as comments only.
 */
#include <gtest/gtest.h>

#include "core/Profile.h"

namespace vx {
namespace {

// Offsets are in tenths of a degree (15 is written as 1.5), and 127 and -128 are the two ends of
// the range the parser takes; baud-rate code 6 is written as 19200.
ModuleSettings Sample()
{
    ModuleSettings s;
    s.address = 17;
    s.moduleBaudCode = 6;
    s.types = {0, 1, 0, 1, 1, 0, 0, 1};
    s.offsets = {0, 15, -5, 127, -128, 1, -1, 0};
    return s;
}

TEST(Profile, SavedSettingsReadBackAsAProfileThatGivesTheSameSettings)
{
    const std::string text = FormatProfile(Sample(), "VX36-M settings\nfrom COM1 at 19200 bit/s", ProfileAddress::Included);
    // Each line of the header text is written as a comment of its own at the very start, with "; "
    // in front of it.
    EXPECT_EQ(text.rfind("; VX36-M settings\n; from COM1 at 19200 bit/s\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nAddress = 17\nBaudRate = 19200\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CH2 = 1.5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CH4 = PT1000\n"), std::string::npos) << text;
    const ProfileParse parse = ParseProfile(text);
    ASSERT_TRUE(parse.profile) << parse.errorLine << ": " << parse.error;
    // Every setting is in the text, so laying it over default settings gives back all of Sample.
    EXPECT_EQ(parse.profile->appliedTo(ModuleSettings{}), Sample());
}

// A profile is applied to other modules: unless asked, it names no station address, only shows it.
TEST(Profile, TheAddressIsLeftOutUnlessAskedFor)
{
    const std::string text = FormatProfile(Sample(), "VX36-M settings");
    EXPECT_EQ(text.find("\nAddress ="), std::string::npos) << text;
    EXPECT_NE(text.find("[Module]\n; The station address is left out, so that the modules this profile is applied to "
                        "keep their\n; own (on a shared bus each needs its own). This module's is 17; to apply an "
                        "address, remove the ';' below.\n;Address = 17\nBaudRate = 19200\n"),
              std::string::npos)
        << text;
    const ProfileParse parse = ParseProfile(text);
    ASSERT_TRUE(parse.profile) << parse.errorLine << ": " << parse.error;
    EXPECT_FALSE(parse.profile->address);
    ModuleSettings other = Sample();
    other.address = 9;
    // With no address in the profile, applying it to a module at station 9 keeps 9.
    EXPECT_EQ(parse.profile->appliedTo(other), other);

    // Removing the ';' names it.
    std::string edited = text;
    // Drops only the ';' itself, so the line reads Address = 17.
    edited.replace(edited.find(";Address = 17"), 1, "");
    const ProfileParse named = ParseProfile(edited);
    ASSERT_TRUE(named.profile) << named.error;
    EXPECT_EQ(named.profile->address, 17);
}

TEST(Profile, WhatAProfileLeavesOutTheModuleKeeps)
{
    // The parse takes a UTF-8 byte-order mark, '#' comments, blank lines, section names and keys
    // in any case, and spaces around the key and value; BaudRate 2400 becomes code 3.
    const ProfileParse parse = ParseProfile("\xEF\xBB\xBF# only two things\n[offsets]\nch3 = -1.5\n\n[MODULE]\n  baudrate=2400  \n");
    ASSERT_TRUE(parse.profile) << parse.error;
    EXPECT_FALSE(parse.profile->empty());
    ModuleSettings expected = Sample();
    // CH3 is index 2, and -1.5 °C is -15 tenths.
    expected.offsets[2] = -15;
    expected.moduleBaudCode = 3;
    EXPECT_EQ(parse.profile->appliedTo(Sample()), expected);
    // A section with no keys, and comments, name nothing, so the profile is empty.
    EXPECT_TRUE(ParseProfile("; nothing\n[Module]\n").profile->empty());
}

TEST(Profile, ValuesTheModuleDoesNotTakeAreRefusedWithTheirLineAndRange)
{
    // Each case pairs a text with the 1-based line of its first error and the message. Blank lines
    // count, so the bad type on the third line is reported at 3.
    const std::pair<const char*, std::pair<int, const char*>> cases[] = {
        {"[Module]\nAddress = 0\n", {2, "Address = 0: the module takes a station address from 1 to 247"}},
        {"[Module]\nAddress = 248\n", {2, "Address = 248: the module takes a station address from 1 to 247"}},
        {"[Module]\nBaudRate = 57600\n",
         {2, "BaudRate = 57600: the module runs at 1200, 2400, 4800, 9600, 19200 or 38400 bit/s (300 and 600 are "
             "not supported by its maker but can be written too)"}},
        {"[Offsets]\nCH1 = 12.8\n", {2, "CH1 = 12.8: an offset is in °C with at most one decimal, from -12.8 ~ 12.7"}},
        {"[Offsets]\nCH1 = 1.25\n", {2, "CH1 = 1.25: an offset is in °C with at most one decimal, from -12.8 ~ 12.7"}},
        {"[Offsets]\nCH9 = 1\n", {2, "unknown key \"CH9\": the keys are CH1 to CH8"}},
        {"[SensorTypes]\n\nCH1 = PT500\n", {3, "CH1 = PT500: the sensor types are PT100 and PT1000"}},
        {"Address = 1\n", {1, "\"Address\" comes before any section"}},
        {"[Module]\nStation = 1\n", {2, "unknown key \"Station\" in [Module]: the keys are Address and BaudRate"}},
        {"[Modul]\n", {1, "unknown section [Modul]: the sections are [Module], [SensorTypes] and [Offsets]"}},
        {"[Module\n", {1, "a section name needs a closing ']'"}},
        {"[Module]\nAddress\n", {2, "expected KEY = VALUE"}},
        // A key given twice, even in another spelling or a repeated section, names both lines.
        {"[Offsets]\nCH1 = 1.0\n[Module]\nAddress = 2\n[offsets]\nch1 = 2.0\n", {6, "ch1 is given twice, on lines 2 and 6: keep one"}},
        {"[Module]\nAddress = 2\n\nADDRESS = 3\n", {4, "ADDRESS is given twice, on lines 2 and 4: keep one"}},
        // What an error repeats is printable: control characters escaped, long values cut.
        {"[Module]\nAddress = 1\x1b[2J\x07\n", {2, "Address = 1\\x1B[2J\\x07: the module takes a station address from 1 to 247"}},
        {"[Offsets]\nCH1 = 1234567890123456789012345678901234567890XYZ\n",
         {2, "CH1 = 1234567890123456789012345678901234567890...: an offset is in °C with at most one decimal, from -12.8 ~ 12.7"}},
    };
    for (const auto& [text, expected] : cases) {
        const ProfileParse parse = ParseProfile(text);
        EXPECT_FALSE(parse.profile) << text;
        EXPECT_EQ(parse.errorLine, expected.first) << text;
        EXPECT_EQ(parse.error, expected.second) << text;
    }
}

TEST(Profile, SettingsNoProfileCanHoldAreSavedAsCommentsNotAsValues)
{
    // Code 9 names no rate and type code 7 names no type, so neither can be written as a value.
    ModuleSettings odd = Sample();
    odd.moduleBaudCode = 9;
    odd.types[0] = 7;
    const std::string text = FormatProfile(odd, "");
    EXPECT_NE(text.find("; the module holds baud-rate code 9, which names no rate it runs at\n"), std::string::npos);
    EXPECT_NE(text.find("; CH1 holds sensor-type code 7, which names no type\n"), std::string::npos);
    const ProfileParse parse = ParseProfile(text);
    ASSERT_TRUE(parse.profile) << parse.error;
    // The comment lines parse to nothing, so applying this profile keeps the module's own rate and
    // CH1 type.
    EXPECT_FALSE(parse.profile->baudRate);
    EXPECT_FALSE(parse.profile->types[0]);
}

}  // namespace
}  // namespace vx
