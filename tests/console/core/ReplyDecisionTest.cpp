// What the window makes of one fetched burst, and how long it waits for one: pure functions, by
// tables of cases.

#include <gtest/gtest.h>

#include "console/LogText.h"
#include "console/ReplyDecision.h"
#include "support/Frames.h"

namespace vx {
namespace {

using Kind = Outcome::Kind;
using test::Join;
using test::WithCrc;

// Requests as the window builds them; BuildFrame answers an optional frame, dereferenced here
// because each text is valid. kReadCh1 asks function 03 for one register at 0x0028, and kReadAll
// asks for eight.
const ByteFrame kReadCh1 = *BuildFrame("00 03 00 28 00 01");
const ByteFrame kReadAll = *BuildFrame("00 03 00 28 00 08");
// Writes 15 (0x000F) to register 0x01F4, and code 6 to register 0x0003, which the
// ModuleRateConfirmed case reports as 19200 baud.
const ByteFrame kWriteOffset = *BuildFrame("00 06 01 F4 00 0F");
const ByteFrame kWriteBaud19200 = *BuildFrame("00 06 00 03 00 06");
// CH1's reply: two data bytes holding 0x00FD = 253 tenths, shown as 25.3.
const ByteFrame kCh1Reply = WithCrc({0, 3, 2, 0x00, 0xFD});

// The inputs of DecideReply (the pending command code, the last request sent, the bytes fetched
// and whether the port echoes), then every output to check.
struct DecisionCase {
    const char* what;
    int pendingCmd;
    ByteFrame request;
    ByteFrame received;
    bool echoKnown;
    Kind kind;
    bool conclusive;
    ByteFrame rxFrame;
    ControlUpdates updates;
    std::vector<std::string> lines;
};

class Decisions : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Decisions, Table)
{
    const DecisionCase& c = GetParam();
    const ReplyDecision d = DecideReply(c.pendingCmd, c.request, c.received, c.echoKnown);
    EXPECT_EQ(d.outcome.kind, c.kind);
    EXPECT_EQ(d.conclusive, c.conclusive);
    // Compared as hex text so that a failure shows the bytes.
    EXPECT_EQ(GetHEXString(d.rxFrame), GetHEXString(c.rxFrame));
    EXPECT_EQ(d.updates, c.updates);
    EXPECT_EQ(OutcomeLines(d, c.pendingCmd, c.request), c.lines);
}

// Each case's what becomes the test's name, so it must be unique and made only of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Console, Decisions,
    ::testing::Values(
        DecisionCase{"ReplyOfThePendingRead", 2, kReadCh1, kCh1Reply, false, Kind::Values, true, kCh1Reply,
                     {ControlUpdate::Text("CH1", "25.3")}, {"读取成功: CH1=25.3℃"}},
        // The read-all button was clicked, but the port was closed: the answer to the last request
        // sent is shown in the log only.
        DecisionCase{"ReplyOfAnotherReadsSize", 6, kReadCh1, kCh1Reply, false, Kind::Values, true, kCh1Reply, {},
                     {"读取成功 (与当前操作不符, 未显示): 00FD"}},
        DecisionCase{"NoiseBeforeTheReply", 2, kReadCh1, Join({0xFF}, kCh1Reply), false, Kind::Misfit, true,
                     Join({0xFF}, kCh1Reply), {}, {"应答前后有多余字节, 未采用"}},
        DecisionCase{"BytesAfterTheReply", 2, kReadCh1, Join(kCh1Reply, {0x00}), false, Kind::Misfit, true,
                     Join(kCh1Reply, {0x00}), {}, {"应答前后有多余字节, 未采用"}},
        DecisionCase{"EchoThenReply", 2, kReadCh1, Join(kReadCh1, kCh1Reply), false, Kind::Values, true, kCh1Reply,
                     {ControlUpdate::Text("CH1", "25.3")}, {"读取成功: CH1=25.3℃"}},
        DecisionCase{"EchoOfAReadAlone", 2, kReadCh1, kReadCh1, false, Kind::NoReply, false, {}, {}, {}},
        DecisionCase{"CopyOfAWriteOnAQuietPort", 0, kWriteOffset, kWriteOffset, false, Kind::Confirmed, true,
                     kWriteOffset, {}, {"设置成功"}},
        DecisionCase{"CopyOfAWriteOnAnEchoingPort", 0, kWriteOffset, kWriteOffset, true, Kind::NoReply, false, {}, {},
                     {}},
        DecisionCase{"ExceptionToARead", 6, kReadAll, WithCrc({0, 0x83, 0x02}), false, Kind::Exception, true,
                     WithCrc({0, 0x83, 0x02}), {}, {"模块拒绝: 非法数据地址 (02)"}},
        DecisionCase{"UnknownException", 2, kReadCh1, WithCrc({0, 0x83, 0x0B}), false, Kind::Exception, true,
                     WithCrc({0, 0x83, 0x0B}), {}, {"模块拒绝: 异常 (0B)"}},
        DecisionCase{"ValidFrameWithNoRequestSent", 2, {}, kCh1Reply, false, Kind::Misfit, true, kCh1Reply, {},
                     {"应答与请求不符, 未采用"}},
        DecisionCase{"BadCrc", 2, kReadCh1, {0, 3, 2, 0x00, 0xFD, 0x00, 0x00}, false, Kind::BadCrc, true,
                     {0, 3, 2, 0x00, 0xFD, 0x00, 0x00}, {}, {"校验错误"}},
        DecisionCase{"ModuleRateConfirmed", 0, kWriteBaud19200, kWriteBaud19200, false, Kind::Confirmed, true,
                     kWriteBaud19200, {},
                     {"设置成功", "模块波特率已设为 19200: 模块立即或在下次上电后 (视模块而定) 以 19200 波特率应答, "
                                  "请以 19200 波特率重新打开串口"}},
        DecisionCase{"SensorTypeCodeWithoutAnEntry", 20, *BuildFrame("00 03 02 58 00 01"), WithCrc({0, 3, 2, 0x01, 0x01}),
                     false, Kind::Values, true, WithCrc({0, 3, 2, 0x01, 0x01}), {}, {"读取成功: 传感器 CH1=代码257(无此项)"}}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.what); });

