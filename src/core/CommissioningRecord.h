#pragma once
// The commissioning record (调试记录): what was done to one module, for the customer's file. One
// type for both of its makers:
//   - `vx36 apply --record` appends one CSV row a module (RecordHeader, RecordRow): where it was
//     reached, its settings before and after, its temperatures at the end and how the work ended.
//     Files of these rows are kept for years: the row's columns and their order never change.
//   - the monitor's 保存调试记录… fills the rest as well: who and what the record is for, the
//     module's own temperature, what the channels read before the first calibration step and after
//     the last, and every calibration step. The window writes it as a PDF page and a CSV of the
//     same content, in the window's language.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Calibration.h"
#include "core/ReadingStats.h"
#include "core/Failure.h"
#include "core/ModuleData.h"
#include "platform/WallClock.h"

namespace vx {

// The result of work that Ctrl-C stopped: what was written before it is in `before` and the
// command's report, not in `after`.
constexpr const char* kRecordInterrupted = "interrupted";

// One calibration step as the record keeps it (monitor/CalibrationAssistant.h takes the steps).
struct CalibrationStep {
    enum class Result {
        Proposed,  // waiting for the user's confirmation
        Refused,   // the proposal lies outside the module's offsets: nothing written
        Written,   // written and read back; the check with fresh readings was not finished
        Verified,  // written, read back, and fresh readings taken
        Failed,    // the write or its reading back failed
    };
    std::string time;  // ISO 8601, when the proposal was made
    int channel = 0;
    int referenceTenths = 0;
    std::size_t readings = 0;  // N
    double meanBeforeTenths = 0;
    int spreadBeforeTenths = 0;
    int offsetBeforeTenths = 0;
    int proposedOffsetTenths = 0;
    Result result = Result::Proposed;
    std::optional<double> meanAfterTenths;
    std::optional<int> spreadAfterTenths;
    std::string failure;  // for Failed: what went wrong, in the core's words (traces, tests)
    // Why the step ended short, for the window's words: the core's failure (Failed), or an open
    // sensor among the fresh readings (Written).
    std::optional<Failure> cause;
    bool openWhileChecking = false;

    double deviationBeforeTenths() const { return meanBeforeTenths - referenceTenths; }
    std::optional<double> deviationAfterTenths() const
    {
        if (!meanAfterTenths)
            return std::nullopt;
        return *meanAfterTenths - referenceTenths;
    }
};

// What the channels read over one span of a session: the polls' times and each channel's
// statistics, an open sensor's readings counted apart (ReadingStats).
struct ReadingSpan {
    std::size_t polls = 0;
    WallTime first;  // of the first poll in the span
    WallTime last;   // of the last
    std::array<ReadingStats, kChannels> channels{};  // as the record gives them
    std::array<RunningStats, kChannels> running{};   // what add() computes them from

    void add(const WallTime& at, const ChannelValues& tenths);
    std::int64_t lengthMs() const { return polls ? last.epochMs - first.epochMs : 0; }
};

// Who and what a record is for, as the engineer enters them before saving.
struct RecordParticulars {
    std::string tag;          // the module's tag or where it is installed: "TT-104, 锅炉房"
    std::string instrument;   // the reference instrument
    std::string certificate;  // the reference's calibration certificate number
    std::string person;       // who commissioned the module

    bool operator==(const RecordParticulars& o) const
    {
        return tag == o.tag && instrument == o.instrument && certificate == o.certificate && person == o.person;
    }
};

struct CommissioningRecord {
    std::string time;        // ISO 8601, local time with its offset
    std::string port;        // as chosen: "COM3", "/dev/ttyUSB0"
    std::string device;      // the device it opens
    std::int32_t baud = 0;   // the rate the module answered at in the end
    int station = 0;         // the station talked to in the end
    std::string result;      // "ok", kRecordInterrupted, or what stopped it (apply)
    std::optional<ModuleSettings> before;  // as first read
    std::optional<ModuleSettings> after;   // as read at the end
    std::optional<ChannelValues> temperatures;  // at the end (apply)

    // The monitor's record.
    RecordParticulars particulars;
    std::optional<int> moduleTemperatureTenths;
    // The readings before the first calibration step (all of the session's when there was none),
    // and those after the last step.
    ReadingSpan readingsBefore;
    std::optional<ReadingSpan> readingsAfter;
    std::vector<CalibrationStep> steps;
};

// The header line and one row, each ending in CR LF (as spreadsheets and the CSV convention have it).
std::string RecordHeader();
std::string RecordRow(const CommissioningRecord& record);

// A field of text as CSV: quoted when it holds a comma, quote or line break; a text that a
// spreadsheet would run as a formula (starting with = + - @ or a tab) is prefixed with ' so that it
// shows as text.
std::string CsvText(const std::string& text);

// A mean in tenths as °C with two decimals: 234.56 → "23.46"; -0.00 is written 0.00.
std::string MeanText(double tenths);

}  // namespace vx
