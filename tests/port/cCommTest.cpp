/*
 * Tests cComm, which opens a numbered port through a PComm library, reads it on a poll timer,
 * gathers the bytes in a bounded store and raises OnComm once each burst has ended. A
 * VirtualScheduler drives time: the test calls advance, and the poll timer fires on it.
 * RecordingPComm logs every library call as text and can be told to fail a routine, to report a
 * given baud rate, or to hand over queued chunks. Each test gives InitObject the poll timer before
 * opening, and it reads the store through DataLen and GetData.
 */
#include <gtest/gtest.h>

#include "port/Global.h"
#include "port/cComm.h"
#include "support/RecordingPComm.h"
#include "support/VirtualScheduler.h"

namespace vx {
namespace {

using test::RecordingPComm;
using test::VirtualScheduler;
using Calls = std::vector<std::string>;

class cCommTest : public ::testing::Test {
protected:
    cCommTest()
    {
        // The poll timer comes from the virtual clock, so each clock.advance fires it at exact 50
        // ms steps.
        poll = clock.createTimer();
        comm.InitObject(*poll);
        // onComm counts every OnComm, for tests that do not subscribe on their own.
        sub = comm.OnComm.subscribe([this] { ++onComm; });
    }

    VirtualScheduler clock;
    RecordingPComm lib;
    std::unique_ptr<Timer> poll;
    // comm is declared after lib and clock, and members are built in declaration order, so both
    // exist when comm's constructor receives them.
    cComm comm{lib, clock};
    Subscription sub;
    int onComm = 0;
};

// A code is a rate's position in the 20-entry rate table (50 is 0, 9600 is 12, 921600 is 19);
// rates not in the table, and 0, give -1.
TEST(GlobalTables, BaudCodes)
{
    EXPECT_EQ(Global::BaudToCode(50), 0);
    EXPECT_EQ(Global::BaudToCode(9600), 12);
    EXPECT_EQ(Global::BaudToCode(921600), 19);
    EXPECT_EQ(Global::BaudToCode(56000), -1);
    EXPECT_EQ(Global::BaudToCode(43000), -1);
    EXPECT_EQ(Global::BaudToCode(0), -1);
    EXPECT_TRUE(Global::LineTablesReady());
    EXPECT_EQ(Global::Tables().ParityCodes[1], 0x18);
    EXPECT_EQ(Global::Tables().StopBitsCodes[1], 4);
}

TEST_F(cCommTest, InitObjectStopsThePollAt50ms)
{
    EXPECT_FALSE(poll->enabled());
    EXPECT_EQ(poll->interval(), 50);
}

TEST_F(cCommTest, OpenConfiguresThePortInOrder)
{
    EXPECT_EQ(comm.OpenComm(3, 9600), cComm::kOpened);
    // The order is open, ioctl with baud code 12, flow control off, DTR and RTS raised, then the
    // speed reported by the line and a write time-out derived from it.
    EXPECT_EQ(lib.calls, (Calls{"sio_open(3)", "sio_ioctl(3, 12, 3)", "sio_flowctrl(3, 0)", "sio_DTR(3, 1)",
                                "sio_RTS(3, 1)", "sio_getbaud(3)", "sio_SetWriteTimeouts(3, 100)"}));
    EXPECT_TRUE(comm.PortOpen());
    EXPECT_TRUE(poll->enabled());
}

TEST_F(cCommTest, WriteTimeoutOfTheConfigurationForEveryRate)
{
    // 1000/50 = 20 ms a bit × 3 = 60, raised to 100: every rate of the table gives 100 ms.
    for (int i = 0; i < 20; ++i) {
        // Each rate is parsed from its name in the table, so the loop covers exactly the table's
        // 20 entries.
        const int rate = std::stoi(Global::Tables().BaudRateNames[static_cast<std::size_t>(i)]);
        lib.calls.clear();
        ASSERT_EQ(comm.OpenComm(1, rate), cComm::kOpened) << rate;
        EXPECT_EQ(lib.calls.back(), "sio_SetWriteTimeouts(1, 100)") << rate;
        comm.CloseComm();
    }
}

TEST_F(cCommTest, ConfigurationFailingAtDtrClosesAndRefuses)
{
    // A failing DTR stops the setup at once: RTS is never called, the port is closed, and the poll
    // timer stays stopped.
    lib.failing["sio_DTR"] = -1;
    EXPECT_EQ(comm.OpenComm(3, 9600), cComm::kRefused);
    EXPECT_EQ(lib.calls, (Calls{"sio_open(3)", "sio_ioctl(3, 12, 3)", "sio_flowctrl(3, 0)", "sio_DTR(3, 1)",
                                "sio_close(3)"}));
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_FALSE(poll->enabled());
}

TEST_F(cCommTest, PortThatDoesNotOpenIsClosedAndRefused)
{
    EXPECT_EQ(comm.OpenComm(40, 9600), cComm::kRefused);
    // A failed open is still followed by sio_close on the same port.
    EXPECT_EQ(lib.calls, (Calls{"sio_open(40)", "sio_close(40)"}));
    EXPECT_FALSE(comm.PortOpen());
}

// Why an open was refused is the first library result that was not success.
TEST_F(cCommTest, TheCauseOfARefusalIsKept)
{
    // Each row makes one routine fail, and lastOpenResult must then hold that routine's result,
    // not a generic refusal.
    const std::pair<const char*, int> cases[] = {
        {"sio_open", Sio::kBusy},          {"sio_open", Sio::kNoPermission}, {"sio_open", Sio::kNotATerminal},
        {"sio_ioctl", Sio::kBadParam},     {"sio_DTR", Sio::kIoError},       {"sio_RTS", Sio::kIoError},
    };
    for (const auto& [routine, result] : cases) {
        lib.failing = {{routine, result}};
        EXPECT_EQ(comm.OpenComm(3, 9600), cComm::kRefused) << routine;
        EXPECT_EQ(comm.lastOpenResult(), result) << routine;
    }
    lib.failing.clear();
    // A reported speed of 0 is refused with kBadParam even though every library call succeeded.
    lib.reportedBaud = 0;
    EXPECT_EQ(comm.OpenComm(3, 9600), cComm::kRefused);
    EXPECT_EQ(comm.lastOpenResult(), Sio::kBadParam) << "a line that reports no speed";
    // Resetting brings back the library's default speed, so the same open succeeds and
    // lastOpenResult returns to kOk.
    lib.reportedBaud.reset();
    EXPECT_EQ(comm.OpenComm(3, 9600), cComm::kOpened);
    EXPECT_EQ(comm.lastOpenResult(), Sio::kOk);
}

TEST_F(cCommTest, AlreadyOpenAndUnknownRatesMakeNoLibraryCall)
{
    // Rates missing from the table give kUnknownRate before any library call.
    EXPECT_EQ(comm.OpenComm(1, 56000), cComm::kUnknownRate);
    EXPECT_EQ(comm.OpenComm(1, 43000), cComm::kUnknownRate);
    EXPECT_TRUE(lib.calls.empty());
    EXPECT_FALSE(comm.PortOpen());
    ASSERT_EQ(comm.OpenComm(2, 9600), cComm::kOpened);
    lib.calls.clear();
    // A second open while port 2 is open is refused without touching the library, and the settings
    // still name port 2.
    EXPECT_EQ(comm.OpenComm(5, 19200), cComm::kAlreadyOpen);
    EXPECT_TRUE(lib.calls.empty());
    EXPECT_EQ(comm.PortSettings().PortNumber, 2);
}

TEST_F(cCommTest, SpeedOfZeroRefusesTheConfigurationInsteadOfDividingByZero)
{
    // Zero and negative speeds are both refused after the port has opened, so the last call is its
    // sio_close.
    for (std::int32_t speed : {0, -5}) {
        lib.reportedBaud = speed;
        lib.calls.clear();
        EXPECT_EQ(comm.OpenComm(1, 9600), cComm::kRefused) << speed;
        ASSERT_FALSE(lib.calls.empty());
        EXPECT_EQ(lib.calls.back(), "sio_close(1)");
        EXPECT_FALSE(comm.PortOpen());
    }
}

TEST_F(cCommTest, SendDataSetsTheTemporaryWriteTimeoutAndRestoresIt)
{
    struct Case {
        int rate;
        int timeout;
        // What sio_getbaud reports during SendData; empty keeps the library's default.
        std::optional<std::int32_t> reported;
    };
    // 1000/300 × 512 = 1706.67 → 1707; 1200 bit/s and faster sit on the 1 ms floor: 512.
    // A speed of 0 also takes the floor.
    for (const Case c : {Case{9600, 512, {}}, Case{300, 1707, {}}, Case{50, 10240, {}}, Case{110, 4655, {}},
                         Case{1200, 512, {}}, Case{9600, 512, 0}, Case{9600, 512, -1}}) {
        // 50 bit/s: 1000 / 50 = 20 ms a bit × 512 = 10240; 110 bit/s: 9.09 × 512 = 4654.5, rounded
        // up to 4655.
        ASSERT_EQ(comm.OpenComm(1, c.rate), cComm::kOpened);
        lib.reportedBaud = c.reported;
        // The time-out in force before sending; SendData must put exactly this value back after
        // the write.
        lib.writeTimeout = 777;
        lib.calls.clear();
        ByteFrame frame = {0, 3, 0, 0x28, 0, 1, 0x05, 0xD3};
        ByteFrame* sent = nullptr;
        // OnSend gets the frame by reference, so the pointer shows it is the caller's own frame
        // and not a copy.
        auto s = comm.OnSend.subscribe([&](ByteFrame& f) { sent = &f; });
        comm.SendData(frame);
        EXPECT_EQ(lib.calls, (Calls{"sio_GetWriteTimeouts(1)", "sio_getbaud(1)",
                                    "sio_SetWriteTimeouts(1, " + std::to_string(c.timeout) + ")", "sio_write(1, 8)",
                                    "sio_SetWriteTimeouts(1, 777)"}))
            << c.rate;
        EXPECT_EQ(lib.written.back(), frame);
        EXPECT_EQ(sent, &frame);
        comm.CloseComm();
        lib.reportedBaud.reset();
    }
}

TEST_F(cCommTest, BurstsWithin100msMakeOneOnCommAndLaterOnesAnother)
{
    ASSERT_EQ(comm.OpenComm(1, 9600), cComm::kOpened);
    lib.incoming.push_back({1, 2, 3});
    clock.advance(50);  // read
    clock.advance(60);
    lib.incoming.push_back({4, 5});
    clock.advance(50);  // read 60 ms later: the same burst
    EXPECT_EQ(onComm, 0);
    // Polls fall every 50 ms. The second chunk is read at 150; 250 is exactly 100 ms after that,
    // not more, so the poll at 300 ends the burst with one OnComm for all five bytes.
    clock.advance(250);
    EXPECT_EQ(onComm, 1);
    lib.incoming.push_back({6});
    // {6} is read at 400 and its burst ends at the poll at 550; OnComm leaves the store alone, so
    // all six bytes remain.
    clock.advance(300);
    EXPECT_EQ(onComm, 2);
    EXPECT_EQ(comm.DataLen(), 6);
    EXPECT_EQ(comm.GetData(), (ByteFrame{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(comm.DataLen(), 0);
}

TEST_F(cCommTest, OnCommComesOnTheFirstPollMoreThan100msAfterTheLastBytes)
{
    ASSERT_EQ(comm.OpenComm(1, 9600), cComm::kOpened);
    lib.incoming.push_back({1});
    const auto start = clock.elapsed();
    std::uint64_t at = 0;
    auto s = comm.OnComm.subscribe([&] { at = clock.elapsed(); });
    clock.advance(400);
    // Bytes read at +50; +100 and +150 are 50 and 100 ms after: not more than 100. +200 is.
    EXPECT_EQ(at - start, 200u);
    EXPECT_EQ(onComm, 1);
}

TEST_F(cCommTest, TickCounterWrapChangesNothing)
{
    // The tick counter starts 120 ms before it wraps at 32 bits, so the wrap falls between the
    // read at 50 and the OnComm at 200, which comes when it would without a wrap.
    VirtualScheduler nearWrap(0xFFFFFFFFu - 120);  // the wrap falls inside the quiet time
    RecordingPComm l;
    auto t = nearWrap.createTimer();
    cComm c(l, nearWrap);
    c.InitObject(*t);
    std::vector<std::uint64_t> events;
    auto s = c.OnComm.subscribe([&] { events.push_back(nearWrap.elapsed()); });
    ASSERT_EQ(c.OpenComm(1, 9600), cComm::kOpened);
    l.incoming.push_back({9});
    nearWrap.advance(1000);
    EXPECT_EQ(events, (std::vector<std::uint64_t>{200}));
}

// An empty store still gives a one-element frame, so only DataLen tells how many bytes are real.
TEST_F(cCommTest, GetDataOnAnEmptyStoreGivesOneElement)
{
    const ByteFrame data = comm.GetData();
    EXPECT_EQ(data.size(), 1u);
    EXPECT_EQ(comm.DataLen(), 0);
}

// One 1024-byte chunk is read each poll. The store stops at 20480 bytes, which is chunks 0 to 19,
// and later bytes are dropped, not written over earlier ones.
TEST_F(cCommTest, StoreIsBoundedAt20480Bytes)
{
    ASSERT_EQ(comm.OpenComm(1, 9600), cComm::kOpened);
    for (int i = 0; i < 25; ++i)
        lib.incoming.push_back(std::vector<std::uint8_t>(1024, static_cast<std::uint8_t>(i)));
    clock.advance(50 * 25);
    EXPECT_EQ(comm.DataLen(), cComm::kRecvBuffSize);
    const ByteFrame data = comm.GetData();
    ASSERT_EQ(data.size(), 20480u);
    EXPECT_EQ(data.back(), 19);  // chunks 20 to 24 were dropped
    // After a fetch the store fills from the start again.
    lib.incoming.push_back({0xAB});
    clock.advance(50);
    EXPECT_EQ(comm.GetData(), (ByteFrame{0xAB}));
}

TEST_F(cCommTest, CloseKeepsThePollAndTheCollectedBurst)
{
    ASSERT_EQ(comm.OpenComm(1, 9600), cComm::kOpened);
    lib.incoming.push_back({1, 2});
    clock.advance(50);
    lib.calls.clear();
    // Each CloseComm calls sio_close, even on a port already closed, and closing leaves the poll
    // timer running, so bytes read before it still end their burst and stay in the store.
    comm.CloseComm();
    comm.CloseComm();
    EXPECT_EQ(lib.calls, (Calls{"sio_close(1)", "sio_close(1)"}));
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_TRUE(poll->enabled());
    clock.advance(300);
    EXPECT_EQ(onComm, 1);
    EXPECT_EQ(comm.DataLen(), 2);
}

// Ports 1 to 100 are each opened and closed once, making 200 calls. The openable ones are written
// to the front of a list resized to 100, with zeros after them and the old 7 overwritten, and
// their count is returned.
TEST_F(cCommTest, ListTriesEveryPortFrom1To100)
{
    lib.openablePorts = {1, 3, 12};
    std::vector<std::int32_t> list{7};
    EXPECT_EQ(comm.GetComPortList(list), 3);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 3);
    EXPECT_EQ(list[2], 12);
    EXPECT_EQ(list[3], 0);
    EXPECT_EQ(lib.calls.size(), 200u);
    EXPECT_EQ(lib.calls[0], "sio_open(1)");
    EXPECT_EQ(lib.calls[1], "sio_close(1)");
    EXPECT_EQ(lib.calls[199], "sio_close(100)");
}

TEST_F(cCommTest, EverySubscriberGetsEveryEventInOrder)
{
    std::vector<int> order;
    // The fixture's counter subscribed before a and b, so it also sees the one event.
    auto a = comm.OnComm.subscribe([&] { order.push_back(1); });
    auto b = comm.OnComm.subscribe([&] { order.push_back(2); });
    ASSERT_EQ(comm.OpenComm(1, 9600), cComm::kOpened);
    lib.incoming.push_back({1});
    clock.advance(300);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(onComm, 1);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST_F(cCommTest, WriteThatFailsIsKnownAndADeviceLostIsReportedOnce)
{
    int lost = 0;
    Subscription lostSub = comm.OnLost.subscribe([&] { ++lost; });
    ASSERT_EQ(comm.OpenComm(1, 9600), cComm::kOpened);
    ByteFrame frame = {0x00, 0x03, 0x00, 0x28, 0x00, 0x01, 0x05, 0xD3};
    comm.SendData(frame);
    EXPECT_FALSE(comm.lastWriteFailed());
    EXPECT_EQ(comm.lastWriteResult(), 8);

    // Bytes that came before the device went are still collected; then reads fail.
    lib.incoming.push_back({0x00, 0x03});
    lib.failing["sio_read"] = Sio::kIoError;
    // The two bytes read before sio_read fails are kept, and the failure raises OnLost once.
    clock.advance(200);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(comm.DataLen(), 2);
    lib.failing["sio_write"] = Sio::kIoError;
    // A failed write in the same opening does not raise OnLost again.
    comm.SendData(frame);
    EXPECT_TRUE(comm.lastWriteFailed());
    EXPECT_EQ(lost, 1) << "once per opening";

    comm.CloseComm();
    lib.failing.clear();
    ASSERT_EQ(comm.OpenComm(1, 9600), cComm::kOpened);
    // A write that sends only 3 of the 8 bytes counts as failed, but it is no loss, so OnLost does
    // not fire.
    lib.failing["sio_write"] = 3;  // stopped short
    comm.SendData(frame);
    EXPECT_TRUE(comm.lastWriteFailed());
    EXPECT_EQ(lost, 0 + 1);
    lib.failing["sio_write"] = Sio::kIoError;
    comm.SendData(frame);
    // A write error in the new opening does not raise OnLost at once; it comes at the next poll.
    EXPECT_EQ(lost, 1) << "the writer hears of its failed write first";
    clock.advance(cComm::kPollIntervalMs);
    EXPECT_EQ(lost, 2) << "a new opening reports again, at the next poll";
}

}  // namespace
}  // namespace vx
