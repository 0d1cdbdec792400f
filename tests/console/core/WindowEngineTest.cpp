// The main window's request/reply cycle without the window, in virtual time: over a recording
// serial library (what goes out, what the log and the controls are told), and over the simulated
// module answering late.

#include <gtest/gtest.h>

#include "console/ReplyDecision.h"
#include "console/Texts.h"
#include "module/RegisterMap.h"
#include "port/LineTiming.h"
#include "sim/SimLine.h"
#include "support/Frames.h"
#include "support/RecordingPComm.h"
#include "support/WindowEngineHarness.h"

namespace vx {
namespace {

using test::RecordingPComm;
using test::VirtualScheduler;
using test::WindowEngineHarness;
using test::WithCrc;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib.openablePorts = {1, 3};
        ASSERT_TRUE(h.open(1, 9600));
        // What the window's text boxes hold when it loads.
        h.texts["just1"] = "0";
        lib.written.clear();
    }
    // The module's answer: arrives on the next poll; OnComm 150 ms later; parsed 300 ms after that.
    void answer(const ByteFrame& bytes, std::uint32_t thenWaitMs = 600)
    {
        lib.incoming.push_back(bytes);
        clock.advance(thenWaitMs);
    }
    const std::string& logSinceOpen() const { return h.log; }

    RecordingPComm lib;
    VirtualScheduler clock;
    SharedLine line{lib, clock};
    WindowEngineHarness h{line, clock};
};

TEST_F(EngineTest, RequestGoesOutWithItsCrcAndTwoLogLines)
{
    h.click("Command8");
    ASSERT_EQ(lib.written.size(), 1u);
    EXPECT_EQ(GetHEXString(lib.written[0]), "00 03 00 28 00 01 05 D3");
    EXPECT_EQ(logSinceOpen(), "发送: \r\n00 03 00 28 00 01 05 D3\r\n");
    EXPECT_EQ(h.engine.PendingCmd(), 2);
    EXPECT_EQ(h.text("CH1"), " ");
}

TEST_F(EngineTest, ReplyIsDecodedAndLoggedAfterTheSettleTime)
{
    h.click("Command8");
    lib.incoming.push_back(WithCrc({0, 3, 2, 0x00, 0xFD}));
    clock.advance(50 + 150 + 299);  // read, end of burst, not yet settled
    EXPECT_EQ(h.text("CH1"), " ");
    clock.advance(1);
    EXPECT_EQ(h.text("CH1"), "25.3");
    EXPECT_EQ(logSinceOpen(),
              "发送: \r\n00 03 00 28 00 01 05 D3\r\n接收: \r\n00 03 02 00 FD 44 05\r\n读取成功: CH1=25.3℃\r\n");
    EXPECT_FALSE(h.engine.Timer1().enabled());
}

