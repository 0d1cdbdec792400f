#include "monitor/window/ReportDocument.h"

#include "module/RegisterMap.h"
#include "module/Values.h"
#include "monitor/window/MonitorTexts.h"

namespace vx {

namespace {

namespace t = text::monitor;

std::string Degrees(int tenths) { return TenthsFixedText(tenths); }

std::string SensorName(const std::optional<ModuleSettings>& settings, std::size_t i)
{
    if (!settings)
        return t::kRecordNotRead;
    const int code = settings->types[i];
    return SensorTypeName(code).value_or("? " + std::to_string(code));
}

// "2024-03-05T14:05:00.000+08:00" → "14:05:00".
std::string ClockOf(const std::string& iso)
{
    const std::size_t at = iso.find('T');
    return at == std::string::npos ? iso : iso.substr(at + 1, 8);
}

}  // namespace

ReportDocument MakeReportDocument(const CommissioningReport& r, const std::string& footer)
{
    ReportDocument doc;
    doc.product = t::kProductName.c_str();
    doc.title = t::kRecordTitle.c_str();
    doc.footer = footer;
    const std::optional<ModuleSettings>& now = r.after ? r.after : r.before;

    doc.facts.emplace_back(t::kRecordDate, LocalDateTimeText(r.time));
    doc.facts.emplace_back(t::kRecordPort, r.port.name);
    doc.facts.emplace_back(t::kRecordDevice, r.port.device.empty() ? t::kNoReading : r.port.device);
    doc.facts.emplace_back(t::kRecordBaud, std::to_string(r.port.baud) + " bit/s");
    doc.facts.emplace_back(t::kRecordStation, std::to_string(r.station));
    doc.facts.emplace_back(t::kRecordAddress, now ? std::to_string(now->address) : t::kRecordNotRead);
    std::string code = t::kRecordNotRead;
    if (now) {
        const std::optional<std::int32_t> rate = RateOfBaudCode(now->baudCode);
        code = std::to_string(now->baudCode) + (rate ? " (" + std::to_string(*rate) + ")" : "");
    }
    doc.facts.emplace_back(t::kRecordBaudCode, code);
    doc.facts.emplace_back(t::kRecordModuleTemperature,
                           r.moduleTemperatureTenths ? Degrees(*r.moduleTemperatureTenths) + " ℃" : t::kRecordNotRead);

    doc.channelsHeading = t::kRecordChannels.c_str();
    doc.channels.columns = {std::begin(t::kRecordChannelColumns), std::end(t::kRecordChannelColumns)};
    doc.channels.widths = {0.8, 1.1, 1.3, 1.3, 1.4, 1.1, 1.0};
    for (int ch = 1; ch <= kChannels; ++ch) {
        const auto i = static_cast<std::size_t>(ch - 1);
        const ChannelSummary& s = r.lastMinute[i];
        std::string mean = t::kNoReading;
        std::string spread = t::kNoReading;
        if (s.count > 0) {
            mean = MeanText(s.meanTenths);
            spread = Degrees(s.spreadTenths());
        } else if (s.faults > 0) {
            mean = t::kRecordOpen.c_str();
        }
        std::string readings = std::to_string(s.count);
        if (s.faults > 0)
            readings += " / " + std::string(t::kRecordOpen) + " " + std::to_string(s.faults);
        doc.channels.rows.push_back({"CH" + std::to_string(ch), SensorName(now, i),
                                     r.before ? Degrees(r.before->offsets[i]) : t::kRecordNotRead,
                                     r.after ? Degrees(r.after->offsets[i]) : t::kRecordNotRead, mean, spread, readings});
    }

    doc.calibrationHeading = t::kRecordCalibration.c_str();
    doc.calibration.columns = {std::begin(t::kRecordCalibrationColumns), std::end(t::kRecordCalibrationColumns)};
    doc.calibration.widths = {1.0, 0.7, 1.0, 1.1, 1.2, 1.1, 0.9, 1.6};
    for (const CalibrationStep& step : r.steps) {
        const std::optional<double> deviation = step.deviationAfterTenths();
        std::string result = t::kRecordResults[static_cast<int>(step.result)];
        if (!step.failure.empty())
            result += ": " + step.failure;
        doc.calibration.rows.push_back(
            {ClockOf(step.time), "CH" + std::to_string(step.channel), Degrees(step.referenceTenths),
             MeanText(step.meanBeforeTenths),
             Degrees(step.offsetBeforeTenths) + " → " + Degrees(step.proposedOffsetTenths),
             step.meanAfterTenths ? MeanText(*step.meanAfterTenths) : t::kNoReading,
             deviation ? MeanText(*deviation) : t::kNoReading, result});
    }
    doc.noCalibration = t::kRecordNoCalibration.c_str();
    doc.signatures = {t::kRecordEngineer, t::kRecordCustomer};
    return doc;
}

}  // namespace vx
