// "记录到 CSV…": the header says where the readings came from; one row a poll; in the window's words,
// an open sensor 断线 as in the window's table and the record.

#include <gtest/gtest.h>

#include "module/RegisterMap.h"
#include "monitor/window/ReadingLog.h"

namespace vx {
namespace {

// Its offset of 480 minutes shows as +08:00 in each expected timestamp.
const WallTime kAt{1709618829042, 480};

// The same layout as the core's log header with the window's labels: "# ", label, comma, value, CR
// LF, then the column row. Code 6 carries 19200 in brackets, and offsets in tenths get one
// decimal, so -128 gives -12.8.
TEST(ReadingLogTest, HeaderNamesThePortRateStationAndTheModulesSettings)
{
    ReadingLogInfo info;
    info.started = kAt;
    info.port = OwnerPort{3, 19200, "COM3", "/dev/ttyUSB0"};
    info.intervalMs = 1000;
    ModuleSettings settings;
    settings.address = 12;
    settings.moduleBaudCode = 6;
    settings.types = {0, 1, 0, 0, 0, 0, 0, 1};
    settings.offsets = {0, 15, -5, 0, 127, -128, 0, 1};
    info.settings = settings;
    EXPECT_EQ(ReadingLogHeader(info),
              "# VX36-M 实时记录\r\n"
              "# 开始时间,2024-03-05T14:07:09.042+08:00\r\n"
              "# 串口,COM3\r\n"
              "# 设备,/dev/ttyUSB0\r\n"
              "# 波特率,19200\r\n"
              "# 站号,0\r\n"
              "# 采样间隔,1000 毫秒\r\n"
              "# 模块站地址,12\r\n"
              "# 模块波特率代码,6 (19200)\r\n"
              "# 传感器,PT100,PT1000,PT100,PT100,PT100,PT100,PT100,PT1000\r\n"
              "# 偏移,0.0,1.5,-0.5,0.0,12.7,-12.8,0.0,0.1\r\n"
              "时间,CH1,CH2,CH3,CH4,CH5,CH6,CH7,CH8,状态\r\n");

    // Without settings one line stands for them, a zero interval becomes a phrase, and the device
    // is quoted with each inner quote doubled.
    info.settings.reset();
    info.intervalMs = 0;
    info.port.device = "C:\\ports,\"odd\"";
    const std::string header = ReadingLogHeader(info);
    EXPECT_NE(header.find("# 采样间隔,线路允许的最快速度\r\n"), std::string::npos);
    EXPECT_NE(header.find("# 模块设置,未读取\r\n"), std::string::npos);
    EXPECT_NE(header.find("# 设备,\"C:\\ports,\"\"odd\"\"\"\r\n"), std::string::npos) << header;
}

TEST(ReadingLogTest, RowsHaveTheTimeAndEightTemperaturesInDegrees)
{
    // The fault marker prints as 断线, the word the window's table and the record use; the status
    // column stays empty for a reading.
    EXPECT_EQ(ReadingLogRow(kAt, {231, -5, 0, kTemperatureFaultMarker, 1000, -2000, 32767, -32768}),
              "2024-03-05T14:07:09.042+08:00,23.1,-0.5,0.0,断线,100.0,-200.0,3276.7,-3276.8,\r\n");
    // The given text lands in the status column after eight empty cells.
    EXPECT_EQ(ReadingLogMissedRow(kAt, "无应答"), "2024-03-05T14:07:09.042+08:00,,,,,,,,,无应答\r\n");
}

}  // namespace
}  // namespace vx