TEST_F(EngineTest, ClosedPortShowsTheMessageAndLogsNothing)
{
    h.engine.oComm().CloseComm();
    const std::string before = h.log;
    h.click("Command12");
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(h.messages.shown[0].text, "串口未打开!");
    EXPECT_EQ(h.messages.shown[0].title, "VX36-M 调试软件 V1.0");
    EXPECT_EQ(h.messages.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(h.log, before);
    EXPECT_TRUE(lib.written.empty());
    EXPECT_EQ(h.engine.PendingCmd(), 6);
    EXPECT_EQ(h.text("CH8"), " ");
}

TEST_F(EngineTest, ShortAndDamagedRepliesChangeNoControlAndAreLoggedAsBadCrc)
{
    h.texts["CH1"] = "20";
    for (const ByteFrame& reply : {ByteFrame{0x00}, ByteFrame{0x00, 0x03}, ByteFrame{0, 3, 2, 0x00, 0xFD, 0x3C, 0x46}}) {
        h.click("Command8");
        const std::string before = h.log;
        answer(reply);
        EXPECT_EQ(h.log, before + "接收: \r\n" + GetHEXString(reply) + "\r\n校验错误\r\n")
            << GetHEXString(reply);
        EXPECT_EQ(h.text("CH1"), " ");
        EXPECT_EQ(h.engine.oComm().DataLen(), 0);
    }
}

TEST_F(EngineTest, WriteCodeReplyIsLoggedAndChangesNothing)
{
    h.texts["CH1"] = "20";
    h.click("Command3");  // an offset write: code 0
    ASSERT_EQ(h.engine.PendingCmd(), 0);
    const ByteFrame reply = WithCrc({0, 3, 2, 0x00, 0xFD});  // a read answer arriving under code 0
    answer(reply);
    EXPECT_EQ(h.text("CH1"), "20");
    EXPECT_EQ(h.text("just1"), "0");
    EXPECT_NE(logSinceOpen().find("接收: \r\n" + GetHEXString(reply) + "\r\n"), std::string::npos);
}

TEST_F(EngineTest, ClickWhileAReplyIsSettlingWaitsItsTurnAndEachReplyIsDecodedForItsOwnRequest)
{
    h.click("Command8");  // CH1, code 2
    lib.incoming.push_back(WithCrc({0, 3, 2, 0x00, 0xFD}));
    clock.advance(250);  // reported, settling
    ASSERT_TRUE(h.engine.Timer1().enabled());
    h.click("Command2");  // offset 1, code 31: waits for CH1's reply to be handled
    EXPECT_EQ(lib.written.size(), 1u);
    EXPECT_EQ(h.engine.PendingCmd(), 2);
    EXPECT_EQ(h.engine.waitingTurns(), 1u);
    clock.advance(400);
    EXPECT_EQ(h.text("CH1"), "25.3");
    ASSERT_EQ(lib.written.size(), 2u);
    EXPECT_EQ(lib.written[1], BuildFrame("00 03 01 F4 00 01").value());
    EXPECT_EQ(h.engine.PendingCmd(), 31);
    answer(WithCrc({0, 3, 2, 0x00, 0x05}));
    EXPECT_EQ(h.text("just1"), "0.5");
}

TEST_F(EngineTest, LaterValidBurstIsDecodedAgainUnderTheSameCode)
{
    h.click("Command8");
    answer(WithCrc({0, 3, 2, 0x00, 0xFD}));
    h.texts["CH1"] = "x";
    answer(WithCrc({0, 3, 2, 0x00, 0xFA}));
    EXPECT_EQ(h.text("CH1"), "25");
    EXPECT_EQ(h.engine.PendingCmd(), 2);
}

TEST_F(EngineTest, ExceptionReplyIsLoggedButNeverDecoded)
{
    h.click("Command12");
    // Function 83: exception 02. Read as registers, its CRC would land in CH1.
    const ByteFrame exception = WithCrc({0, 0x83, 0x02});
    answer(exception);
    for (const char* ch : {"CH1", "CH2", "CH8"})
        EXPECT_EQ(h.text(ch), " ") << ch;
    EXPECT_NE(logSinceOpen().find(GetHEXString(exception)), std::string::npos);
}

TEST_F(EngineTest, ReadAllReplyOfTooFewRegistersFillsNoChannel)
{
    h.click("Command8");
    answer(WithCrc({0, 3, 2, 0x00, 0xFD}));
    ASSERT_EQ(h.text("CH1"), "25.3");
    h.click("Command12");
    answer(WithCrc({0, 3, 4, 0x00, 0xF0, 0x00, 0xF1}));  // two of eight registers
    for (const char* ch : {"CH1", "CH2", "CH3", "CH8"})
        EXPECT_EQ(h.text(ch), " ") << ch;
    EXPECT_NE(logSinceOpen().find("应答与请求不符, 未采用\r\n"), std::string::npos);
}

TEST_F(EngineTest, WhileDetectionHoldsThePortTheWindowStandsAside)
{
    h.engine.setPendingCmd(-1);
    const std::string before = h.log;
    answer(WithCrc({0, 3, 2, 0x00, 0xFD}));
    EXPECT_FALSE(h.engine.Timer1().enabled());
    EXPECT_EQ(h.log, before);
}

TEST_F(EngineTest, ShuttingDownWhileAReplySettlesClosesThePortAndDropsTheReply)
{
    h.click("Command8");
    lib.incoming.push_back(WithCrc({0, 3, 2, 0x00, 0xFD}));
    clock.advance(250);
    ASSERT_TRUE(h.engine.Timer1().enabled());
    h.engine.shutDown();
    EXPECT_EQ(lib.calls.back(), "sio_close(1)");
    clock.advance(1000);
    EXPECT_EQ(h.text("CH1"), " ");
}

TEST_F(EngineTest, TwoBurstsFetchedTogetherAreLoggedAndDecodedIntoNothing)
{
    h.click("Command8");
    const ByteFrame first = WithCrc({0, 3, 2, 0x00, 0xFD});
    const ByteFrame second = WithCrc({0, 3, 2, 0x00, 0xFA});
    lib.incoming.push_back(first);
    clock.advance(250);  // first burst reported, settling for 300 ms
    lib.incoming.push_back(second);
    clock.advance(1000);
    EXPECT_EQ(h.text("CH1"), " ");
    EXPECT_NE(logSinceOpen().find("接收: \r\n" + GetHEXString(first) + " " + GetHEXString(second) +
                                  "\r\n应答前后有多余字节, 未采用\r\n"),
              std::string::npos)
        << logSinceOpen();
}

// ---- a module that answers late ------------------------------------------------------------------

// Modbus RTU has no transaction number: only the engine's record of which request went unanswered
// keeps a late answer out of the next read. CH1 reads 11.1 ℃ and CH2 22.2 ℃, so a value in the
// wrong control shows.
class LateModule : public ::testing::Test {
protected:
    void open(std::int32_t rate, int answerDelayMs)
    {
        sim::ModuleConfig config;
        config.realistic = false;
        config.answerDelayMs = answerDelayMs;
        for (std::size_t code = 0; code < kModuleBaudRates.size(); ++code) {
            if (kModuleBaudRates[code] == rate)
                config.moduleBaudCode = static_cast<int>(code);
        }
        module = &simLine.attachModule(kPort, config);
        module->pinTemperature(1, 111);
        module->pinTemperature(2, 222);
        ASSERT_TRUE(h.open(kPort, rate));
    }
    // Clicks the button and runs until its request has an outcome (a value, a refusal or 无应答).
    void read(const char* button)
    {
        const std::size_t mark = h.log.size();
        h.click(button);
        clock.advanceUntil(
            [&] {
                const std::string since = h.log.substr(mark);
                return since.find("读取成功") != std::string::npos || since.find("无应答") != std::string::npos;
            },
            10000);
    }
    std::size_t count(const std::string& what) const
    {
        std::size_t n = 0;
        for (std::size_t at = h.log.find(what); at != std::string::npos; at = h.log.find(what, at + 1))
            ++n;
        return n;
    }

    static constexpr int kPort = 1;
    VirtualScheduler clock;
    sim::SimLine simLine{clock};
    SharedLine line{simLine, clock};
    WindowEngineHarness h{line, clock};
    sim::SimModule* module = nullptr;
};

const std::string kCh1Request = "00 03 00 28 00 01 05 D3";

TEST_F(LateModule, AnAnswerAfterNoReplyIsTheLateAnswerToItsRequestAndNotTheNextReadsValue)
{
    open(9600, 1500);
    read("Command8");
    ASSERT_NE(h.log.find("无应答 (等待 1000 ms)"), std::string::npos) << h.log;
    read("Command9");  // CH2, the same shape, while CH1's answer is still on its way
    clock.advance(5000);
    EXPECT_EQ(h.text("CH1"), " ");
    EXPECT_EQ(h.text("CH2"), " ") << "CH1's late answer must not show as CH2's value";
    EXPECT_EQ(h.log.find("读取成功"), std::string::npos) << h.log;
    const std::string late = "迟到的应答 (属于之前无应答的请求 " + kCh1Request + "), 未采用\r\n";
    EXPECT_EQ(count(late), 1u) << h.log;
    // The module, busy with CH1's answer, never heard CH2's request.
    EXPECT_EQ(count("无应答 (等待"), 2u) << h.log;

    // Once the line has been quiet for the answer allowance, nothing is owed and a prompt answer counts.
    module->config().answerDelayMs = 5;
    clock.advance(LineTiming::QuietAfterFailureMs(9600));
    read("Command10");
    EXPECT_NE(h.log.find("读取成功: CH3="), std::string::npos) << h.log;
    EXPECT_FALSE(h.engine.owedRequest().has_value());
}

TEST_F(LateModule, AnAnswerAfterNoReplyWithNothingWaitingIsSaidAndDecodedIntoNothing)
{
    open(9600, 1500);
    read("Command8");
    clock.advance(3000);
    EXPECT_EQ(h.text("CH1"), " ");
    EXPECT_NE(h.log.find("接收: \r\n00 03 02 00 6F"), std::string::npos) << h.log;
    EXPECT_NE(h.log.find("迟到的应答 (属于之前无应答的请求 " + kCh1Request + "), 未采用\r\n"), std::string::npos) << h.log;
    EXPECT_EQ(h.log.find("读取成功"), std::string::npos) << h.log;
}

TEST_F(LateModule, ARequestSentOnceTheAllowanceHasPassedIsAnsweredAsUsual)
{
    open(9600, 5);
    module->faults().silent = true;  // this one request is lost on the line
    read("Command8");
    ASSERT_TRUE(h.engine.owedRequest().has_value());
    module->faults().silent = false;
    clock.advance(LineTiming::QuietAfterFailureMs(9600));
    read("Command9");
    EXPECT_EQ(h.text("CH2"), "22.2");
    EXPECT_FALSE(h.engine.owedRequest().has_value());
}

TEST_F(LateModule, AnAnswerThatFitsOnlyTheRequestWaitingEndsTheDebt)
{
    open(9600, 5);
    module->faults().silent = true;
    read("Command8");
    module->faults().silent = false;
    read("Command12");  // read all: an answer of eight registers cannot be CH1's
    EXPECT_NE(h.log.find("读取成功: CH1=11.1℃ CH2=22.2℃"), std::string::npos) << h.log;
    EXPECT_FALSE(h.engine.owedRequest().has_value());
    read("Command9");
    EXPECT_EQ(h.text("CH2"), "22.2");
}

// Clicks that outpace a slow module: four reads 0.3 s apart (the temperatures, the offsets, the
// station address, the rate) each wait for the reply before them, and every box holds the module's
// own value. Nothing is logged as damaged or surplus, and no reply is decoded for another request.
class QuickClicks : public LateModule, public ::testing::WithParamInterface<int> {};

TEST_P(QuickClicks, EachReplyFillsTheBoxesOfItsOwnRequest)
{
    open(9600, GetParam());
    module->config().stationAddress = 17;
    module->config().offsetTenths = {11, -12, 13, -14, 15, -16, 17, -18};
    for (const char* button : {"Command12", "Command22", "Command20", "Command7"}) {
        h.click(button);
        clock.advance(300);
    }
    clock.advance(10000);
    // The module reads 11.1 and 22.2 ℃ and adds its offsets.
    EXPECT_EQ(h.text("CH1"), "12.2") << h.log;
    EXPECT_EQ(h.text("CH2"), "21") << h.log;
    EXPECT_EQ(h.text("just1"), "1.1") << h.log;
    EXPECT_EQ(h.text("just8"), "-1.8") << h.log;
    EXPECT_EQ(h.text("fhGPRSaddr"), "17") << h.log;
    EXPECT_NE(h.log.find("波特率=9600"), std::string::npos) << h.log;
    EXPECT_EQ(count("读取成功"), 4u) << h.log;
    EXPECT_EQ(count("发送"), 4u) << h.log;
    EXPECT_EQ(h.log.find("校验错误"), std::string::npos) << h.log;
    EXPECT_EQ(h.log.find("多余字节"), std::string::npos) << h.log;
    EXPECT_EQ(h.log.find("无应答"), std::string::npos) << h.log;
    EXPECT_EQ(h.engine.waitingTurns(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Window, QuickClicks, ::testing::Values(0, 50, 300, 450),
                         [](const ::testing::TestParamInfo<int>& info) { return "answer" + std::to_string(info.param) + "ms"; });

// At every rate, a module that answers within the allowance is read right, and one that answers
// later is never read into another request's control: CH1 then at once CH2, the same shape.
struct LateCase {
    std::int32_t rate;
    int answerDelayMs;
    bool answered;  // within the window's wait
};

class LateSweep : public LateModule, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateSweep, EveryValueBelongsToTheRequestThatAskedForIt)
{
    const LateCase& c = GetParam();
    open(c.rate, c.answerDelayMs);
    read("Command8");
    read("Command9");
    clock.advance(5000);
    const std::string ch1 = h.text("CH1");
    const std::string ch2 = h.text("CH2");
    EXPECT_TRUE(ch1 == "11.1" || ch1 == " ") << ch1 << "\n" << h.log;
    EXPECT_TRUE(ch2 == "22.2" || ch2 == " ") << ch2 << "\n" << h.log;
    if (c.answered) {
        EXPECT_EQ(ch1, "11.1") << h.log;
        EXPECT_EQ(ch2, "22.2") << h.log;
        EXPECT_EQ(h.log.find("无应答"), std::string::npos) << h.log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Window, LateSweep,
    ::testing::Values(LateCase{300, 0, true}, LateCase{300, 500, true}, LateCase{300, 1000, false},
                      LateCase{1200, 0, true}, LateCase{1200, 500, true}, LateCase{1200, 1000, false},
                      LateCase{9600, 0, true}, LateCase{9600, 500, true}, LateCase{9600, 1000, false},
                      LateCase{9600, 1500, false}, LateCase{38400, 0, true}, LateCase{38400, 500, true},
                      LateCase{38400, 1000, false}),
    [](const ::testing::TestParamInfo<LateCase>& info) {
        return std::to_string(info.param.rate) + "Bd" + std::to_string(info.param.answerDelayMs) + "ms";
    });

}  // namespace
}  // namespace vx
