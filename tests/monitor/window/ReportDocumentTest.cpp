// The commissioning record's content: the page and the CSV say the same, in the window's words;
// the channels' figures before the first calibration step and after the last; what a record
// without calibration or without the module's settings shows.

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>

#include "monitor/window/ReportDocument.h"
#include "monitor/window/ReportPainter.h"
#include "monitor/window/ReportSample.h"

namespace vx {
namespace {

// Splits at each CR LF; text after the last CR LF is left out and fails the expectation, so a bare
// LF or a missing final terminator is caught. An empty string gives no lines and passes.
std::vector<std::string> Lines(const std::string& csv)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", from)) {
        lines.push_back(csv.substr(from, at - from));
        from = at + 2;
    }
    EXPECT_EQ(from, csv.size()) << "every line ends in CR LF";
    return lines;
}

// Whole-line match only, so a line must agree cell for cell.
bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Builds one document with two calibration steps and checks that every fact, table cell and span
// on page 0 also appears as a CSV line.
TEST(ReportDocumentTest, ThePageAndTheCsvCarryTheSameContent)
{
    const ReportDocument doc = MakeReportDocument(test::SampleRecord(2), "VX36-M 调试软件 V1.0", test::Words);
    const std::vector<std::string> csv = Lines(ReportDocumentCsv(doc));
    const ReportPainter painter(doc);
    const std::vector<QString> page = painter.texts(0);
    const auto onPage = [&](const std::string& text) {
        return std::find(page.begin(), page.end(), QString::fromStdString(text)) != page.end();
    };

    EXPECT_EQ(csv[0], "VX36-M 热电阻变送模块");
    EXPECT_EQ(csv[1], "调试记录");
    // The page joins label and value with a fullwidth colon; the CSV puts them in two cells,
    // quoting the value where needed.
    for (const auto& [label, value] : doc.facts) {
        EXPECT_TRUE(onPage(label + "：" + value)) << label;
        EXPECT_TRUE(Has(csv, label + "," + value) || Has(csv, label + ",\"" + value + "\"")) << label;
    }
    // Rebuilds each row's CSV line, quoting any cell that holds a comma.
    for (const ReportTable* table : {&doc.channels, &doc.calibration}) {
        for (const auto& row : table->rows) {
            std::string line;
            for (std::size_t c = 0; c < row.size(); ++c) {
                EXPECT_TRUE(onPage(row[c])) << row[c];
                line += (c ? "," : "") + (row[c].find(',') == std::string::npos ? row[c] : "\"" + row[c] + "\"");
            }
            EXPECT_TRUE(Has(csv, line)) << line;
        }
    }
    // Each span is expected as a quoted line of its own.
    for (const std::string& span : doc.spans) {
        EXPECT_TRUE(onPage(span)) << span;
        EXPECT_TRUE(Has(csv, "\"" + span + "\"")) << span;
    }
    // The group row over the column titles: blank cells pad each group to its width.
    EXPECT_TRUE(Has(csv, ",模块设置,,,校准前,,,,校准后,,,"));
    EXPECT_TRUE(Has(csv, "通道,传感器,偏移 调试前,偏移 调试后,读数,断线,平均 (℃),波动 (℃),读数,断线,平均 (℃),波动 (℃)"));
    // CH4 at 23.40 °C before its step and 25.00 °C after, steady in both; CH6 open throughout.
    EXPECT_TRUE(Has(csv, "CH4,PT1000,0.0,1.6,300,0,23.40,0.0,61,0,25.00,0.0"));
    // With every reading open, the count is 0, the mean prints 断线 and the spread has no figure.
    EXPECT_TRUE(Has(csv, "CH6,PT1000,0.0,0.0,0,300,断线,—,0,61,断线,—"));
    EXPECT_TRUE(Has(csv, "CH1,PT100,0.0,0.0,300,0,23.13,0.1,61,0,23.13,0.1"));
    // A step row: time, channel, reference, the reading and offset before, the offset after, two
    // empty figures, and the failure in the window's words.
    EXPECT_TRUE(Has(csv, "14:05:00,CH4,25.0,23.40,0.0,1.6,—,—,失败: 无应答"));
    EXPECT_TRUE(Has(csv, "生成程序,VX36-M 调试软件 V1.0"));
    // The window's words throughout: not the core's English.
    for (const std::string& line : csv)
        EXPECT_EQ(line.find("no reply"), std::string::npos) << line;
}

// Drops both calibration snapshots and the module temperature, so the table has one reading span
// and the settings cells read 未读取.
TEST(ReportDocumentTest, WithoutCalibrationAllReadingsAreOneSpanAndWhatWasNotReadSaysSo)
{
    CommissioningRecord record = test::SampleRecord(0);
    record.before.reset();
    record.after.reset();
    record.moduleTemperatureTenths.reset();
    record.particulars = RecordParticulars{"A,B", "", "", "-x"};
    // A negative mean prints as -0.50 with two decimals and gets no apostrophe.
    record.readingsBefore.channels[7].meanTenths = -5;
    const ReportDocument doc = MakeReportDocument(record, "VX36-M 调试软件 V1.0");
    const std::vector<std::string> csv = Lines(ReportDocumentCsv(doc));
    // Channel, three settings columns and four for the single span.
    EXPECT_EQ(doc.channels.columns.size(), 8u);
    EXPECT_EQ(doc.spans.size(), 1u);
    // rfind from position 0 is a prefix test, since the span's text goes on past the times.
    EXPECT_EQ(doc.spans[0].rfind("本次读数: 14:00:00 至 14:04:59", 0), 0u) << doc.spans[0];
    EXPECT_TRUE(Has(csv, ",模块设置,,,本次读数,,,"));
    EXPECT_TRUE(Has(csv, "CH8,未读取,未读取,未读取,300,0,-0.50,0.0")) << "a figure is no formula";
    EXPECT_TRUE(Has(csv, "校准步骤"));
    EXPECT_TRUE(Has(csv, "本次调试没有校准。"));
    // The comma in "A,B" makes the value quoted; an empty particular below prints as —.
    EXPECT_TRUE(Has(csv, "位号/安装位置,\"A,B\""));
    EXPECT_TRUE(Has(csv, "参考仪器,—"));
    // A value starting with "-" gets a leading apostrophe.
    EXPECT_TRUE(Has(csv, "调试人员,'-x")) << "a text that a spreadsheet would run stays text";
    EXPECT_TRUE(Has(csv, "模块温度,未读取"));
}

}  // namespace
}  // namespace vx
