// The commissioning record as CSV: the module's settings before and after, the last minute's
// temperatures, every calibration step.

#include <gtest/gtest.h>

#include "monitor/CommissioningReport.h"

namespace vx {
namespace {

// Builds a record with both settings, a module temperature, eight channel summaries and two steps,
// one verified and one refused, whose CSV text the first test spells out in full.
CommissioningReport SampleReport()
{
    CommissioningReport r;
    // The second field is the offset from UTC in minutes; 480 shows as +08:00 in the text, and the
    // millisecond remainder shows as .042.
    r.time = WallTime{1709618829042, 480};
    r.port = OwnerPort{1, 9600, "COM1", "/dev/ttyUSB0"};
    ModuleSettings before;
    before.address = 1;
    before.baudCode = 5;
    // Type code 1 prints as PT1000 on channels 5 and 6, and 0 prints as PT100.
    before.types = {0, 0, 0, 0, 1, 1, 0, 0};
    r.before = before;
    ModuleSettings after = before;
    // Channel 4's offset changes from 0 to 16 tenths, shown as 0.0 before and 1.6 after.
    after.offsets[3] = 16;
    r.after = after;
    r.moduleTemperatureTenths = 312;
    // Spread is max minus min, 232 - 230 = 2 tenths, printed as 0.2; the mean of 231.3 tenths
    // prints with two decimals as 23.13.
    for (std::size_t i = 0; i < r.lastMinute.size(); ++i) {
        ChannelSummary& s = r.lastMinute[i];
        s.count = 60;
        s.minTenths = 230;
        s.maxTenths = 232;
        s.meanTenths = 231.3;
    }
    // Channel 6 had no readings, only 60 open ones, so its mean and spread fields stay empty.
    r.lastMinute[5] = ChannelSummary{};
    r.lastMinute[5].faults = 60;
    CalibrationStep step;
    step.time = "2024-03-05T14:05:00.000+08:00";
    step.channel = 4;
    step.referenceTenths = 250;
    step.readings = 10;
    step.meanBeforeTenths = 234;
    step.spreadBeforeTenths = 1;
    step.proposedOffsetTenths = 16;
    step.result = CalibrationStep::Result::Verified;
    // 250.1 tenths prints as 25.01, and its deviation from the reference of 250 prints as 0.01.
    step.meanAfterTenths = 250.1;
    step.spreadAfterTenths = 1;
    r.steps.push_back(step);
    // A refused copy with no after values: mean after, spread after and deviation after are empty,
    // and the proposed 150 prints as 15.0.
    CalibrationStep refused = step;
    refused.channel = 2;
    refused.meanBeforeTenths = 100;
    refused.proposedOffsetTenths = 150;
    refused.result = CalibrationStep::Result::Refused;
    refused.meanAfterTenths.reset();
    refused.spreadAfterTenths.reset();
    r.steps.push_back(refused);
    return r;
}

TEST(CommissioningReportTest, CsvHoldsSettingsTemperaturesAndEveryCalibrationStep)
{
    // Every line ends in CR LF, and empty lines separate the header, the channel table and the
    // calibration table.
    EXPECT_EQ(CommissioningReportCsv(SampleReport()),
              "VX36-M commissioning record\r\n"
              "time,2024-03-05T14:07:09.042+08:00\r\n"
              "port,COM1\r\n"
              "device,/dev/ttyUSB0\r\n"
              "baud,9600\r\n"
              "station,0\r\n"
              "module address,1\r\n"
              "baud code,5\r\n"
              "module temperature,31.2\r\n"
              "\r\n"
              "channel,sensor type,offset before,offset after,mean,spread,readings,open readings\r\n"
              "1,PT100,0.0,0.0,23.13,0.2,60,0\r\n"
              "2,PT100,0.0,0.0,23.13,0.2,60,0\r\n"
              "3,PT100,0.0,0.0,23.13,0.2,60,0\r\n"
              "4,PT100,0.0,1.6,23.13,0.2,60,0\r\n"
              "5,PT1000,0.0,0.0,23.13,0.2,60,0\r\n"
              "6,PT1000,0.0,0.0,,,0,60\r\n"
              "7,PT100,0.0,0.0,23.13,0.2,60,0\r\n"
              "8,PT100,0.0,0.0,23.13,0.2,60,0\r\n"
              "\r\n"
              "calibration,time,channel,reference,readings,mean before,spread before,offset before,proposed offset,"
              "mean after,spread after,deviation after,result,note\r\n"
              "1,2024-03-05T14:05:00.000+08:00,4,25.0,10,23.40,0.1,0.0,1.6,25.01,0.1,0.01,verified,\r\n"
              "2,2024-03-05T14:05:00.000+08:00,2,25.0,10,10.00,0.1,0.0,15.0,,,,refused,\r\n");
}

TEST(CommissioningReportTest, SettingsThatCouldNotBeReadLeaveTheirFieldsEmpty)
{
    CommissioningReport r = SampleReport();
    // Settings that could not be read leave the header fields empty, along with each channel's
    // sensor type and offsets, while the temperatures stay.
    r.before.reset();
    r.after.reset();
    r.moduleTemperatureTenths.reset();
    const std::string csv = CommissioningReportCsv(r);
    EXPECT_NE(csv.find("module address,\r\n"), std::string::npos);
    EXPECT_NE(csv.find("module temperature,\r\n"), std::string::npos);
    EXPECT_NE(csv.find("\r\n1,,,,23.13,0.2,60,0\r\n"), std::string::npos) << csv;
}

}  // namespace
}  // namespace vx
