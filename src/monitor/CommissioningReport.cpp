/*
 * Builds the commissioning record's CSV text from a CommissioningReport. The text has three
 * sections in order: key,value lines about the time, port, station and module; a table with one
 * row per channel; and a table with one row per calibration step. A blank line separates the
 * sections, and every line ends in CR LF. Module address, baud code and sensor types come from the
 * later settings read when there is one, else from the first. An empty field stands for a value
 * that was not known.
 */
#include "monitor/CommissioningReport.h"

#include <cmath>
#include <cstdio>

#include "core/CommissioningRecord.h"
#include "module/RegisterMap.h"
#include "module/Values.h"
#include "monitor/ReadingLog.h"

namespace vx {

namespace {
constexpr const char* kEnd = "\r\n";

// The value goes in as given, so callers pass free text through CsvText first.
std::string Pair(const std::string& key, const std::string& value) { return key + "," + value + kEnd; }

// An absent value becomes an empty field rather than a zero.
std::string Optional(const std::optional<int>& tenths) { return tenths ? TenthsFixedText(*tenths) : ""; }
}  // namespace

const char* StepResultKey(CalibrationStep::Result result)
{
    switch (result) {
    case CalibrationStep::Result::Proposed:
        return "proposed";
    case CalibrationStep::Result::Refused:
        return "refused";
    case CalibrationStep::Result::Written:
        return "written";
    case CalibrationStep::Result::Verified:
        return "verified";
    case CalibrationStep::Result::Failed:
        return "failed";
    }
    // Reached only for a value outside the listed cases, which then writes an empty result field.
    return "";
}

std::string MeanText(double tenths)
{
    char text[32];
    // Tenths to degrees with two decimals; -0.00 is written 0.00.
    double degrees = tenths / 10.0;
    // Values under half a hundredth would print as "-0.00" at two decimals; for example, -0.04
    // tenths is -0.004 degrees, which is set to 0 and printed as "0.00".
    if (std::fabs(degrees) < 0.005)
        degrees = 0;
    std::snprintf(text, sizeof text, "%.2f", degrees);
    return text;
}

std::string CommissioningReportCsv(const CommissioningReport& r)
{
    std::string csv = std::string("VX36-M commissioning record") + kEnd;
    csv += Pair("time", IsoTime(r.time));
    csv += Pair("port", CsvText(r.port.name));
    csv += Pair("device", CsvText(r.port.device));
    csv += Pair("baud", std::to_string(r.port.baud));
    csv += Pair("station", std::to_string(r.station));
    // The settings read for the record win over those first read; when neither read succeeded,
    // address, baud code and sensor types stay empty.
    const std::optional<ModuleSettings>& now = r.after ? r.after : r.before;
    csv += Pair("module address", now ? std::to_string(now->address) : "");
    csv += Pair("baud code", now ? std::to_string(now->baudCode) : "");
    csv += Pair("module temperature", Optional(r.moduleTemperatureTenths));
    csv += kEnd;

    csv += std::string("channel,sensor type,offset before,offset after,mean,spread,readings,open readings") + kEnd;
    // Channels are numbered from 1 in the CSV and indexed from 0 in the arrays.
    for (int ch = 1; ch <= kChannels; ++ch) {
        const auto i = static_cast<std::size_t>(ch - 1);
        const ChannelSummary& s = r.lastMinute[i];
        std::string type;
        // An unknown type code is written as "code N", and the type is left empty when no settings
        // are known.
        if (now)
            type = SensorTypeName(now->types[i]).value_or("code " + std::to_string(now->types[i]));
        // Mean and spread are left empty when the summary span held no readings, while the reading
        // and fault counts are always written, as 0 if need be.
        csv += std::to_string(ch) + "," + type + "," + (r.before ? TenthsFixedText(r.before->offsets[i]) : "") + "," +
               (r.after ? TenthsFixedText(r.after->offsets[i]) : "") + "," +
               (s.count ? MeanText(s.meanTenths) : "") + "," + (s.count ? TenthsFixedText(s.spreadTenths()) : "") + "," +
               std::to_string(s.count) + "," + std::to_string(s.faults) + kEnd;
    }
    csv += kEnd;

    csv += std::string("calibration,time,channel,reference,readings,mean before,spread before,offset before,"
                       "proposed offset,mean after,spread after,deviation after,result,note") +
           kEnd;
    // Steps are numbered from 1 in the order they appear in r.steps.
    int n = 0;
    for (const CalibrationStep& step : r.steps) {
        // When there is no deviation, its field is empty.
        const std::optional<double> deviation = step.deviationAfterTenths();
        csv += std::to_string(++n) + "," + step.time + "," + std::to_string(step.channel) + "," +
               TenthsFixedText(step.referenceTenths) + "," + std::to_string(step.readings) + "," +
               MeanText(step.meanBeforeTenths) + "," + TenthsFixedText(step.spreadBeforeTenths) + "," +
               TenthsFixedText(step.offsetBeforeTenths) + "," + TenthsFixedText(step.proposedOffsetTenths) + "," +
               (step.meanAfterTenths ? MeanText(*step.meanAfterTenths) : "") + "," +
               Optional(step.spreadAfterTenths) + "," + (deviation ? MeanText(*deviation) : "") + "," +
               StepResultKey(step.result) + "," + CsvText(step.failure) + kEnd;
    }
    return csv;
}

}  // namespace vx
