/*
 * Builds the CSV form of the commissioning record and keeps a span's running statistics. RecordRow
 * joins the fixed fields, the settings read before and after (SettingsFields) and the final
 * temperatures, in the order RecordHeader names them. Only the free-text fields time, port, device
 * and result pass through CsvText. ReadingSpan::add folds each poll into per-channel running
 * statistics and copies them into `channels` at once, so the span is current after every add.
 */
#include "core/CommissioningRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "module/RegisterMap.h"
#include "module/Values.h"

namespace vx {

namespace {

constexpr const char* kEnd = "\r\n";

// Column names for one settings group, each suffixed with `when`: address and baud, then one type
// column per channel, then one offset column per channel, in the order SettingsFields writes its
// values.
std::string SettingsHeader(const std::string& when)
{
    std::string header = "address_" + when + ",baud_" + when;
    for (int ch = 1; ch <= kChannels; ++ch)
        header += ",type" + std::to_string(ch) + "_" + when;
    for (int ch = 1; ch <= kChannels; ++ch)
        header += ",offset" + std::to_string(ch) + "_" + when;
    return header;
}

// The unread case gives 2 + 2·kChannels − 1 commas, so the row keeps its column count; with eight
// channels that is 17 commas for 18 empty fields.
std::string SettingsFields(const std::optional<ModuleSettings>& settings)
{
    // Two fields, eight types and eight offsets: empty when the settings could not be read.
    if (!settings)
        return std::string(2 + 2 * kChannels - 1, ',');
    // A rate code with no known rate is written as "code N" instead of being dropped, so the
    // column still holds something readable.
    const std::optional<std::int32_t> rate = RateOfModuleBaudCode(settings->moduleBaudCode);
    std::string fields = std::to_string(settings->address) + "," + (rate ? std::to_string(*rate) : "code " + std::to_string(settings->moduleBaudCode));
    for (const int code : settings->types)
        fields += "," + SensorTypeName(code).value_or("code " + std::to_string(code));
    for (const int tenths : settings->offsets)
        fields += "," + TenthsFixedText(tenths);
    return fields;
}

}  // namespace

// The test `polls++ == 0` runs before the count moves, so only the first call sets `first`, while
// `last` moves on every call; `tenths` must not be longer than the kChannels-sized arrays.
void ReadingSpan::add(const WallTime& at, const ChannelValues& tenths)
{
    if (polls++ == 0)
        first = at;
    last = at;
    for (std::size_t i = 0; i < tenths.size(); ++i) {
        running[i].add(tenths[i]);
        channels[i] = running[i].stats();
    }
}

std::string MeanText(double tenths)
{
    char text[32];
    double degrees = tenths / 10.0;
    // Degrees within 0.005 of zero are forced to 0 before formatting, so -0.03 tenths prints
    // "0.00" rather than "-0.00".
    if (std::fabs(degrees) < 0.005)
        degrees = 0;
    std::snprintf(text, sizeof text, "%.2f", degrees);
    return text;
}

std::string CsvText(const std::string& text)
{
    std::string value = text;
    // Any text starting with '-' gets the apostrophe too, negative numbers included.
    if (!value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@' || value[0] == '\t'))
        value.insert(0, "'");
    // Quotes are added only when needed; inner quotes are doubled, so a"b becomes "a""b".
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string RecordHeader()
{
    std::string header = "time,port,device,baud,station,result," + SettingsHeader("before") + "," + SettingsHeader("after");
    for (int ch = 1; ch <= kChannels; ++ch)
        header += ",temperature" + std::to_string(ch);
    return header + kEnd;
}

std::string RecordRow(const CommissioningRecord& record)
{
    std::string row = CsvText(record.time) + "," + CsvText(record.port) + "," + CsvText(record.device) + "," +
                      std::to_string(record.baud) + "," + std::to_string(record.station) + "," + CsvText(record.result) +
                      "," + SettingsFields(record.before) + "," + SettingsFields(record.after);
    for (int ch = 0; ch < kChannels; ++ch) {
        std::string field;
        // Without final temperatures each channel's field stays empty; a fault reading is written
        // as "open" instead of a number.
        if (record.temperatures) {
            const int tenths = (*record.temperatures)[static_cast<std::size_t>(ch)];
            field = IsSensorFault(tenths) ? "open" : TenthsFixedText(tenths);
        }
        row += "," + field;
    }
    return row + kEnd;
}

}  // namespace vx
