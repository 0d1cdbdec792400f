#pragma once
// A profile: the settings to give a module, as a small INI file a person can read and edit.
//
//   [Module]
//   Address = 1
//   BaudRate = 9600
//   [SensorTypes]
//   CH1 = PT100
//   [Offsets]
//   CH1 = 0.0
//
// Every line may be left out: what a profile does not name, the module keeps. Blank lines and lines
// starting with ';' or '#' are comments; names of sections and keys are read in either case.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/ModuleData.h"

namespace vx {

struct Profile {
    std::optional<int> address;
    std::optional<std::int32_t> baudRate;
    std::array<std::optional<int>, kChannels> types{};    // codes
    std::array<std::optional<int>, kChannels> offsets{};  // tenths

    bool empty() const;
    // The settings a module holding `current` has once this profile is applied.
    ModuleSettings appliedTo(const ModuleSettings& current) const;
};

struct ProfileParse {
    std::optional<Profile> profile;
    int errorLine = 0;  // 1-based; 0 when the error is not on one line
    std::string error;
};

// Reads a profile; every value is checked against what the module takes, so that a profile that
// reads is one that can be written. A key given twice (in one section) is an error naming both
// lines; what an error repeats of the text is made printable (PrintableProfileText).
ProfileParse ParseProfile(const std::string& text);

// A piece of a profile's text as an error may repeat it: control characters as \xNN, and cut after
// 40 characters ("...").
std::string PrintableProfileText(const std::string& text);

// Whether a profile made from a module's settings names its station address. A profile is made to
// be applied to other modules, and on a shared bus each needs its own address: the address is left
// out (as a comment that names it) unless asked for.
enum class ProfileAddress { LeftOut, Included };

// The profile that gives a module `settings`, with `comment` (lines) at its head.
std::string FormatProfile(const ModuleSettings& settings, const std::string& comment,
                          ProfileAddress address = ProfileAddress::LeftOut);

}  // namespace vx
