// The console's port object over the simulated line, both in virtual time: the whole road of a
// request as the console takes it, with the 50 ms poll and the >100 ms quiet rule.

#include <gtest/gtest.h>

#include "codec/FrameCodec.h"
#include "port/cComm.h"
#include "sim/SimLine.h"
#include "support/VirtualScheduler.h"

namespace vx::sim {
namespace {

using test::VirtualScheduler;

class SimLineWithcComm : public ::testing::Test {
protected:
    SimLineWithcComm()
    {
        poll = clock.createTimer();
        comm.InitObject(*poll);
        subscription = comm.OnComm.subscribe([this] { ++onComm; });
    }

    ByteFrame exchange(const std::string& hexTemplate)
    {
        ByteFrame request = BuildFrame(hexTemplate).value();
        onComm = 0;
        comm.SendData(request);
        // 50 ms polls; the reply is in by ~36 ms and OnComm comes more than 100 ms after it.
        clock.advance(1000);
        EXPECT_EQ(onComm, 1) << hexTemplate;
        return comm.GetData();
    }

    VirtualScheduler clock;
    SimLine line{clock};
    std::unique_ptr<Timer> poll;
    cComm comm{line, clock};
    Subscription subscription;
    int onComm = 0;
};

TEST_F(SimLineWithcComm, ReadOfAllTemperaturesGivesOneBurstOf21BytesWithAGoodCrc)
{
    line.attachModule(1);
    ASSERT_EQ(comm.OpenComm(1, 9600), cComm::kOpened);
    ByteFrame request = {0x00, 0x03, 0x00, 0x28, 0x00, 0x08, 0xC5, 0xD5};
    comm.SendData(request);
    clock.advance(1000);
    EXPECT_EQ(onComm, 1);
    const ByteFrame reply = comm.GetData();
    ASSERT_EQ(reply.size(), 21u);
    EXPECT_TRUE(CheckCRC(reply, 21));
    EXPECT_EQ(GetHEXString(ByteFrame(reply.begin(), reply.begin() + 3)), "00 03 10");
    EXPECT_EQ(line.written(1), std::vector<ByteFrame>{request});
}

TEST_F(SimLineWithcComm, PortListHasTheModuleAndSilentPortsOnly)
{
    line.attachModule(1);
    line.addSilentPort(3);
    line.addBusyPort(4);
    line.attachModule(16);
    std::vector<std::int32_t> list;
    EXPECT_EQ(comm.GetComPortList(list), 3);
    EXPECT_EQ(std::vector<std::int32_t>(list.begin(), list.begin() + 3), (std::vector<std::int32_t>{1, 3, 16}));
    // The listing leaves every port closed.
    EXPECT_FALSE(line.isOpen(1));
    EXPECT_FALSE(line.isOpen(16));
}

TEST_F(SimLineWithcComm, BaudChangeTakesTheConsoleToTheNewRate)
{
    line.attachModule(1);
    ASSERT_EQ(comm.OpenComm(1, 9600), cComm::kOpened);
    EXPECT_EQ(GetHEXString(exchange("00 06 00 03 00 07")), GetHEXString(BuildFrame("00 06 00 03 00 07").value()));

    ByteFrame probe = BuildFrame("00 03 00 00 00 05").value();
    onComm = 0;
    comm.SendData(probe);
    clock.advance(1000);
    EXPECT_EQ(onComm, 0) << "at 9600 the module no longer hears";

    comm.CloseComm();
    ASSERT_EQ(comm.OpenComm(1, 38400), cComm::kOpened);
    const ByteFrame reply = exchange("00 03 00 03 00 01");
    EXPECT_EQ(GetHEXString(reply), GetHEXString(BuildFrame("00 03 02 00 07").value()));
}

TEST_F(SimLineWithcComm, SplitReplyWithShortGapsIsStillOneBurst)
{
    // Gaps of 60 ms are within the 100 ms quiet time: the console sees one reply.
    SimModule& module = line.attachModule(1);
    module.faults().splitPieces = 3;
    module.faults().splitGapMs = 60;
    ASSERT_EQ(comm.OpenComm(1, 9600), cComm::kOpened);
    const ByteFrame reply = exchange("00 03 00 28 00 08");
    ASSERT_EQ(reply.size(), 21u);
    EXPECT_TRUE(CheckCRC(reply, 21));
}

}  // namespace
}  // namespace vx::sim
