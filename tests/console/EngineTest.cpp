// The request/reply cycle of the main window, in virtual time over a recording serial library.

#include <gtest/gtest.h>

#include "console/Texts.h"
#include "support/RecordingPComm.h"
#include "support/qt/ConsoleHarness.h"

namespace vx {
namespace {

using test::ConsoleHarness;
using test::RecordingPComm;

// Appends the CRC of the body, low and high byte, so the reply passes the window's check; e.g. the
// five bytes {0,3,2,0,0xFD} become seven.
ByteFrame WithCrc(ByteFrame body)
{
    const auto n = body.size();
    body.resize(n + 2);
    GetCRC(body, static_cast<std::int16_t>(n), body[n], body[n + 1]);
    return body;
}

class EngineTest : public ::testing::Test {
protected:
    // Ports 1 and 3 can be opened in the recording library, and COM1 is opened at 9600. The
    // welcome text is kept so logSinceOpen shows only what the test caused, and the written list
    // is cleared so only the test's writes are counted.
    void SetUp() override
    {
        lib.openablePorts = {1, 3};
        h.load(lib);
        ASSERT_TRUE(h.openPort("COM1", "9600"));
        welcome = h.window().monitorText();
        lib.written.clear();
    }
    // The module's answer: arrives on the next poll; OnComm 150 ms later; parsed 300 ms after that.
    void answer(const ByteFrame& bytes, std::uint32_t thenWaitMs = 600)
    {
        lib.incoming.push_back(bytes);
        h.clock.advance(thenWaitMs);
    }
    std::string logSinceOpen() const { return h.window().monitorText().substr(welcome.size()); }

