#pragma once
// One line of a commissioning record: what was done to one module, for the customer's file. CSV,
// one row a module, appended to a file that starts with the header.

#include <cstdint>
#include <optional>
#include <string>

#include "core/ModuleData.h"

namespace vx {

// The result of work that Ctrl-C stopped: what was written before it is in `before` and the
// command's report, not in `after`.
constexpr const char* kRecordInterrupted = "interrupted";

struct CommissioningRecord {
    std::string time;    // ISO 8601, local time with its offset
    std::string port;    // as chosen: "COM3", "/dev/ttyUSB0"
    std::string device;  // the device it opens
    std::int32_t baud = 0;   // the rate the module answered at in the end
    int station = 0;         // the station talked to in the end
    std::string result;      // "ok", kRecordInterrupted, or what stopped it
    std::optional<ModuleSettings> before;
    std::optional<ModuleSettings> after;
    std::optional<ChannelValues> temperatures;  // at the end
};

// The header line and one row, each ending in CR LF (as spreadsheets and the CSV convention have it).
std::string RecordHeader();
std::string RecordRow(const CommissioningRecord& record);

// A field of text as CSV: quoted when it holds a comma, quote or line break; a text that a
// spreadsheet would run as a formula (starting with = + - @ or a tab) is prefixed with ' so that it
// shows as text.
std::string CsvText(const std::string& text);

}  // namespace vx
