/*
 * Checks the CSV side of commissioning. RecordHeader and RecordRow must agree column for column,
 * and a record missing its after-settings or temperatures must still fill every column. CsvText
 * quotes and escapes free text and defuses leading formula characters. ReadingSpan gathers polls
 * into per-channel statistics with first and last times, and MeanText formats a mean.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/CommissioningRecord.h"

namespace vx {
namespace {

// Counts commas outside quotes, plus one. A doubled quote toggles twice and changes nothing, so
// "a,""b"",c" still counts as two fields.
std::size_t Fields(const std::string& line)
{
    // Quoted commas do not count; the tests' quoted fields hold none but one row below.
    std::size_t fields = 1;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            ++fields;
    }
    return fields;
}

// Before and after differ in address (1 to 5), rate code (5 to 6), the type of channel 2 and
// channel 1's offset of 15 tenths. The second temperature is printed as "open" in the row.
CommissioningRecord Sample()
{
    CommissioningRecord r;
    r.time = "2024-05-01T10:20:30+02:00";
    r.port = "COM3";
    r.device = "/dev/ttyUSB0";
    r.baud = 19200;
    r.station = 5;
    r.result = "ok";
    ModuleSettings before;
    before.address = 1;
    before.moduleBaudCode = 5;
    ModuleSettings after = before;
    after.address = 5;
    after.moduleBaudCode = 6;
    after.types[1] = 1;
    after.offsets[0] = 15;
    r.before = before;
    r.after = after;
    r.temperatures = ChannelValues{231, -2048, 235, 226, 240, 219, 233, -5};
    return r;
}

TEST(CommissioningRecord, RowHasAFieldForEveryColumnOfTheHeader)
{
    const std::string header = RecordHeader();
    // Six leading columns, then 18 for each settings snapshot (address, rate, 8 types, 8 offsets),
    // taken twice, then 8 temperatures: 50 in all.
    EXPECT_EQ(Fields(header), 6u + 2 * 18 + 8);
    EXPECT_EQ(header.substr(0, 52), "time,port,device,baud,station,result,address_before,");
    EXPECT_EQ(header.substr(header.size() - 2), "\r\n");
    // A failed record has no after-settings and no temperatures, and its result contains a comma
    // and quotes. It must still produce exactly as many fields as the header, with the text quoted
    // whole.
    CommissioningRecord failed = Sample();
    failed.result = "stopped at offsets, see \"details\"";
    failed.after.reset();
    failed.temperatures.reset();
    for (const CommissioningRecord& r : {Sample(), failed})
        EXPECT_EQ(Fields(RecordRow(r)), Fields(header)) << RecordRow(r);
}

TEST(CommissioningRecord, RowHoldsTheSettingsBeforeAndAfterAndTheTemperatures)
{
    const std::string row = RecordRow(Sample());
    // Rate codes are printed as rates (5 as 9600, 6 as 19200), types by name, and offsets and
    // temperatures in degrees with one decimal.
    EXPECT_EQ(row,
              "2024-05-01T10:20:30+02:00,COM3,/dev/ttyUSB0,19200,5,ok,"
              "1,9600,PT100,PT100,PT100,PT100,PT100,PT100,PT100,PT100,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,"
              "5,19200,PT100,PT1000,PT100,PT100,PT100,PT100,PT100,PT100,1.5,0.0,0.0,0.0,0.0,0.0,0.0,0.0,"
              "23.1,open,23.5,22.6,24.0,21.9,23.3,-0.5\r\n");
}

TEST(CommissioningRecord, TextIsQuotedAndCannotRunAsASpreadsheetFormula)
{
    // A field starting with =, +, - or @ gets a leading apostrophe. A field containing a comma, a
    // quote or a newline is wrapped in quotes, with any inner quotes doubled. A formula with
    // quotes gets both treatments.
    const std::pair<const char*, const char*> cases[] = {
        {"COM3", "COM3"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "'+1"},
        {"-cmd", "'-cmd"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"two\nlines", "\"two\nlines\""},
        {"", ""},
    };
    for (const auto& [text, csv] : cases)
        EXPECT_EQ(CsvText(text), csv) << text;
}

TEST(CommissioningRecord, ASpanCountsOpenSensorsApartAndKeepsItsTimes)
{
    ReadingSpan span;
    // A span with no polls has a length of 0.
    EXPECT_EQ(span.lengthMs(), 0);
    const ChannelValues polls[] = {
        {231, -2048, 100, 0, 0, 0, 0, -5},
        {233, -2048, -2048, 0, 0, 0, 0, -5},
        {236, -2048, 104, 0, 0, 0, 0, -6},
    };
    // Three polls 1500 ms apart, so the span runs from the first poll to the last: 3000 ms.
    std::int64_t at = 1709618829000;
    for (const ChannelValues& poll : polls) {
        span.add(WallTime{at, 480}, poll);
        at += 1500;
    }
    EXPECT_EQ(span.polls, 3u);
    EXPECT_EQ(span.first.epochMs, 1709618829000);
    EXPECT_EQ(span.last.epochMs, 1709618832000);
    EXPECT_EQ(span.lengthMs(), 3000);
    const ReadingStats& ch1 = span.channels[0];
    EXPECT_EQ(ch1.count, 3u);
    EXPECT_EQ(ch1.faults, 0u);
    // Channel 1: (231 + 233 + 236) / 3 = 700/3, and the spread is 236 - 231 = 5.
    EXPECT_DOUBLE_EQ(ch1.meanTenths, 700.0 / 3);
    EXPECT_EQ(ch1.spreadTenths(), 5);
    EXPECT_EQ(span.channels[1].count, 0u);
    EXPECT_EQ(span.channels[1].faults, 3u);
    // Channel 3 has one open poll; its two real readings, 100 and 104, give a mean of 102.
    EXPECT_EQ(span.channels[2].count, 2u);
    EXPECT_EQ(span.channels[2].faults, 1u);
    EXPECT_DOUBLE_EQ(span.channels[2].meanTenths, 102);
    EXPECT_EQ(span.channels[7].minTenths, -6);
    // MeanText prints two decimals, and -0.04 rounds to 0.00 with no minus sign.
    EXPECT_EQ(MeanText(span.channels[0].meanTenths), "23.33");
    EXPECT_EQ(MeanText(-0.04), "0.00");
}

}  // namespace
}  // namespace vx
