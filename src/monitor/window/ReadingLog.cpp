/*
 * Builds the CSV log's text: a header of "# key,value" lines, the column line, then one row per
 * poll, each line ending in CR LF. Every row, answered or missed, has the column line's field
 * count: the time, one field per channel, and a status.
 */
#include "monitor/window/ReadingLog.h"

#include <QString>

#include "core/CommissioningRecord.h"
#include "module/RegisterMap.h"
#include "module/Values.h"
#include "monitor/window/MonitorTexts.h"

namespace vx {

namespace {

namespace t = text::monitor;

constexpr const char* kEnd = "\r\n";

// Key and value go in unquoted; the values taken from the port pass through CsvText first.
std::string Line(const std::string& key, const std::string& value) { return "# " + key + "," + value + kEnd; }

}  // namespace

// An open-sensor reading is written as the record's open-sensor word instead of a number.
std::string TemperatureField(int tenths) { return IsSensorFault(tenths) ? t::kRecordOpen : TenthsFixedText(tenths); }

std::string ReadingLogHeader(const ReadingLogInfo& info)
{
    std::string header = std::string("# ") + t::kCsvTitle + kEnd;
    header += Line(t::kCsvStarted, IsoTime(info.started));
    header += Line(t::kCsvPort, CsvText(info.port.name));
    header += Line(t::kCsvDevice, CsvText(info.port.device));
    header += Line(t::kCsvBaud, std::to_string(info.port.baud));
    header += Line(t::kCsvStation, std::to_string(info.station));
    // An interval of 0 writes the control's "as fast as the line allows" words instead of a
    // millisecond count.
    header += Line(t::kCsvInterval, info.intervalMs > 0 ? QString::fromUtf8(t::kCsvIntervalMs).arg(info.intervalMs).toStdString()
                                                        : std::string(t::kAsFastAsPossible));
    if (info.settings) {
        const ModuleSettings& s = *info.settings;
        header += Line(t::kCsvModuleAddress, std::to_string(s.address));
        const std::optional<std::int32_t> rate = RateOfModuleBaudCode(s.moduleBaudCode);
        // The rate follows in parentheses only when the code maps to a known rate.
        header += Line(t::kCsvModuleBaudCode, std::to_string(s.moduleBaudCode) + (rate ? " (" + std::to_string(*rate) + ")" : ""));
        std::string types;
        std::string offsets;
        for (int ch = 0; ch < kChannels; ++ch) {
            const int code = s.types[static_cast<std::size_t>(ch)];
            // An unknown type code is written as "? " and its number; the joined lists carry
            // commas, so each spans several fields after its key.
            types += (ch ? "," : "") + SensorTypeName(code).value_or("? " + std::to_string(code));
            offsets += (ch ? "," : "") + TenthsFixedText(s.offsets[static_cast<std::size_t>(ch)]);
        }
        header += Line(t::kCsvSensorTypes, types);
        header += Line(t::kCsvOffsets, offsets);
    } else {
        header += Line(t::kCsvSettingsNotRead, t::kRecordNotRead);
    }
    header += t::kCsvTime;
    for (int ch = 1; ch <= kChannels; ++ch)
        header += ",CH" + std::to_string(ch);
    return header + "," + t::kCsvStatus + kEnd;
}

std::string ReadingLogRow(const WallTime& time, const ChannelValues& tenths)
{
    std::string row = IsoTime(time);
    for (const int value : tenths)
        row += "," + TemperatureField(value);
    // The trailing comma leaves the status field empty for an answered poll.
    return row + "," + kEnd;
}

std::string ReadingLogMissedRow(const WallTime& time, const std::string& why)
{
    // kChannels commas leave every channel field empty, and the extra comma opens the status
    // field, which holds the reason.
    return IsoTime(time) + std::string(kChannels, ',') + "," + CsvText(why) + kEnd;
}

}  // namespace vx
