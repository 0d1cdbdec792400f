#pragma once
// The commissioning record (调试记录) of one module as it is now, the page the engineer hands to
// the customer: where it was reached, its settings before and after this session's changes, what
// its channels read over the last minute, and every calibration step. This is its content and its
// CSV form; the window draws the same content as a PDF page.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/ModuleData.h"
#include "monitor/CalibrationAssistant.h"
#include "monitor/MonitorSession.h"
#include "monitor/TrendStore.h"
#include "monitor/WallClock.h"

namespace vx {

struct CommissioningReport {
    // The span the temperatures are summarised over.
    static constexpr std::int64_t kSummarySpanMs = 60 * 1000;

    WallTime time;
    OwnerPort port;
    int station = kAnyStation;
    std::optional<ModuleSettings> before;  // as first read in this session
    std::optional<ModuleSettings> after;   // as read for the record
    std::optional<int> moduleTemperatureTenths;
    std::array<ChannelSummary, kChannels> lastMinute{};
    std::vector<CalibrationStep> steps;
};

// Sections of key and value lines and two tables, lines ending in CR LF.
std::string CommissioningReportCsv(const CommissioningReport& report);

// What a calibration step came to, in the CSV's words: "verified", "refused", ...
const char* StepResultKey(CalibrationStep::Result result);
// A temperature or offset in tenths as °C with one decimal; a mean with two: 234.56 → "23.46".
std::string MeanText(double tenths);

}  // namespace vx
