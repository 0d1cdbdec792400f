/*
 * Turns profile text into a Profile and a module's settings back into profile text. ParseProfile
 * walks the IniReader's lines, keeping the current section, and checks each value against what the
 * module takes. The first bad line ends the parse with its number and a message, and no profile is
 * returned. FormatProfile writes each setting as a KEY = VALUE line, or as a comment line when the
 * value would not be accepted. appliedTo lays a parsed profile over a module's current settings.
 */
#include "core/Profile.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "codec/Text.h"
#include "core/IniReader.h"
#include "module/Values.h"

namespace vx {

namespace {

// "CH3" → 3, for channels 1 to 8 only.
std::optional<int> ChannelKey(const std::string& key)
{
    // Lower-casing makes "Ch5" and "cH5" the same key. The length check turns away "CH9" and
    // "CH10". For "Ch5", "ch5" gives '5' - '0' = 5.
    const std::string lower = Lower(key);
    if (lower.size() != 3 || lower.compare(0, 2, "ch") != 0 || lower[2] < '1' || lower[2] > '8')
        return std::nullopt;
    return lower[2] - '0';
}

// Longest piece of a profile's text an error repeats.
constexpr std::size_t kLongestEcho = 40;

}  // namespace

// Forty characters are kept and the rest become "...": 45 ASCII letters give the first 40 plus
// "...", and exactly 40 are kept whole with no "...". Bytes from 0x80 up pass through unchanged.
std::string PrintableProfileText(const std::string& text)
{
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Characters, not bytes, are counted: the rest of a UTF-8 sequence stays with its start.
        const bool continuation = (byte & 0xC0) == 0x80;
        // The cut is made only when a 41st character starts, so the continuation bytes of the 40th
        // are still copied.
        if (!continuation && characters == kLongestEcho) {
            shown += "...";
            break;
        }
        if (!continuation)
            ++characters;
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            // A tab comes out as "\x09". The buffer of 8 holds the four characters plus the
            // terminator.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

// True only when the profile names nothing at all; appliedTo then returns the current settings
// unchanged.
bool Profile::empty() const
{
    auto none = [](const std::optional<int>& v) { return !v; };
    return !address && !baudRate && std::all_of(types.begin(), types.end(), none) &&
           std::all_of(offsets.begin(), offsets.end(), none);
}

ModuleSettings Profile::appliedTo(const ModuleSettings& current) const
{
    ModuleSettings result = current;
    if (address)
        result.address = *address;
    if (baudRate)
        result.moduleBaudCode = RunnableModuleBaudCode(*baudRate).value_or(current.moduleBaudCode);
    for (std::size_t i = 0; i < kChannels; ++i) {
        if (types[i])
            result.types[i] = *types[i];
        if (offsets[i])
            result.offsets[i] = *offsets[i];
    }
    return result;
}

ProfileParse ParseProfile(const std::string& text)
{
    ProfileParse parse;
    Profile profile;
    std::string section;
    IniReader reader(text);
    IniLine line;
    // line is captured by reference, so the error carries the number of the line being read. The
    // result returned has no profile set.
    auto fail = [&](const std::string& error) {
        parse.errorLine = line.number;
        parse.error = error;
        return parse;
    };
    // Where each key was given, by section and key in lower case: a key given twice is an error.
    IniKeys given;
    while (reader.next(line)) {
        if (line.kind == IniLine::Kind::UnclosedSection)
            return fail("a section name needs a closing ']'");
        if (line.kind == IniLine::Kind::Section) {
            // The section is kept lower-case for the lines that follow it, so [MODULE] and
            // [Module] are the same section.
            section = Lower(line.name);
            if (section != "module" && section != "sensortypes" && section != "offsets")
                return fail("unknown section [" + PrintableProfileText(line.name) +
                            "]: the sections are [Module], [SensorTypes] and [Offsets]");
            continue;
        }
        if (line.kind == IniLine::Kind::NoEquals)
            return fail("expected KEY = VALUE");
        const std::string& key = line.key;
        const std::string& value = line.value;
        // What an error repeats of the line.
        const std::string keyShown = PrintableProfileText(key);
        const std::string valueShown = PrintableProfileText(value);
        if (section.empty())
            return fail("\"" + keyShown + "\" comes before any section");
        // The key is section plus lower-cased key. So CH1 may appear once in [SensorTypes] and
        // once in [Offsets]. "ch1" and "CH1" in one section clash, and so does CH1 in two separate
        // [Offsets] blocks.
        if (const std::optional<int> earlier = given.earlier(section + "/" + Lower(key), line.number))
            return fail(keyShown + " is given twice, on lines " + std::to_string(*earlier) + " and " +
                        std::to_string(line.number) + ": keep one");
        if (section == "module") {
            if (Lower(key) == "address") {
                const std::optional<long> address = WholeNumber(value);
                if (!address || !StationInModuleRange(*address))
                    return fail("Address = " + valueShown + ": the module takes a station address from 1 to 247");
                // The cast comes after the range check, so the value fits in an int.
                profile.address = static_cast<int>(*address);
            } else if (Lower(key) == "baudrate") {
                const std::optional<long> rate = WholeNumber(value);
                if (!rate || !RunnableModuleBaudCode(static_cast<std::int32_t>(*rate)))
                    return fail("BaudRate = " + valueShown +
                                ": the module runs at 1200, 2400, 4800, 9600, 19200 or 38400 bit/s (300 and 600 are "
                                "not supported by its maker but can be written too)");
                // The rate is stored in bit/s. The code is worked out again in appliedTo.
                profile.baudRate = static_cast<std::int32_t>(*rate);
            } else {
                return fail("unknown key \"" + keyShown + "\" in [Module]: the keys are Address and BaudRate");
            }
            continue;
        }
        // Both [SensorTypes] and [Offsets] take only CH1 to CH8.
        const std::optional<int> channel = ChannelKey(key);
        if (!channel)
            return fail("unknown key \"" + keyShown + "\": the keys are CH1 to CH8");
        // Channels 1 to 8 become indexes 0 to 7.
        const auto index = static_cast<std::size_t>(*channel - 1);
        if (section == "sensortypes") {
            const std::optional<int> code = SensorTypeCode(value);
            if (!code)
                return fail(keyShown + " = " + valueShown + ": the sensor types are PT100 and PT1000");
            profile.types[index] = *code;
        } else {
            // The offset is kept as tenths of a degree, as the module's register holds it.
            const std::optional<int> tenths = ParseWholeTenths(value);
            if (!tenths || !OffsetInModuleRange(*tenths))
                return fail(keyShown + " = " + valueShown + ": an offset is in °C with at most one decimal, from " +
                            OffsetRangeText());
            profile.offsets[index] = *tenths;
        }
    }
    // Reaching the end without an error gives a profile. Empty text, or text made only of
    // comments, gives an empty profile rather than an error.
    parse.profile = profile;
    return parse;
}

std::string FormatProfile(const ModuleSettings& settings, const std::string& comment, ProfileAddress address)
{
    std::ostringstream out;
    std::istringstream commentLines(comment);
    std::string line;
    // Each comment line gets a "; " prefix so a parse skips it. An empty comment writes no lines.
    while (std::getline(commentLines, line))
        out << "; " << line << "\n";
    out << "; Leave out a line to keep what the module has. Offsets in °C (" << OffsetRangeText()
        << "), sensor types PT100 or PT1000,\n"
        << "; station address 1 to 247, baud rate 1200 to 38400 bit/s (300 and 600 are not supported by the\n"
        << "; module's maker, but can be written).\n\n"
        << "[Module]\n";
    // When the address is left out, it is still written as ";Address = N". A parse skips that
    // line, and deleting the ';' makes it apply.
    if (address == ProfileAddress::Included)
        out << "Address = " << settings.address << "\n";
    else
        out << "; The station address is left out, so that the modules this profile is applied to keep their\n"
            << "; own (on a shared bus each needs its own). This module's is " << settings.address
            << "; to apply an address, remove the ';' below.\n"
            << ";Address = " << settings.address << "\n";
    // A rate line is written only when the code maps to a rate the module runs at. Otherwise a
    // comment line is written, so a profile read back from this text leaves the module's rate
    // alone.
    if (const std::optional<std::int32_t> rate = RateOfModuleBaudCode(settings.moduleBaudCode);
        rate && RunnableModuleBaudCode(*rate))
        out << "BaudRate = " << *rate << "\n";
    else
        out << "; the module holds baud-rate code " << settings.moduleBaudCode << ", which names no rate it runs at\n";
    out << "\n[SensorTypes]\n";
    for (std::size_t i = 0; i < kChannels; ++i) {
        // A code with no type name becomes a comment line, so the channel is left out of the
        // profile.
        if (const std::optional<std::string> name = SensorTypeName(settings.types[i]))
            out << "CH" << i + 1 << " = " << *name << "\n";
        else
            out << "; CH" << i + 1 << " holds sensor-type code " << settings.types[i] << ", which names no type\n";
    }
    out << "\n[Offsets]\n";
    for (std::size_t i = 0; i < kChannels; ++i) {
        // An offset outside the module's range is kept only as a comment, so ParseProfile would
        // not reject the profile for it.
        if (OffsetInModuleRange(settings.offsets[i]))
            out << "CH" << i + 1 << " = " << TenthsFixedText(settings.offsets[i]) << "\n";
        else
            out << "; CH" << i + 1 << " holds offset " << TenthsFixedText(settings.offsets[i])
                << ", outside the module's range\n";
    }
    return out.str();
}

}  // namespace vx
