#pragma once
// "记录到 CSV…": one row a poll, in the window's words. A header of lines starting with '#' says
// where the readings came from (port, device, rate, station, the module's settings); then the
// column names, then the rows: ISO 8601 time with milliseconds, the eight temperatures in °C with
// one decimal (断线 for an open sensor, the same word as the window's table and the record), and a
// status that is empty for an answered poll and says why otherwise.

#include <cstdint>
#include <optional>
#include <string>

#include "core/ModuleData.h"
#include "monitor/MonitorSession.h"
#include "monitor/TimeText.h"

namespace vx {

struct ReadingLogInfo {
    WallTime started;
    OwnerPort port;
    int station = kAnyStation;
    int intervalMs = 0;  // 0: as fast as the line allows
    std::optional<ModuleSettings> settings;
};

// Lines end in CR LF, as spreadsheets and the CSV convention have them.
std::string ReadingLogHeader(const ReadingLogInfo& info);
std::string ReadingLogRow(const WallTime& time, const ChannelValues& tenths);
// A poll that brought nothing: eight empty fields and why, in the window's words.
std::string ReadingLogMissedRow(const WallTime& time, const std::string& why);

// A temperature as a CSV field: "25.3", "-0.5", "断线".
std::string TemperatureField(int tenths);

}  // namespace vx
