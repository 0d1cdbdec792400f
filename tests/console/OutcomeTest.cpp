// What the log says after each request: the outcome line after the "发送:"/"接收:" entries, 无应答 after
// a wait that scales with the rate, an echoing adapter, a write that did not reach the port, and
// the write refusals, in virtual time over a recording serial library.

#include <gtest/gtest.h>

#include "console/Texts.h"
#include "support/Frames.h"
#include "support/RecordingPComm.h"
#include "support/qt/ConsoleHarness.h"

namespace vx {
namespace {

using test::ConsoleHarness;
using test::Join;
using test::RecordingPComm;
using test::WithCrc;

const std::string kHint = "请检查接线、波特率、模块站地址, 以及模块是否上电";

class Outcomes : public ::testing::Test {
protected:
    void open(const char* rate = "9600")
    {
        lib.openablePorts = {1};
        h.load(lib);
        ASSERT_TRUE(h.openPort("COM1", rate));
        lib.written.clear();
    }
    // Clicks and returns the log's length before the click.
    std::size_t click(const char* button)
    {
        const std::size_t mark = h.window().monitorText().size();
        h.click(button);
        return mark;
    }
    std::string logSince(std::size_t mark) const { return h.window().monitorText().substr(mark); }
    // A read answered without an echo before it: this opening's adapter does not echo.
    void learnNoEcho()
    {
        h.click("Command7");
        answer(WithCrc({0, 3, 2, 0x00, 0x05}));
        ASSERT_EQ(h.window().engine().echo(), EchoState::NoEcho);
        lib.written.clear();
    }
    std::string sent() const { return lib.written.empty() ? std::string() : GetHEXString(lib.written.back()); }
    // The module's answer: read on the next poll, reported 150 ms later, parsed 300 ms after that.
    void answer(const ByteFrame& bytes)
    {
        lib.incoming.push_back(bytes);
        h.clock.advance(600);
    }