    RecordingPComm lib;
    ConsoleHarness h;
    std::string welcome;
};

TEST_F(EngineTest, RequestGoesOutWithItsCrcAndTwoLogLines)
{
    // Command8 reads CH1: one write with its CRC, pending code 2, and CH1 blanked to a space until
    // a reply is decoded.
    h.click("Command8");
    ASSERT_EQ(lib.written.size(), 1u);
    EXPECT_EQ(GetHEXString(lib.written[0]), "00 03 00 28 00 01 05 D3");
    EXPECT_EQ(logSinceOpen(), "发送: \r\n00 03 00 28 00 01 05 D3\r\n");
    EXPECT_EQ(h.window().PendingCmd(), 2);
    EXPECT_EQ(h.text("CH1"), " ");
}

TEST_F(EngineTest, ReplyIsDecodedAndLoggedAfterTheSettleTime)
{
    h.click("Command8");
    lib.incoming.push_back(WithCrc({0, 3, 2, 0x00, 0xFD}));
    // 50 + 150 + 299 is the poll read, the 150 ms to the end of the burst, and one ms short of the
    // 300 ms settle; the next millisecond brings the decode.
    h.clock.advance(50 + 150 + 299);  // read, end of burst, not yet settled
    EXPECT_EQ(h.text("CH1"), " ");
    h.clock.advance(1);
    // 00 FD is 253, shown in tenths as 25.3.
    EXPECT_EQ(h.text("CH1"), "25.3");
    EXPECT_EQ(logSinceOpen(),
              "发送: \r\n00 03 00 28 00 01 05 D3\r\n接收: \r\n00 03 02 00 FD 44 05\r\n读取成功: CH1=25.3℃\r\n");
    EXPECT_FALSE(h.window().Timer1().enabled());
}

TEST_F(EngineTest, ClosedPortShowsTheMessageAndLogsNothing)
{
    h.click("cmdClosePort");
    const std::string before = h.window().monitorText();
    // With the port closed, Command12 only shows the message. The pending code still becomes 6 and
    // CH8 is blanked, but nothing is written or logged.
    h.click("Command12");
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(h.messages.shown[0].text, "串口未打开!");
    EXPECT_EQ(h.messages.shown[0].title, "VX36-M 调试软件 V1.0");
    EXPECT_EQ(h.messages.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(h.window().monitorText(), before);
    EXPECT_TRUE(lib.written.empty());
    EXPECT_EQ(h.window().PendingCmd(), 6);
    EXPECT_EQ(h.text("CH8"), " ");
}

TEST_F(EngineTest, ShortAndDamagedRepliesChangeNoControlAndAreLoggedAsBadCrc)
{
    h.setText("CH1", "20");
    // A one-byte reply, a two-byte reply and a seven-byte reply with a wrong CRC are each logged
    // with 校验错误, leave CH1 blank, and leave no received data behind.
    for (const ByteFrame& reply : {ByteFrame{0x00}, ByteFrame{0x00, 0x03}, ByteFrame{0, 3, 2, 0x00, 0xFD, 0x3C, 0x46}}) {
        h.click("Command8");
        const std::string before = h.window().monitorText();
        answer(reply);
        EXPECT_EQ(h.window().monitorText(), before + "接收: \r\n" + GetHEXString(reply) + "\r\n校验错误\r\n")
            << GetHEXString(reply);
        EXPECT_EQ(h.text("CH1"), " ");
        EXPECT_EQ(h.window().oComm().DataLen(), 0);
    }
}

TEST_F(EngineTest, WriteCodeReplyIsLoggedAndChangesNothing)
{
    h.setText("CH1", "20");
    // The pending code decides how a reply is read. Under code 0, an answer shaped like a read
    // leaves CH1 and just1 as they were.
    h.click("Command3");  // an offset write: code 0
    ASSERT_EQ(h.window().PendingCmd(), 0);
    const ByteFrame reply = WithCrc({0, 3, 2, 0x00, 0xFD});  // a read answer arriving under code 0
    answer(reply);
    EXPECT_EQ(h.text("CH1"), "20");
    EXPECT_EQ(h.text("just1"), "0");
    EXPECT_NE(logSinceOpen().find("接收: \r\n" + GetHEXString(reply) + "\r\n"), std::string::npos);
}

TEST_F(EngineTest, ReplySettlingWhenANewRequestGoesOutIsDecodedUnderTheNewCode)
{
    h.click("Command8");  // CH1, code 2
    lib.incoming.push_back(WithCrc({0, 3, 2, 0x00, 0xFD}));
    // At 250 ms the reply has been reported and Timer1 is running the settle. A click now changes
    // the code the settled reply is decoded under, so 25.3 lands in just1 (code 31) instead of
    // CH1.
    h.clock.advance(250);  // reported, settling
    ASSERT_TRUE(h.window().Timer1().enabled());
    h.click("Command2");  // offset 1, code 31
    h.clock.advance(400);
    EXPECT_EQ(h.text("CH1"), " ");
    EXPECT_EQ(h.text("just1"), "25.3");
}

TEST_F(EngineTest, LaterValidBurstIsDecodedAgainUnderTheSameCode)
{
    h.click("Command8");
    answer(WithCrc({0, 3, 2, 0x00, 0xFD}));
    h.setText("CH1", "x");
    // A second valid burst under the same code 2 is decoded into CH1 again: 00 FA is 250 tenths,
    // shown as 25.
    answer(WithCrc({0, 3, 2, 0x00, 0xFA}));
    EXPECT_EQ(h.text("CH1"), "25");
    EXPECT_EQ(h.window().PendingCmd(), 2);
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
    // Command12 asks for eight registers. A reply with two is refused with 应答与请求不符, and every
    // channel stays blank, CH1 included.
    answer(WithCrc({0, 3, 4, 0x00, 0xF0, 0x00, 0xF1}));  // two of eight registers
    for (const char* ch : {"CH1", "CH2", "CH3", "CH8"})
        EXPECT_EQ(h.text(ch), " ") << ch;
    EXPECT_NE(logSinceOpen().find("应答与请求不符, 未采用\r\n"), std::string::npos);
}

TEST_F(EngineTest, WhileDetectionHoldsThePortTheWindowStandsAside)
{
    // Sets the pending code to -1, as a search does. A reply then neither starts Timer1 nor adds
    // to the log.
    h.window().setPendingCmd(-1);
    const std::string before = h.window().monitorText();
    answer(WithCrc({0, 3, 2, 0x00, 0xFD}));
    EXPECT_FALSE(h.window().Timer1().enabled());
    EXPECT_EQ(h.window().monitorText(), before);
}

TEST_F(EngineTest, ClosingTheWindowWhileAReplySettlesClosesThePortAndDropsTheReply)
{
    h.click("Command8");
    lib.incoming.push_back(WithCrc({0, 3, 2, 0x00, 0xFD}));
    h.clock.advance(250);
    ASSERT_TRUE(h.window().Timer1().enabled());
    // Closing makes sio_close(1) the library's last call, and the settling reply is never decoded.
    h.window().close();
    EXPECT_EQ(lib.calls.back(), "sio_close(1)");
    h.clock.advance(1000);
    EXPECT_EQ(h.text("CH1"), " ");
}

TEST_F(EngineTest, TwoBurstsFetchedTogetherAreLoggedAndDecodedIntoNothing)
{
    h.click("Command8");
    const ByteFrame first = WithCrc({0, 3, 2, 0x00, 0xFD});
    const ByteFrame second = WithCrc({0, 3, 2, 0x00, 0xFA});
    lib.incoming.push_back(first);
    h.clock.advance(250);  // first burst reported, settling for 300 ms
    // The second burst arrives during the settle. Both are fetched together, logged as one line of
    // bytes and refused with the extra-bytes line, not decoded.
    lib.incoming.push_back(second);
    h.clock.advance(1000);
    EXPECT_EQ(h.text("CH1"), " ");
    EXPECT_NE(logSinceOpen().find("接收: \r\n" + GetHEXString(first) + " " + GetHEXString(second) +
                                  "\r\n应答前后有多余字节, 未采用\r\n"),
              std::string::npos)
        << logSinceOpen();
}

}  // namespace
}  // namespace vx