// The cases count each byte as ten bits at the line's rate and the silence as three and a half
// bytes. So 8 request bytes at 300 Bd take 267 ms, and read-all's 21-byte answer takes 700 ms. Any
// total under 1000 ms is raised to 1000, as is the wait at rate 0. The third argument is the 100
// ms of quiet.
TEST(ReplyWait, CoversAModuleThatAnswersHalfASecondLateAndIsNeverUnderASecond)
{
    const struct {
        ByteFrame request;
        std::int32_t rate;
        int ms;
    } cases[] = {
        // request + silence + allowance + answer + margin, each rounded up, + 100 ms of quiet
        {kReadAll, 300, 1734},     // 267 + 117 + 500 + 700 + 50 + 100
        {kReadAll, 600, 1193},     // 134 + 59 + 500 + 350 + 50 + 100
        {kReadCh1, 300, 1268},     // 267 + 117 + 500 + 234 + 50 + 100
        {kReadAll, 9600, 1000},    // 9 + 4 + 500 + 22 + 50 + 100 = 685
        {kReadAll, 38400, 1000},
        {*BuildFrame("00 10 01 F4 00 08 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), 300, 1868},  // 834 + 117 + 500 + 267 + 50 + 100
        {kReadAll, 0, 1000},       // a line that reports no speed
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplyWaitMs(c.request, c.rate, 100), c.ms) << GetHEXString(c.request) << " at " << c.rate;
}

TEST(LogText, StampsGoAfterABareLabelAndElseInFront)
{
    // A first line that ends in a bare label, such as "发送: ", takes the stamp after the label. Any
    // other entry, even one with a colon inside, gets the stamp and a space in front.
    const std::pair<const char*, const char*> cases[] = {
        {"发送: \r\n00 03\r\n", "发送: 14:03:22.120\r\n00 03\r\n"},
        {"收到: \r\n    00 03\r\n", "收到: 14:03:22.120\r\n    00 03\r\n"},
        {"设置成功\r\n", "14:03:22.120 设置成功\r\n"},
        {"模块拒绝: 非法数据值 (03)\r\n", "14:03:22.120 模块拒绝: 非法数据值 (03)\r\n"},
        {"开始检测: COM-1, 波特率 = 300\r\n", "14:03:22.120 开始检测: COM-1, 波特率 = 300\r\n"},
    };
    for (const auto& [entry, stamped] : cases)
        EXPECT_EQ(StampedEntry(entry, "14:03:22.120"), stamped);
    // Milliseconds since midnight, printed as hours, minutes, seconds and three-digit
    // milliseconds; 86399999 is the day's last.
    EXPECT_EQ(TimeOfDayText(0), "00:00:00.000");
    EXPECT_EQ(TimeOfDayText(((23 * 60 + 59) * 60 + 59) * 1000 + 999), "23:59:59.999");
    // Month and day are padded to two digits.
    EXPECT_EQ(DateText(LocalTime{2024, 5, 1, 0}), "2024-05-01");
    // %1 and %2 take the two arguments, %1 as often as it appears; %3 has no argument and is left
    // as it is.
    EXPECT_EQ(FormatText("%1 至 %2, %3%1", {"a", "b"}), "a 至 b, %3a");
}

}  // namespace
}  // namespace vx
