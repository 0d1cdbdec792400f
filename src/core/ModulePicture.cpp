/*
 * Keeps the last known value of each module setting and announces new values through OnReported.
 * Every route in ends in report: a full settings read, a single offset, or a run of raw registers
 * turned into values by FromRegisters. report drops entries whose channel does not fit their
 * setting, stores the rest by slot, and raises one event with what it kept.
 */
#include "core/ModulePicture.h"

#include "module/RegisterMap.h"
#include "module/Values.h"

namespace vx {

// Flat layout: the address in slot 0, the baud-rate code in 1, then the offsets of channels 1
// onward, then the sensor types; the offset of channel 3 is slot 4.
std::size_t ModulePicture::slot(Setting setting, int channel)
{
    switch (setting) {
    case Setting::Address:
        return 0;
    case Setting::ModuleBaudCode:
        return 1;
    case Setting::Offset:
        return 2 + static_cast<std::size_t>(channel - 1);
    case Setting::SensorType:
        return 2 + kChannels + static_cast<std::size_t>(channel - 1);
    }
    return 0;
}

namespace {

// Per-channel settings need a channel from 1 to kChannels; the address and the baud code must
// carry channel 0.
bool Valid(const ModulePicture::Value& v)
{
    using S = ModulePicture::Setting;
    if (v.setting == S::Offset || v.setting == S::SensorType)
        return v.channel >= 1 && v.channel <= kChannels;
    return v.channel == 0;
}

}  // namespace

void ModulePicture::report(const Report& report)
{
    // The event carries only the stored entries, with the caller's origin and written flag; a
    // report with nothing valid raises no event.
    Report kept{report.origin, report.written, {}};
    for (const Value& v : report.values) {
        if (!Valid(v))
            continue;
        m_values[slot(v.setting, v.channel)] = v.value;
        kept.values.push_back(v);
    }
    if (!kept.values.empty())
        OnReported.raise(kept);
}

void ModulePicture::settingsRead(Origin origin, const ModuleSettings& settings)
{
    Report r{origin, false, {}};
    r.values.push_back({Setting::Address, 0, settings.address});
    r.values.push_back({Setting::ModuleBaudCode, 0, settings.moduleBaudCode});
    for (int ch = 1; ch <= kChannels; ++ch)
        r.values.push_back({Setting::SensorType, ch, settings.types[static_cast<std::size_t>(ch - 1)]});
    for (int ch = 1; ch <= kChannels; ++ch)
        r.values.push_back({Setting::Offset, ch, settings.offsets[static_cast<std::size_t>(ch - 1)]});
    report(r);
}

void ModulePicture::offsetKnown(Origin origin, int channel, int tenths, bool written)
{
    report(Report{origin, written, {{Setting::Offset, channel, tenths}}});
}

// Registers outside the four known settings are skipped; the baud code keeps its low byte, and
// offsets go through SignedValue. With `first` at the first offset register, three words give the
// offsets of channels 1, 2 and 3.
std::vector<ModulePicture::Value> ModulePicture::FromRegisters(std::uint16_t first,
                                                             const std::vector<std::uint16_t>& registers)
{
    std::vector<Value> values;
    for (std::size_t i = 0; i < registers.size(); ++i) {
        const unsigned reg = first + static_cast<unsigned>(i);
        const std::uint16_t raw = registers[i];
        if (reg == Reg::kStationAddress)
            values.push_back({Setting::Address, 0, raw});
        else if (reg == Reg::kModuleBaudCode)
            values.push_back({Setting::ModuleBaudCode, 0, raw & 0xFF});
        else if (reg >= Reg::kOffset1 && reg < Reg::kOffset1 + kChannels)
            values.push_back({Setting::Offset, static_cast<int>(reg - Reg::kOffset1) + 1, SignedValue(raw)});
        else if (reg >= Reg::kSensorType1 && reg < Reg::kSensorType1 + kChannels)
            values.push_back({Setting::SensorType, static_cast<int>(reg - Reg::kSensorType1) + 1, raw});
    }
    return values;
}

// Empty for a channel that does not fit the setting, or where the slot holds no value.
std::optional<int> ModulePicture::value(Setting setting, int channel) const
{
    if (!Valid(Value{setting, channel, 0}))
        return std::nullopt;
    return m_values[slot(setting, channel)];
}

void ModulePicture::clear()
{
    for (std::optional<int>& v : m_values)
        v.reset();
}

}  // namespace vx
