#pragma once
// What the program knows the module on the line holds: the settings it read from it and the
// writes the module confirmed, whoever asked (the main window, the monitor, a calibration, the
// commissioning record). Every part that talks to the module reports here what it learnt; the main
// window shows it in its boxes, so that no box keeps a value the module no longer has. Reporting
// sends nothing to the module, and nothing here ever does.
//
// Only answers are reported: a read that got its reply, a write the module confirmed (and, for
// the core's writes, read back). A value the module holds is kept as its register gives it:
// offsets in tenths, the baud-rate code (low byte), sensor-type codes, the station address.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/ModuleData.h"
#include "platform/Event.h"

namespace vx {

class ModulePicture {
public:
    enum class Setting { Address, ModuleBaudCode, Offset, SensorType };
    // Who learnt it: the main window's own buttons, the monitor's reading of the settings, a
    // calibration step, the commissioning record's reading.
    enum class Origin { Window, Monitor, Calibration, Record };

    struct Value {
        Setting setting = Setting::Offset;
        int channel = 0;  // 1 to 8 for offsets and sensor types, 0 otherwise
        int value = 0;
        bool operator==(const Value& o) const
        {
            return setting == o.setting && channel == o.channel && value == o.value;
        }
    };

    struct Report {
        Origin origin = Origin::Window;
        bool written = false;  // a confirmed write, rather than a read
        std::vector<Value> values;
    };

    // Takes what a report says and raises OnReported with it (an empty report is dropped).
    void report(const Report& report);
    void settingsRead(Origin origin, const ModuleSettings& settings);
    void offsetKnown(Origin origin, int channel, int tenths, bool written);

    // What `count` registers from `first` (a read's reply or a write's values) say of the settings;
    // registers that are no setting (temperatures) say nothing. The baud-rate code is the low byte.
    static std::vector<Value> FromRegisters(std::uint16_t first, const std::vector<std::uint16_t>& registers);

    // The value last reported for a setting; none when nothing was reported since the last clear().
    std::optional<int> value(Setting setting, int channel = 0) const;
    // The port was closed: the module behind it may be another when it is opened again.
    void clear();

    Event<const Report&> OnReported;

private:
    static std::size_t slot(Setting setting, int channel);

    // Address, baud-rate code, eight offsets, eight sensor types.
    std::optional<int> m_values[2 + 2 * kChannels];
};

}  // namespace vx
