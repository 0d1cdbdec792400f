// "记录到 CSV…": the header says where the readings came from; one row a poll.

#include <gtest/gtest.h>

#include "module/RegisterMap.h"
#include "monitor/ReadingLog.h"

namespace vx {
namespace {

// A wall time whose offset of 480 minutes shows as +08:00 in every expected timestamp below,
// milliseconds kept.
const WallTime kAt{1709618829042, 480};

// Each header line is "# ", a label, a comma and the value, ending in CR LF, and the column row
// comes last. Baud code 6 carries its rate in brackets, types 0 and 1 print as PT100 and PT1000,
// and offsets in tenths get one decimal: 15 gives 1.5 and -128 gives -12.8.
TEST(ReadingLogTest, HeaderNamesThePortRateStationAndTheModulesSettings)
{
    ReadingLogInfo info;
    info.started = kAt;
    info.port = OwnerPort{3, 19200, "COM3", "/dev/ttyUSB0"};
    info.intervalMs = 1000;
    ModuleSettings settings;
    settings.address = 12;
    settings.baudCode = 6;
    settings.types = {0, 1, 0, 0, 0, 0, 0, 1};
    settings.offsets = {0, 15, -5, 0, 127, -128, 0, 1};
    info.settings = settings;
    EXPECT_EQ(ReadingLogHeader(info),
              "# VX36-M readings\r\n"
              "# started,2024-03-05T14:07:09.042+08:00\r\n"
              "# port,COM3\r\n"
              "# device,/dev/ttyUSB0\r\n"
              "# baud,19200\r\n"
              "# station,0\r\n"
              "# poll interval,1000 ms\r\n"
              "# module address,12\r\n"
              "# module baud code,6 (19200)\r\n"
              "# sensor types,PT100,PT1000,PT100,PT100,PT100,PT100,PT100,PT1000\r\n"
              "# offsets,0.0,1.5,-0.5,0.0,12.7,-12.8,0.0,0.1\r\n"
              "time,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,status\r\n");

    // With no settings, a zero interval and a device name holding a comma and quotes, one line
    // stands for the settings, the interval becomes a phrase, and the device is CSV-quoted with
    // each inner quote doubled.
    info.settings.reset();
    info.intervalMs = 0;
    info.port.device = "C:\\ports,\"odd\"";
    const std::string header = ReadingLogHeader(info);
    EXPECT_NE(header.find("# poll interval,as fast as the line allows\r\n"), std::string::npos);
    EXPECT_NE(header.find("# module settings,not read\r\n"), std::string::npos);
    EXPECT_NE(header.find("# device,\"C:\\ports,\"\"odd\"\"\"\r\n"), std::string::npos) << header;
}

TEST(ReadingLogTest, RowsHaveTheTimeAndEightTemperaturesInDegrees)
{
    // Tenths print with one decimal (231 gives 23.1, -5 gives -0.5, 32767 gives 3276.7), the fault
    // marker prints "open", and a reading leaves the status column empty.
    EXPECT_EQ(ReadingLogRow(kAt, {231, -5, 0, kTemperatureFaultMarker, 1000, -2000, 32767, -32768}),
              "2024-03-05T14:07:09.042+08:00,23.1,-0.5,0.0,open,100.0,-200.0,3276.7,-3276.8,\r\n");
    // A missed poll leaves all eight channel cells empty and puts its text in the status column.
    EXPECT_EQ(ReadingLogMissedRow(kAt, "reading the temperatures: no reply"),
              "2024-03-05T14:07:09.042+08:00,,,,,,,,,reading the temperatures: no reply\r\n");
}

}  // namespace
}  // namespace vx
