// Every kind of port failure said by both describers: in English (the command line, serve, the
// notes) and in the window's words (the open message, the traffic log's notes). The texts are
// written out byte for byte, so that a change to either describer or to a text shows here.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "console/WindowFailureText.h"
#include "port/FailureText.h"

namespace vx {
namespace {

// One failure kind with its device and detail, and the exact text each describer must give for it.
struct FailureRow {
    PortFailure kind;
    const char* device;
    const char* detail;
    const char* words;       // FailureWords
    const char* english;     // DescribeOpenFailure
    const char* window;      // WindowOpenFailureText, the label "COM5 (<device>)", rate 9600, user ana
    const char* windowNote;  // PortNoteText of a note that COM5 could not connect
};

// The device texts: a serial device path, and a gateway address whose "://" makes the test mark a
// failure as a network one.
constexpr const char* kSerial = "/dev/ttyUSB0";
constexpr const char* kGateway = "tcp://10.0.0.5:4001";

// One row per PortFailure kind. The detail is empty for the serial kinds and carries the library's
// or resolver's words for the network ones. Kinds that share a generic text, such as None and
// Other in the window, still need a row each.
const FailureRow kRows[] = {
    {PortFailure::None, kSerial, "", "no fault", "/dev/ttyUSB0 is open",
     "COM5 (/dev/ttyUSB0) 不存在、已被其他程序占用, 或不接受所选的通讯参数。", "COM5 = /dev/ttyUSB0: 无法连接 ()。"},
    {PortFailure::Missing, kSerial, "", "no such device",
     "no such device (/dev/ttyUSB0): is the adapter plugged in? 'vx36 ports' lists the ports",
     "COM5 (/dev/ttyUSB0) 不存在: 设备已拔出, 或已不在系统中。", "COM5 = /dev/ttyUSB0: 无法连接 ()。"},
    {PortFailure::Busy, kSerial, "", "busy", "busy: another program has /dev/ttyUSB0 open (the console's window, perhaps)",
     "COM5 (/dev/ttyUSB0) 已被其他程序占用: 请先关闭使用它的程序。", "COM5 = /dev/ttyUSB0: 无法连接 ()。"},
    {PortFailure::NoPermission, kSerial, "", "permission denied",
     "permission denied on /dev/ttyUSB0: the device is not open to you; it belongs to the group 'dialout', which "
     "serial devices have: add yourself to it (sudo adduser $USER dialout) and log in again",
     "COM5 (/dev/ttyUSB0) 不对当前用户开放: 设备属于串口设备组 dialout, 请把用户加入该组 (sudo adduser ana dialout), "
     "然后注销并重新登录。",
     "COM5 = /dev/ttyUSB0: 无法连接 ()。"},
    {PortFailure::NotATerminal, kSerial, "", "not a serial device", "/dev/ttyUSB0 is not a serial device",
     "COM5 (/dev/ttyUSB0) 不是串口设备, 未打开。", "COM5 = /dev/ttyUSB0: 无法连接 ()。"},
    {PortFailure::LineRefused, kSerial, "", "line settings refused",
     "/dev/ttyUSB0 does not take the line settings asked for (the rate, perhaps)",
     "COM5 (/dev/ttyUSB0) 不支持 9600 波特率, 请选择其他波特率。", "COM5 = /dev/ttyUSB0: 无法连接 ()。"},
    {PortFailure::BadAddress, "tcp://10.0.0.5", "no port", "not a valid address",
     "\"tcp://10.0.0.5\" is not a valid network address (tcp://HOST:PORT or modbus-tcp://HOST[:PORT]) (no port)",
     "COM5 (tcp://10.0.0.5) 不是有效的网络地址 (tcp://主机:端口 或 modbus-tcp://主机[:端口])。",
     "COM5 = tcp://10.0.0.5: 地址无效 (应为 tcp://主机:端口 或 modbus-tcp://主机[:端口], 端口 1 至 65535, IPv6 地址加方括号)。"},
    {PortFailure::HostNotFound, "tcp://gw.example:4001", "Host not found", "host not found",
     "host not found: the name in tcp://gw.example:4001 cannot be resolved", "COM5 (tcp://gw.example:4001): 找不到主机。",
     "COM5 = tcp://gw.example:4001: 找不到主机。"},
    {PortFailure::Refused, kGateway, "", "connection refused",
     "connection refused by tcp://10.0.0.5:4001: nothing listens there, or the gateway takes one connection and has "
     "one already",
     "COM5 (tcp://10.0.0.5:4001): 连接被拒绝 (该端口无服务, 或网关已被其他程序连接)。",
     "COM5 = tcp://10.0.0.5:4001: 连接被拒绝 (该端口无服务, 或网关已被其他程序连接)。"},
    {PortFailure::TimedOut, kGateway, "no answer within 3000 ms", "connection timed out",
     "timed out connecting to tcp://10.0.0.5:4001 (no answer within 3000 ms): the gateway is off or unreachable, or a "
     "firewall drops the connection",
     "COM5 (tcp://10.0.0.5:4001): 连接超时, 网关无应答。", "COM5 = tcp://10.0.0.5:4001: 连接超时, 网关无应答。"},
    {PortFailure::NetworkError, kGateway, "Network unreachable", "network error",
     "cannot connect to tcp://10.0.0.5:4001 (Network unreachable)", "COM5 (tcp://10.0.0.5:4001) 无法打开 (Network unreachable)。",
     "COM5 = tcp://10.0.0.5:4001: 无法连接 (Network unreachable)。"},
    {PortFailure::Lost, kGateway, "the peer closed the connection", "connection lost",
     "the connection to tcp://10.0.0.5:4001 was lost (the peer closed the connection)",
     "COM5 (tcp://10.0.0.5:4001) 已断开: 请检查设备或网络连接后重试。",
     "COM5 = tcp://10.0.0.5:4001: 无法连接 (the peer closed the connection)。"},
    {PortFailure::Other, kSerial, "", "unknown fault", "/dev/ttyUSB0 cannot be opened (the library answered -2)",
     "COM5 (/dev/ttyUSB0) 不存在、已被其他程序占用, 或不接受所选的通讯参数。", "COM5 = /dev/ttyUSB0: 无法连接 ()。"},
};

TEST(FailureText, EveryKindInBothDescribers)
{
    // The loop walks kEveryPortFailure rather than kRows, so a kind added without a row fails the
    // ASSERT below instead of going unchecked.
    for (const PortFailure kind : kEveryPortFailure) {
        const auto row = std::find_if(std::begin(kRows), std::end(kRows), [kind](const FailureRow& r) { return r.kind == kind; });
        ASSERT_NE(row, std::end(kRows)) << "no row for kind " << static_cast<int>(kind);
        // Names the kind in every failure report from this iteration.
        SCOPED_TRACE(row->words);

        // The library result is the same for every kind; only the cause, device, detail and the
        // two derived fields change from row to row.
        OpenFailure failure;
        failure.cause = kind;
        // The Other row's English text reports this library result.
        failure.libraryResult = Sio::kNotOpen;
        failure.device = row->device;
        failure.detail = row->detail;
        // Set from the address, since a network device is told apart by its scheme separator.
        failure.network = failure.device.find("://") != std::string::npos;
        // Only the permission texts name the device's group; both the English and the window text
        // of that row show 'dialout'.
        if (kind == PortFailure::NoPermission)
            failure.group = "dialout";
        EXPECT_STREQ(FailureWords(kind), row->words);
        EXPECT_EQ(DescribeOpenFailure(failure), row->english);
        // The window text gets the label, rate and user name as given: the LineRefused row shows
        // the rate 9600, and the NoPermission row puts the user ana into its adduser command.
        EXPECT_EQ(WindowOpenFailureText(failure, "COM5 (" + failure.device + ")", "9600", "ana"), row->window);

        // The same failure as a note about port 5, which PortNoteText prints as "COM5 = <device>"
        // followed by its own wording.
        PortNote note;
        note.what = PortNote::What::OpenFailed;
        note.port = 5;
        note.address = row->device;
        note.fault = kind;
        note.detail = row->detail;
        EXPECT_EQ(PortNoteText(note), row->windowNote);
        // The English note is built here rather than taken from the table: the port label, the
        // kind's words, and the detail in parentheses only when there is one.
        EXPECT_EQ(DescribePortNote(note), std::string("COM5 (") + row->device + "): " + row->words +
                                              (failure.detail.empty() ? "" : " (" + failure.detail + ")"));
    }
}

// A network port's routines answer why its connection could not be made; the same words as its note.
TEST(FailureText, ConnectionResultsInTheNotesWords)
{
    // Each connection failure code maps to the words FailureWords gives its kind. kBusy and
    // kIoError get no words, only an empty string.
    const std::pair<int, const char*> cases[] = {
        {Sio::kBadAddress, "not a valid address"},    {Sio::kHostNotFound, "host not found"},
        {Sio::kConnectionRefused, "connection refused"}, {Sio::kConnectTimedOut, "connection timed out"},
        {Sio::kNetworkError, "network error"},        {Sio::kBusy, ""},
        {Sio::kIoError, ""},
    };
    for (const auto& [result, words] : cases)
        EXPECT_EQ(DescribeSioResult(result), words) << result;
    // A line refused at the ioctl step is described by the call that refused and the number it
    // answered.
    LineOpenResult line;
    line.failedAt = LineOpenResult::Step::Ioctl;
    line.libraryResult = Sio::kBadParam;
    EXPECT_EQ(DescribeLineRefusal(line), "the port refused its line settings (sio_ioctl answered -3)");
}

}  // namespace
}  // namespace vx