    RecordingPComm lib;
    ConsoleHarness h;
};

struct OutcomeCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> texts;  // control, text before the click
    const char* button;
    ByteFrame reply;  // empty: the request's own bytes (a write of one register is answered so)
    std::vector<const char*> lines;
};

class EachOutcome : public Outcomes, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(EachOutcome, FollowsTheReceivedEntry)
{
    const OutcomeCase& c = GetParam();
    open();
    learnNoEcho();
    for (const auto& [control, text] : c.texts)
        h.setText(control, text);
    const std::size_t mark = click(c.button);
    ASSERT_EQ(lib.written.size(), 1u);
    const ByteFrame reply = c.reply.empty() ? lib.written[0] : c.reply;
    answer(reply);
    std::string expected = "发送: \r\n" + sent() + "\r\n接收: \r\n" + GetHEXString(reply) + "\r\n";
    for (const char* line : c.lines)
        expected += std::string(line) + "\r\n";
    EXPECT_EQ(logSince(mark), expected);
    EXPECT_EQ(h.window().engine().replyWaitMs(), 0);  // answered: no 无应答 follows
    h.clock.advance(5000);
    EXPECT_EQ(logSince(mark), expected);
}

std::string Name(const ::testing::TestParamInfo<OutcomeCase>& info) { return info.param.what; }

INSTANTIATE_TEST_SUITE_P(
    Console, EachOutcome,
    ::testing::Values(
        OutcomeCase{"OneTemperature", {}, "Command8", WithCrc({0, 3, 2, 0x00, 0xFD}), {"读取成功: CH1=25.3℃"}},
        OutcomeCase{"AllTemperatures",
                    {},
                    "Command12",
                    WithCrc({0, 3, 16, 0x00, 0xFD, 0x00, 0xFA, 0xFF, 0xFB, 0x00, 0x01, 0x00, 0x00, 0xF8, 0x00, 0xFE,
                             0xD4, 0x00, 0xD7}),
                    {"读取成功: CH1=25.3℃ CH2=25℃ CH3=-0.5℃ CH4=0.1℃ CH5=0℃ CH6=错误 CH7=-30℃ CH8=21.5℃"}},
        OutcomeCase{"Offset", {}, "Command2", WithCrc({0, 3, 2, 0xFF, 0xFB}), {"读取成功: 偏移 CH1=-0.5℃"}},
        OutcomeCase{"Address", {}, "Command20", WithCrc({0, 3, 2, 0x01, 0x2C}), {"读取成功: 站地址=300"}},
        OutcomeCase{"ModuleBaud", {}, "Command7", WithCrc({0, 3, 2, 0x00, 0x05}), {"读取成功: 波特率=9600"}},
        OutcomeCase{"WriteConfirmed", {{"just1", "1.5"}}, "Command3", {}, {"设置成功"}},
        OutcomeCase{"WriteOfEightConfirmed", {}, "Command19", WithCrc({0, 0x10, 0x01, 0xF4, 0x00, 0x08}), {"设置成功"}},
        OutcomeCase{"IllegalFunction", {}, "Command8", WithCrc({0, 0x83, 0x01}), {"模块拒绝: 非法功能 (01)"}},
        OutcomeCase{"IllegalAddress", {}, "Command12", WithCrc({0, 0x83, 0x02}), {"模块拒绝: 非法数据地址 (02)"}},
        OutcomeCase{"IllegalValue", {{"fhGPRSaddr", "300"}}, "Command21", WithCrc({0, 0x86, 0x03}),
                    {"模块拒绝: 非法数据值 (03)"}},
        OutcomeCase{"DeviceFailure", {}, "Command8", WithCrc({0, 0x83, 0x04}), {"模块拒绝: 从站设备故障 (04)"}},
        OutcomeCase{"BadCrc", {}, "Command8", {0, 3, 2, 0x00, 0xFD, 0x3C, 0x46}, {"校验错误"}},
        OutcomeCase{"AnotherReadsReply", {}, "Command12", WithCrc({0, 3, 2, 0x00, 0xFD}), {"应答与请求不符, 未采用"}},
        OutcomeCase{"ReadReplyToAWrite", {}, "Command3", WithCrc({0, 3, 2, 0x00, 0xFD}), {"应答与请求不符, 未采用"}}),
    Name);

TEST_F(Outcomes, RefusalsAndMisfitsFillNoControl)
{
    open();
    h.click("Command12");
    answer(WithCrc({0, 0x83, 0x02}));
    h.click("Command12");
    answer(WithCrc({0, 3, 2, 0x00, 0xFD}));  // a one-register reply never lands in CH1
    for (const char* ch : {"CH1", "CH2", "CH8"})
        EXPECT_EQ(h.text(ch), " ") << ch;
}

struct WaitCase {
    const char* rate;
    const char* button;
    int waitMs;
};

class NoReply : public Outcomes, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(NoReply, IsSaidOnceTheWaitForThatRateIsOver)
{
    const WaitCase& c = GetParam();
    open(c.rate);
    const std::size_t mark = click(c.button);
    const std::string sentEntry = "发送: \r\n" + sent() + "\r\n";
    EXPECT_EQ(h.window().engine().replyWaitMs(), c.waitMs);
    h.clock.advance(static_cast<std::uint32_t>(c.waitMs - 1));
    EXPECT_EQ(logSince(mark), sentEntry);
    h.clock.advance(1);
    EXPECT_EQ(logSince(mark), sentEntry + "无应答 (等待 " + std::to_string(c.waitMs) + " ms): " + kHint + "\r\n");
    h.clock.advance(10000);
    EXPECT_EQ(logSince(mark), sentEntry + "无应答 (等待 " + std::to_string(c.waitMs) + " ms): " + kHint + "\r\n");
}

// At least 1 s, and long enough for a module that answers 500 ms late: at 300 bit/s a read of all
// eight is 267 ms for the request + 117 ms of silence + 500 + 700 ms for the answer + 50 ms of
// margin + 100 ms of quiet = 1734 ms; a read of one, 267 + 117 + 500 + 234 + 50 + 100 = 1268 ms.
INSTANTIATE_TEST_SUITE_P(Console, NoReply,
                         ::testing::Values(WaitCase{"300", "Command12", 1734}, WaitCase{"300", "Command8", 1268},
                                           WaitCase{"9600", "Command12", 1000}, WaitCase{"38400", "Command8", 1000}));

TEST_F(Outcomes, AnAnswerStillArrivingWhenTheWaitEndsIsNoNoReply)
{
    open("300");
    const std::size_t mark = click("Command12");
    h.clock.advance(1734 - 67);  // the answer starts late, 67 ms before the wait ends
    answer(WithCrc({0, 3, 16, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}));
    EXPECT_EQ(h.text("CH8"), "0.8");
    EXPECT_EQ(logSince(mark).find("无应答"), std::string::npos) << logSince(mark);
    EXPECT_NE(logSince(mark).find("读取成功: CH1=0.1℃"), std::string::npos);
}

TEST_F(Outcomes, AnAnswerAfterNoReplyIsStillShownAsTheLateAnswerItIs)
{
    open();
    const std::size_t mark = click("Command8");
    h.clock.advance(1000);
    answer(WithCrc({0, 3, 2, 0x00, 0xFD}));
    // Said, and decoded into nothing: a value that came after 无应答 may belong to any request.
    EXPECT_EQ(h.text("CH1"), " ");
    const std::string log = logSince(mark);
    EXPECT_LT(log.find("无应答"), log.find("接收: \r\n00 03 02 00 FD 44 05\r\n"
                                          "迟到的应答 (属于之前无应答的请求 00 03 00 28 00 01 05 D3), 未采用\r\n"))
        << log;
    EXPECT_EQ(log.find("读取成功"), std::string::npos) << log;
}

TEST_F(Outcomes, AConfirmedModuleRateSaysToReopenThePortAtIt)
{
    open();
    learnNoEcho();
    ASSERT_TRUE(h.select("bt", "19200"));
    const std::size_t mark = click("Command6");
    answer(lib.written.at(0));
    EXPECT_EQ(logSince(mark), "发送: \r\n00 06 00 03 00 06 F8 19\r\n接收: \r\n00 06 00 03 00 06 F8 19\r\n设置成功\r\n"
                              "模块波特率已设为 19200: 模块立即或在下次上电后 (视模块而定) 以 19200 波特率应答, "
                              "请以 19200 波特率重新打开串口\r\n");
}

TEST_F(Outcomes, ModuleRatesTheConsoleCannotReachAreRefusedBeforeAnythingIsSent)
{
    open();
    for (const char* entry : {"56000(不支持)", "57600(不支持)"}) {
        h.messages.shown.clear();
        h.window().engine().setPendingCmd(10);
        ASSERT_TRUE(h.select("bt", entry));
        h.click("Command6");
        EXPECT_TRUE(lib.written.empty()) << entry;
        EXPECT_EQ(h.window().engine().PendingCmd(), 10);
        ASSERT_EQ(h.messages.shown.size(), 1u);
        EXPECT_EQ(h.messages.lastText(), "模块波特率 " + std::string(entry) +
                                             " 无法设置: 模块改为此波特率后, 本软件将无法再与它通讯。"
                                             "模块工作于 1200 至 38400 波特率; 300、600 标为 (不支持): "
                                             "模块厂家不支持, 仍可选择和设置。未发送。");
    }
    ASSERT_TRUE(h.select("bt", "115200(不支持)"));  // the module itself refuses this one
    h.messages.answers = {true};                    // asked first, as every rate marked (不支持)
    h.click("Command6");
    EXPECT_EQ(lib.written.size(), 1u);
}

TEST_F(Outcomes, AWriteThatFailsIsNotLoggedAsSentAndWaitsForNothing)
{
    open();
    lib.failing["sio_write"] = Sio::kIoError;
    const std::size_t mark = click("Command8");
    EXPECT_EQ(logSince(mark), "发送失败 (写串口出错 -4, 帧未发出): 00 03 00 28 00 01 05 D3\r\n");
    h.clock.advance(5000);
    EXPECT_EQ(logSince(mark).find("无应答"), std::string::npos);
}

// ---- an RS-485 adapter that hands back what it sends -----------------------------------------------

const std::string kEchoLine = "串口适配器回送所发的帧 (RS-485 回显), 以下应答中已略去\r\n";

TEST_F(Outcomes, EchoBeforeAReadIsDroppedBeforeTheReplyIsRead)
{
    open();
    const ByteFrame reply = WithCrc({0, 3, 2, 0x00, 0xFD});
    const std::size_t mark = click("Command8");
    answer(Join(lib.written.at(0), reply));
    EXPECT_EQ(h.text("CH1"), "25.3");
    EXPECT_EQ(h.window().engine().RxFrame(), reply);
    EXPECT_EQ(logSince(mark), "发送: \r\n00 03 00 28 00 01 05 D3\r\n" + kEchoLine + "接收: \r\n" + GetHEXString(reply) +
                                  "\r\n读取成功: CH1=25.3℃\r\n");
    // Said once per opening.
    const std::size_t second = click("Command8");
    answer(Join(lib.written.at(1), reply));
    EXPECT_EQ(logSince(second).find("回显"), std::string::npos);
    h.click("cmdClosePort");
    ASSERT_TRUE(h.openPort("COM1", "9600"));
    const std::size_t reopened = click("Command8");
    answer(Join(lib.written.back(), reply));
    EXPECT_NE(logSince(reopened).find(kEchoLine), std::string::npos);
}

TEST_F(Outcomes, EchoBeforeAWriteIsDroppedAndTheModulesCopyConfirmsIt)
{
    open();
    h.setText("just1", "1.5");
    const std::size_t mark = click("Command3");
    const ByteFrame request = lib.written.at(0);
    answer(Join(request, request));
    EXPECT_EQ(logSince(mark), "发送: \r\n" + GetHEXString(request) + "\r\n" + kEchoLine + "接收: \r\n" +
                                  GetHEXString(request) + "\r\n设置成功\r\n");
}

TEST_F(Outcomes, OnceThePortEchoesAnEchoAloneConfirmsNoWrite)
{
    open();
    h.click("Command8");
    answer(Join(lib.written.at(0), WithCrc({0, 3, 2, 0x00, 0xFD})));
    ASSERT_TRUE(h.window().engine().echoSeen());
    h.setText("just1", "1.5");
    const std::size_t mark = click("Command3");
    answer(lib.written.at(1));  // only the adapter's copy: the module said nothing
    h.clock.advance(1000);
    EXPECT_EQ(logSince(mark), "发送: \r\n" + GetHEXString(lib.written.at(1)) +
                                  "\r\n无应答 (等待 1000 ms, 只收到适配器的回显): " + kHint + "\r\n");
}

// On an opening whose adapter's echo is not known, a lone copy of a write of one register is the
// module's confirmation or the adapter's echo: the write's wait is waited out, then the register is
// read back, and only a read-back that shows no echo and the value written is 设置成功.
struct CopyCase {
    const char* what;
    bool echoes;                   // the adapter hands back the read-back's request first
    ByteFrame readBackReply;       // empty: the module does not answer the read-back
    std::vector<std::string> lines;  // after the read-back's "发送:" entry
    EchoState learnt;
};

class LoneCopy : public Outcomes, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(LoneCopy, IsReadBackBeforeAnythingIsSaidOfTheWrite)
{
    const CopyCase& c = GetParam();
    open();
    h.setText("just1", "1.5");
    const std::size_t mark = click("Command3");
    const ByteFrame write = lib.written.at(0);
    answer(write);
    EXPECT_EQ(logSince(mark), "发送: \r\n00 06 01 F4 00 0F 88 11\r\n接收: \r\n00 06 01 F4 00 0F 88 11\r\n");
    EXPECT_TRUE(h.window().engine().readingBack());
    // The read-back goes out when the write's wait (1000 ms from its frame) is over, not before.
    h.clock.advance(1000 - 600 - 50);
    EXPECT_EQ(lib.written.size(), 1u);
    h.clock.advance(100);
    ASSERT_EQ(lib.written.size(), 2u);
    const ByteFrame readBack = lib.written.at(1);
    EXPECT_EQ(GetHEXString(readBack), "00 03 01 F4 00 01 C5 D5");
    ByteFrame burst = c.echoes ? readBack : ByteFrame{};
    burst.insert(burst.end(), c.readBackReply.begin(), c.readBackReply.end());
    if (!burst.empty())
        answer(burst);
    h.clock.advance(2000);
    std::string expected = "发送: \r\n00 06 01 F4 00 0F 88 11\r\n接收: \r\n00 06 01 F4 00 0F 88 11\r\n" +
                           std::string(text::kReadBackAsked) + "\r\n发送: \r\n00 03 01 F4 00 01 C5 D5\r\n";
    for (const std::string& line : c.lines)
        expected += line + "\r\n";
    EXPECT_EQ(logSince(mark), expected);
    EXPECT_EQ(h.window().engine().echo(), c.learnt);
    EXPECT_FALSE(h.window().engine().readingBack());
    EXPECT_EQ(lib.written.size(), 2u);
}

const std::string kEcho = "串口适配器回送所发的帧 (RS-485 回显), 以下应答中已略去";

INSTANTIATE_TEST_SUITE_P(
    Console, LoneCopy,
    ::testing::Values(
        CopyCase{"NoEchoAndTheValueIsThere", false, WithCrc({0, 3, 2, 0x00, 0x0F}),
                 {"接收: \r\n" + GetHEXString(WithCrc({0, 3, 2, 0x00, 0x0F})), "读回 1.5℃, 与所写相同", "设置成功"}, EchoState::NoEcho},
        CopyCase{"NoEchoAndAnotherValue", false, WithCrc({0, 3, 2, 0x00, 0x00}),
                 {"接收: \r\n" + GetHEXString(WithCrc({0, 3, 2, 0x00, 0x00})), "读回 0℃, 与所写的 1.5℃ 不同: 设置未生效"}, EchoState::NoEcho},
        // The module is at another rate behind an echoing adapter: it heard neither frame.
        CopyCase{"EchoAndTheModuleSilent", true, {},
                 {kEcho, "无应答 (等待 1000 ms, 只收到适配器的回显): " + kHint, "设置未确认"}, EchoState::Echoes},
        CopyCase{"EchoAndTheModuleAnswersOnlyTheRead", true, WithCrc({0, 3, 2, 0x00, 0x00}),
                 {kEcho, "接收: \r\n" + GetHEXString(WithCrc({0, 3, 2, 0x00, 0x00})),
                  "之前收到的只是串口适配器的回显, 模块没有应答设置请求 (读回 0℃): 设置未确认"},
                 EchoState::Echoes},
        CopyCase{"NothingAtAll", false, {}, {"无应答 (等待 1000 ms): " + kHint, "设置未确认"}, EchoState::Unknown}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.what); });

