#pragma once
// What a module holds and reads, as plain values: register contents in the module's own units
// (tenths of a degree, codes), one entry a channel.

#include <array>
#include <cstdint>

#include "module/RegisterMap.h"

namespace vx {

using ChannelValues = std::array<int, kChannels>;

// The settings a commissioning sets.
struct ModuleSettings {
    int address = 0;          // register 0x0001
    int moduleBaudCode = 0;   // low byte of register 0x0003
    ChannelValues types{};    // sensor-type codes
    ChannelValues offsets{};  // tenths

    bool operator==(const ModuleSettings& other) const
    {
        return address == other.address && moduleBaudCode == other.moduleBaudCode && types == other.types &&
               offsets == other.offsets;
    }
    bool operator!=(const ModuleSettings& other) const { return !(*this == other); }
};

// Everything `read all` gives.
struct ModuleSnapshot {
    ModuleSettings settings;
    ChannelValues temperatures{};  // tenths; kTemperatureFaultMarker for an open sensor
    int moduleTemperature = 0;     // tenths
};

}  // namespace vx
