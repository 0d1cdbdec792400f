/*
 * Writes the readings log as CSV. The log starts with "# key,value" header lines on the session
 * and the module settings, then a column line (time, one column per channel, status). After that
 * comes one row per poll. A reading row leaves status empty, and a missed row leaves every channel
 * empty and puts the reason in status, so both kinds of row have the same number of fields.
 */
#include "monitor/ReadingLog.h"

#include "core/CommissioningRecord.h"
#include "module/RegisterMap.h"
#include "module/Values.h"

namespace vx {

namespace {
constexpr const char* kEnd = "\r\n";

std::string Line(const std::string& key, const std::string& value) { return "# " + key + "," + value + kEnd; }
}  // namespace

// Sensor fault values are written as the word "open" instead of a number.
std::string TemperatureField(int tenths) { return IsSensorFault(tenths) ? "open" : TenthsFixedText(tenths); }

std::string ReadingLogHeader(const ReadingLogInfo& info)
{
    std::string header = std::string("# VX36-M readings") + kEnd;
    header += Line("started", IsoTime(info.started));
    header += Line("port", CsvText(info.port.name));
    header += Line("device", CsvText(info.port.device));
    header += Line("baud", std::to_string(info.port.baud));
    header += Line("station", std::to_string(info.station));
    // An interval of 0 means polling back to back.
    header += Line("poll interval", info.intervalMs > 0 ? std::to_string(info.intervalMs) + " ms" : "as fast as the line allows");
    if (info.settings) {
        const ModuleSettings& s = *info.settings;
        header += Line("module address", std::to_string(s.address));
        const std::optional<std::int32_t> rate = RateOfBaudCode(s.baudCode);
        // The rate is appended in parentheses only when the baud code is a known one.
        header += Line("module baud code", std::to_string(s.baudCode) + (rate ? " (" + std::to_string(*rate) + ")" : ""));
        std::string types;
        std::string offsets;
        for (int ch = 0; ch < kChannels; ++ch) {
            const int code = s.types[static_cast<std::size_t>(ch)];
            // No comma goes before the first channel; joined this way, types and offsets each
            // spread over one column per channel after the key.
            types += (ch ? "," : "") + SensorTypeName(code).value_or("code " + std::to_string(code));
            offsets += (ch ? "," : "") + TenthsFixedText(s.offsets[static_cast<std::size_t>(ch)]);
        }
        header += Line("sensor types", types);
        header += Line("offsets", offsets);
    } else {
        header += Line("module settings", "not read");
    }
    header += "time";
    for (int ch = 1; ch <= kChannels; ++ch)
        header += ",ch" + std::to_string(ch);
    return header + ",status" + kEnd;
}

std::string ReadingLogRow(const WallTime& time, const ChannelValues& tenths)
{
    std::string row = IsoTime(time);
    for (const int value : tenths)
        row += "," + TemperatureField(value);
    // The trailing comma leaves the status field empty.
    return row + "," + kEnd;
}

std::string ReadingLogMissedRow(const WallTime& time, const std::string& why)
{
    // The time, kChannels commas (kChannels empty channel fields) and one more comma before the
    // reason; with 8 channels this gives ten fields, matching the column line.
    return IsoTime(time) + std::string(kChannels, ',') + "," + CsvText(why) + kEnd;
}

}  // namespace vx