TEST_F(Outcomes, ASecondCopyAfterTheFirstShowsTheEchoAndConfirmsTheWrite)
{
    open();
    h.setText("just1", "1.5");
    const std::size_t mark = click("Command3");
    const ByteFrame write = lib.written.at(0);
    answer(write);   // the adapter's echo, as the frame leaves
    answer(write);   // the module's copy, 150 ms after its echo was parsed
    h.clock.advance(2000);
    EXPECT_EQ(logSince(mark), "发送: \r\n00 06 01 F4 00 0F 88 11\r\n接收: \r\n00 06 01 F4 00 0F 88 11\r\n" + kEcho +
                                  "\r\n接收: \r\n00 06 01 F4 00 0F 88 11\r\n设置成功\r\n");
    EXPECT_EQ(lib.written.size(), 1u) << "nothing is read back";
    EXPECT_TRUE(h.window().engine().echoSeen());
}

TEST_F(Outcomes, OnAPortKnownNotToEchoACopyOfAWriteIsTheModulesConfirmation)
{
    open();
    learnNoEcho();
    h.setText("just1", "1.5");
    const std::size_t mark = click("Command3");
    answer(lib.written.at(0));
    EXPECT_EQ(logSince(mark), "发送: \r\n00 06 01 F4 00 0F 88 11\r\n接收: \r\n00 06 01 F4 00 0F 88 11\r\n设置成功\r\n");
    EXPECT_EQ(lib.written.size(), 1u);
}

// A module that takes a new rate at once answers no read-back at the old one: the log says what
// each case would mean.
TEST_F(Outcomes, AModuleRateWriteAnsweredOnlyByItsCopyIsNotCalledConfirmed)
{
    open();
    ASSERT_TRUE(h.select("bt", "19200"));
    const std::size_t mark = click("Command6");
    answer(lib.written.at(0));
    h.clock.advance(3000);
    ASSERT_EQ(lib.written.size(), 2u);
    EXPECT_EQ(GetHEXString(lib.written.at(1)), "00 03 00 03 00 01 75 DB");
    const std::string log = logSince(mark);
    EXPECT_EQ(log.find("设置成功"), std::string::npos) << log;
    EXPECT_NE(log.find("设置未确认: 读回无应答。若收到的帧是模块的确认, 模块可能已改用 19200 波特率"), std::string::npos)
        << log;
}

}  // namespace
}  // namespace vx
