// The port object over the real serial backend, talking to the simulated module on a
// pseudo-terminal in real time.

#include <gtest/gtest.h>

#include "CpuUse.h"
#include "support/qt/EventLoopWait.h"
#include "codec/FrameCodec.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qtcore/QtTimer.h"
#include "port/cComm.h"
#include "port/serial/PortMap.h"
#include "port/serial/SerialPComm.h"
#include "sim/pty/PtyHost.h"

namespace vx {
namespace {

using test::CpuUse;
using test::RunEventsFor;
using test::RunEventsUntil;

constexpr int kCom = 7;

class SerialPCommEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        host = sim::PtyHost::start(sim::ModuleConfig{}, &error);
        ASSERT_TRUE(host) << "the simulated module did not start: " << error;
        map.setDevice(kCom, host->slavePath());
        comm.InitObject(poll);
        subscription = comm.OnComm.subscribe([this] { ++replies; });
    }

    // Reads the eight channels of station 0 and waits for the reply to be complete.
    ByteFrame readChannels(int timeoutMs = 3000)
    {
        ByteFrame request = {0x00, 0x03, 0x00, 0x28, 0x00, 0x08, 0xC5, 0xD5};
        const int before = replies;
        comm.SendData(request);
        if (!RunEventsUntil([&] { return replies > before; }, timeoutMs))
            return {};
        return comm.GetData();
    }

    std::unique_ptr<sim::PtyHost> host;
    PortMap map{std::map<int, std::string>{}};
    SerialPComm serial{map};
    QtTickClock clock;
    QtTimer poll;
    cComm comm{serial, clock};
    Subscription subscription;
    int replies = 0;
};

TEST_F(SerialPCommEndToEnd, TheModuleAnswersAReadOfItsChannels)
{
    ASSERT_EQ(comm.OpenComm(kCom, 9600), cComm::kOpened);
    const ByteFrame reply = readChannels();
    ASSERT_EQ(reply.size(), 21u) << GetHEXString(reply);
    EXPECT_TRUE(CheckCRC(reply, 21)) << GetHEXString(reply);
    EXPECT_EQ(reply[1], 0x03);
    EXPECT_EQ(reply[2], 16);
}

TEST_F(SerialPCommEndToEnd, AHangUpMidSessionLeavesTheConsoleCalm)
{
    ASSERT_EQ(comm.OpenComm(kCom, 9600), cComm::kOpened);
    ASSERT_EQ(readChannels().size(), 21u);

    const std::uint64_t errorsBefore = serial.errorsReported();
    const CpuUse cpu;
    host->hangUp();
    RunEventsFor(300);
    const double cpuShare = cpu.fraction();
    const std::uint64_t errors = serial.errorsReported() - errorsBefore;
    std::printf("hang-up: %llu errors raised, CPU %.1f%% of wall time over 300 ms\n",
                static_cast<unsigned long long>(errors), cpuShare * 100);
    EXPECT_TRUE(serial.isLost(kCom));
    EXPECT_LE(errors, 5u);
    EXPECT_LT(cpuShare, 0.25);

    // Requests into the lost line go nowhere and nothing comes back.
    EXPECT_TRUE(readChannels(500).empty());
    comm.CloseComm();
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_FALSE(serial.isLost(kCom));
    EXPECT_EQ(serial.sio_getbaud(kCom), Sio::kNotOpen);

    // A module started again under the same number is reached again.
    std::string error;
    host = sim::PtyHost::start(sim::ModuleConfig{}, &error);
    ASSERT_TRUE(host) << error;
    map.setDevice(kCom, host->slavePath());
    ASSERT_EQ(comm.OpenComm(kCom, 9600), cComm::kOpened);
    EXPECT_EQ(readChannels().size(), 21u);
}

}  // namespace
}  // namespace vx
