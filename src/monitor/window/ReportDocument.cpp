/*
 * Builds the commissioning record as a ReportDocument and writes that same document out as CSV.
 * MakeReportDocument gathers the facts, a channel table of the module's settings and per-span
 * reading statistics, the span lines under it and one row per calibration step; ReportDocumentCsv
 * then walks those fields in page order. The settings shown come from the readback after
 * commissioning when there is one, otherwise from before; whether a second readings group appears
 * depends only on readingsAfter being present.
 */
#include "monitor/window/ReportDocument.h"

#include <QString>
#include <cstdlib>

#include "module/RegisterMap.h"
#include "module/Values.h"
#include "monitor/TimeText.h"
#include "monitor/window/MonitorTexts.h"

namespace vx {

namespace {

namespace t = text::monitor;

std::string Degrees(int tenths) { return TenthsFixedText(tenths); }
// Conversions between std::string and QString, both read as UTF-8, so the Chinese texts survive
// their trip through QString::arg.
std::string S(const QString& text) { return text.toStdString(); }
QString U(const char* text) { return QString::fromUtf8(text); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

// An empty particular, port or device shows the dash.
std::string OrDash(const std::string& text) { return text.empty() ? std::string(t::kNoReading) : text; }

// With no settings the sensor reads as not read; an unknown code reads as "? " and its number.
std::string SensorName(const std::optional<ModuleSettings>& settings, std::size_t i)
{
    if (!settings)
        return t::kRecordNotRead;
    const int code = settings->types[i];
    return SensorTypeName(code).value_or("? " + std::to_string(code));
}

// "2024-03-05T14:05:00.000+08:00" → "14:05:00"; → "2024-03-05 14:05:00" with its date.
std::string ClockOf(const std::string& iso)
{
    // Takes the eight characters hh:mm:ss after the 'T'; a text without 'T' is returned whole.
    const std::size_t at = iso.find('T');
    return at == std::string::npos ? iso : iso.substr(at + 1, 8);
}
std::string DateTimeOf(const std::string& iso)
{
    const std::size_t at = iso.find('T');
    return at == std::string::npos ? iso : iso.substr(0, at) + " " + iso.substr(at + 1, 8);
}

std::string DurationText(std::int64_t ms)
{
    // A negative length counts as 0 seconds. 191000 ms gives 3 minutes 11 seconds; 3725000 ms
    // gives 1 hour 2 minutes, the seconds dropped.
    const std::int64_t seconds = (ms < 0 ? 0 : ms) / 1000;
    if (seconds < 60)
        return S(U(t::kSecondsSpan).arg(seconds));
    if (seconds < 3600)
        return S(U(t::kMinutesSpan).arg(seconds / 60).arg(seconds % 60));
    return S(U(t::kHoursSpan).arg(seconds / 3600).arg(seconds / 60 % 60));
}

std::string SpanText(const char* label, const ReadingSpan& span)
{
    if (span.polls == 0)
        return S(U(t::kRecordSpanEmpty).arg(U(label)));
    // The time of day; with the date as well when the span runs over midnight.
    const bool oneDay = LocalTimeOf(span.first).sameDay(LocalTimeOf(span.last));
    // On one day ClockOf gives hh:mm:ss; over midnight both ends get their full local date and
    // time.
    const std::string from = oneDay ? ClockOf(IsoTime(span.first)) : LocalDateTimeText(span.first);
    const std::string to = oneDay ? ClockOf(IsoTime(span.last)) : LocalDateTimeText(span.last);
    // The poll count is a number, so it goes in through its own arg call after the four texts.
    return S(U(t::kRecordSpan)
                 .arg(U(label), Q(from), Q(to), Q(DurationText(span.lengthMs())))
                 .arg(static_cast<qulonglong>(span.polls)));
}

// A channel's figures over a span: readings, open-sensor readings, mean, spread.
void AddStats(std::vector<std::string>& row, const ReadingStats& s)
{
    row.push_back(std::to_string(s.count));
    row.push_back(std::to_string(s.faults));
    // With no temperature readings the mean shows the open-sensor word when there were faults,
    // otherwise the dash; the spread gets the dash either way.
    if (s.count > 0) {
        row.push_back(MeanText(s.meanTenths));
        row.push_back(Degrees(s.spreadTenths()));
    } else {
        row.push_back(s.faults > 0 ? t::kRecordOpen.c_str() : t::kNoReading);
        row.push_back(t::kNoReading);
    }
}

std::string StepResult(const CalibrationStep& step, const FailureWording& failureWords)
{
    // The result's integer value indexes kRecordResults, so the result values and the five words
    // must stay in the same order.
    const std::string result = t::kRecordResults[static_cast<int>(step.result)];
    std::string note;
    // The note is chosen in order: an open sensor during the check, then the cause in the caller's
    // wording when both exist, else the stored failure text, which may be empty.
    if (step.openWhileChecking)
        note = t::kOpenWhileChecking.c_str();
    else if (step.cause && failureWords)
        note = failureWords(*step.cause);
    else
        note = step.failure;
    return note.empty() ? result : S(U(t::kRecordResultNote).arg(Q(result), Q(note)));
}

// A field as CSV: a plain figure as it is, a text through CsvText (which would mark "-0.5" as text).
bool IsFigure(const std::string& text)
{
    // Accepts an optional leading minus, digits and at most one point, with at least one digit:
    // "-0.5" and "12." pass, while "-", "." and "1.2.3" do not.
    if (text.empty())
        return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

// Line breaks become spaces first, so a two-line column title stays one field on one CSV line.
std::string CsvField(std::string text)
{
    // A column title's line break is for the page.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, " ");
    return IsFigure(text) ? text : CsvText(text);
}

}  // namespace

ReportDocument MakeReportDocument(const CommissioningRecord& r, const std::string& footer,
                                  const FailureWording& failureWords)
{
    ReportDocument doc;
    doc.product = t::kProductName.c_str();
    doc.title = t::kRecordTitle.c_str();
    doc.footer = footer;
    doc.madeByLabel = t::kRecordMadeBy.c_str();
    // The after readback when present, else the before one; when both are missing, address, baud
    // code and sensors read as not read.
    const std::optional<ModuleSettings>& now = r.after ? r.after : r.before;

    std::string code = t::kRecordNotRead;
    if (now) {
        const std::optional<std::int32_t> rate = RateOfModuleBaudCode(now->moduleBaudCode);
        code = std::to_string(now->moduleBaudCode) + (rate ? " (" + std::to_string(*rate) + ")" : "");
    }
    doc.facts = {
        {t::kRecordTag, OrDash(r.particulars.tag)},
        {t::kRecordDate, DateTimeOf(r.time)},
        {t::kRecordPort, OrDash(r.port)},
        {t::kRecordDevice, OrDash(r.device)},
        {t::kRecordBaud, std::to_string(r.baud) + " bit/s"},
        {t::kRecordStation, std::to_string(r.station)},
        {t::kRecordAddress, now ? std::to_string(now->address) : t::kRecordNotRead},
        {t::kRecordModuleBaudCode, code},
        {t::kRecordModuleTemperature,
         r.moduleTemperatureTenths ? Degrees(*r.moduleTemperatureTenths) + " ℃" : t::kRecordNotRead},
        {t::kRecordPerson, OrDash(r.particulars.person)},
        {t::kRecordInstrument, OrDash(r.particulars.instrument)},
        {t::kRecordCertificate, OrDash(r.particulars.certificate)},
    };

    // One row a channel: its settings, then its readings before the first calibration step and
    // after the last, or all of them when there was none.
    const bool calibrated = r.readingsAfter.has_value();
    ReportTable& table = doc.channels;
    const int stats = static_cast<int>(std::size(t::kRecordStatColumns));
    // The empty first group sits over the channel column, the settings group over sensor and both
    // offsets, and each readings group is as wide as the statistics columns.
    table.groups = {{"", 1}, {t::kRecordSettingsGroup, 3}, {calibrated ? t::kRecordBeforeGroup : t::kRecordAllGroup, stats}};
    table.columns = std::vector<std::string>(std::begin(t::kRecordSettingColumns), std::end(t::kRecordSettingColumns));
    for (const auto& column : t::kRecordStatColumns)
        table.columns.emplace_back(column.c_str());
    // A second readings group, with a second set of statistics in every row, is added only when
    // there are readings after calibration, so each row stays as long as the column list.
    if (calibrated) {
        table.groups.emplace_back(t::kRecordAfterGroup, stats);
        for (const auto& column : t::kRecordStatColumns)
            table.columns.emplace_back(column.c_str());
    }
    for (int ch = 1; ch <= kChannels; ++ch) {
        const auto i = static_cast<std::size_t>(ch - 1);
        // The offsets come from each readback separately, so a missing readback shows as not read
        // only in its own column.
        std::vector<std::string> row = {"CH" + std::to_string(ch), SensorName(now, i),
                                        r.before ? Degrees(r.before->offsets[i]) : t::kRecordNotRead,
                                        r.after ? Degrees(r.after->offsets[i]) : t::kRecordNotRead};
        AddStats(row, r.readingsBefore.channels[i]);
        if (calibrated)
            AddStats(row, r.readingsAfter->channels[i]);
        table.rows.push_back(std::move(row));
    }
    doc.channelsHeading = t::kRecordChannelTable.c_str();
    // The first span line takes the first group's name: before calibration, or all readings when
    // there was no calibration.
    doc.spans.push_back(SpanText(calibrated ? t::kRecordBeforeGroup : t::kRecordAllGroup, r.readingsBefore));
    if (calibrated)
        doc.spans.push_back(SpanText(t::kRecordAfterGroup, *r.readingsAfter));

    doc.calibrationHeading = t::kRecordCalibration.c_str();
    doc.calibration.columns = std::vector<std::string>(std::begin(t::kRecordStepColumns), std::end(t::kRecordStepColumns));
    // The last column, the result with its note, is marked as the text column.
    doc.calibration.textColumn = static_cast<int>(doc.calibration.columns.size()) - 1;
    for (const CalibrationStep& step : r.steps) {
        // The mean after and the deviation may be missing for a step not yet checked; both then
        // show the dash.
        const std::optional<double> deviation = step.deviationAfterTenths();
        doc.calibration.rows.push_back(
            {ClockOf(step.time), "CH" + std::to_string(step.channel), Degrees(step.referenceTenths),
             MeanText(step.meanBeforeTenths), Degrees(step.offsetBeforeTenths), Degrees(step.proposedOffsetTenths),
             step.meanAfterTenths ? MeanText(*step.meanAfterTenths) : t::kNoReading,
             deviation ? MeanText(*deviation) : t::kNoReading, StepResult(step, failureWords)});
    }
    doc.noCalibration = t::kRecordNoCalibration.c_str();
    doc.signatures = {t::kRecordEngineer, t::kRecordCustomer};
    return doc;
}

std::string ReportDocumentCsv(const ReportDocument& d)
{
    constexpr const char* kEnd = "\r\n";
    // Product and title open the CSV, then one label,value line per fact.
    std::string csv = CsvField(d.product) + kEnd + CsvField(d.title) + kEnd;
    for (const auto& [label, value] : d.facts)
        csv += CsvField(label) + "," + CsvField(value) + kEnd;

    const auto addTable = [&](const std::string& heading, const ReportTable& table) {
        csv += kEnd + CsvField(heading) + kEnd;
        if (!table.groups.empty()) {
            std::string line;
            bool first = true;
            for (const auto& [caption, span] : table.groups) {
                // Each caption is followed by span - 1 empty fields so the next lands over its own
                // first column: groups of 1, 3 and 4 put their captions in fields 0, 1 and 4.
                line += (first ? "" : ",") + CsvField(caption) + std::string(static_cast<std::size_t>(span - 1), ',');
                first = false;
            }
            csv += line + kEnd;
        }
        const auto addRow = [&](const std::vector<std::string>& cells) {
            for (std::size_t c = 0; c < cells.size(); ++c)
                csv += (c ? "," : "") + CsvField(cells[c]);
            csv += kEnd;
        };
        addRow(table.columns);
        for (const auto& row : table.rows)
            addRow(row);
    };
    addTable(d.channelsHeading, d.channels);
    for (const std::string& span : d.spans)
        csv += CsvField(span) + kEnd;
    // With no steps the calibration heading is followed by the no-calibration sentence instead of
    // the table and its column titles.
    if (d.calibration.rows.empty())
        csv += kEnd + CsvField(d.calibrationHeading) + kEnd + CsvField(d.noCalibration) + kEnd;
    else
        addTable(d.calibrationHeading, d.calibration);
    // The last line pairs the made-by label with the footer.
    csv += kEnd + CsvField(d.madeByLabel) + "," + CsvField(d.footer) + kEnd;
    return csv;
}

}  // namespace vx
