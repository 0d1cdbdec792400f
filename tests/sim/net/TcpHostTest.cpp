// The simulated module behind a simulated gateway, over loopback TCP in real time.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "TcpClient.h"
#include "codec/FrameCodec.h"
#include "sim/net/TcpHost.h"

namespace vx::sim {
namespace {

using test::TcpClient;
using Clock = std::chrono::steady_clock;

// Upper bound for replies that are expected to arrive; they normally come well before it.
constexpr int kDeadlineMs = 3000;
// Long enough for any reply of these tests to have come, short of the gateway's response time-out.
constexpr int kQuietMs = 300;

// Raw bytes with no CRC, for Modbus TCP frames and hand-made input.
ByteFrame Hex(const std::string& text) { return GetByteArrForHexString(text, " ").bytes; }
// Appends the RTU CRC; a template that fails to build yields an empty frame.
ByteFrame Rtu(const std::string& text) { return BuildFrame(text).value_or(ByteFrame{}); }

ModuleConfig Steady()
{
    ModuleConfig config;
    // Station 3 answers its own address, while the requests here that address station 0 are also
    // answered.
    config.stationAddress = 3;
    config.realistic = false;
    // Channel 8's -55 tenths checks that negative readings travel as two's complement.
    config.baseTenths = {200, 210, 220, 230, 240, 250, 260, -55};
    return config;
}

std::unique_ptr<TcpHost> Start(GatewayMode mode, const std::string& bind = "127.0.0.1",
                               const std::function<void(SimModule&)>& setUp = {})
{
    TcpHostOptions options;
    options.mode = mode;
    options.bindAddress = bind;
    std::string error;
    // start returns null on failure and fills error, which the EXPECT prints.
    auto host = TcpHost::start(Steady(), options, &error);
    EXPECT_TRUE(host) << error;
    if (host && setUp)
        host->withModule(setUp);
    return host;
}

// Steady readings are the base tenths: 200 is 00C8, 260 is 0104 and -55 is FFC9.
constexpr const char* kChannelsReply = "00 03 10 00 C8 00 D2 00 DC 00 E6 00 F0 00 FA 01 04 FF C9";

TEST(TcpHostRaw, AnswersARequestAfterItsTimeOnTheLine)
{
    auto host = Start(GatewayMode::RawTcp);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->address(), "tcp://127.0.0.1:" + std::to_string(host->port()));
    TcpClient client("127.0.0.1", host->port());
    ASSERT_TRUE(client.connected()) << client.error();
    const auto start = Clock::now();
    ASSERT_TRUE(client.send(Rtu("00 03 00 28 00 08")));
    const ByteFrame reply = client.receive(21, kDeadlineMs);
    // (8 + 21) bytes × 10 bits at 9600 bit/s ≈ 30 ms on the line, and the module's 5 ms.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(35));
    EXPECT_EQ(GetHEXString(reply), GetHEXString(Rtu(kChannelsReply)));
    // The counter shows the module answered exactly this one request.
    EXPECT_EQ(host->requestsAnswered(), 1u);
}

TEST(TcpHostRaw, AModuleThatTookAnotherRateNoLongerHearsTheGatewaysLine)
{
    auto host = Start(GatewayMode::RawTcp);
    ASSERT_TRUE(host);
    TcpClient client("127.0.0.1", host->port());
    ASSERT_TRUE(client.connected()) << client.error();
    // Baud-rate code 6: 19200 bit/s. The reply still goes at the rate the request came at.
    const ByteFrame write = Rtu("00 06 00 03 00 06");
    ASSERT_TRUE(client.send(write));
    EXPECT_EQ(GetHEXString(client.receive(write.size(), kDeadlineMs)), GetHEXString(write));
    ASSERT_TRUE(client.send(Rtu("00 03 00 28 00 08")));
    // The module now listens at 19200 while the line stays at 9600, so the read goes unheard and
    // nothing arrives within kQuietMs.
    EXPECT_TRUE(client.receive(1, kQuietMs).empty());
    EXPECT_EQ(host->lineRate(), 9600);
}

TEST(TcpHostModbus, AnswersEachAduWithItsTransactionInTurnOnIPv6Loopback)
{
    auto host = Start(GatewayMode::ModbusTcp, "::1");
    ASSERT_TRUE(host);
    EXPECT_EQ(host->address(), "modbus-tcp://[::1]:" + std::to_string(host->port()));
    TcpClient client("::1", host->port());
    ASSERT_TRUE(client.connected()) << client.error();
    // Two requests in one segment: the eight channels from station 0, the station address from 3.
    ASSERT_TRUE(client.send(Hex("00 07 00 00 00 06 00 03 00 28 00 08 01 00 00 00 00 06 03 03 00 01 00 01")));
    // The reply length field is 0x13 = 19, which is the unit byte and PDU without any RTU CRC, and
    // the transaction 0007 is echoed.
    EXPECT_EQ(GetHEXString(client.receive(6 + 19, kDeadlineMs)),
              "00 07 00 00 00 13 " + std::string(kChannelsReply));
    // The second transaction 0100 comes after the first; station 3 reads back its own address, 3.
    EXPECT_EQ(GetHEXString(client.receive(6 + 5, kDeadlineMs)), "01 00 00 00 00 05 03 03 02 00 03");
}

struct SpoiltReply {
    const char* name;
    std::function<void(SimModule&)> fault;
    // Whether the gateway forwards the reply to the TCP client.
    bool passedOn;
};

void PrintTo(const SpoiltReply& reply, std::ostream* out) { *out << reply.name; }

class TcpHostModbusReply : public ::testing::TestWithParam<SpoiltReply> {};

TEST_P(TcpHostModbusReply, IsPassedOnOnlyWhenItCameWholeWithAGoodCrc)
{
    auto host = Start(GatewayMode::ModbusTcp, "127.0.0.1", GetParam().fault);
    ASSERT_TRUE(host);
    TcpClient client("127.0.0.1", host->port());
    ASSERT_TRUE(client.connected()) << client.error();
    ASSERT_TRUE(client.send(Hex("00 01 00 00 00 06 00 03 00 28 00 08")));
    // kQuietMs suffices: a spoilt reply never arrives, and a sound one comes well within it.
    const ByteFrame reply = client.receive(6 + 19, kQuietMs);
    EXPECT_EQ(reply.size(), GetParam().passedOn ? 25u : 0u) << GetHEXString(reply);
    // The module answered in every case; only the gateway decides whether the reply goes on.
    EXPECT_EQ(host->requestsAnswered(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TcpHostModbusReply,
    ::testing::Values(SpoiltReply{"Sound", [](SimModule&) {}, true},
                      SpoiltReply{"BadCrc", [](SimModule& m) { m.faults().badCrc = true; }, false},
                      SpoiltReply{"NoiseBefore", [](SimModule& m) { m.faults().noiseBefore = {0x55, 0xAA}; }, false},
                      // 3 pieces with no gap between them are one frame on the line ...
                      SpoiltReply{"PiecesCloseTogether", [](SimModule& m) { m.faults().splitPieces = 3; }, true},
                      // ... 20 ms apart they are three (3.5 characters at 9600 bit/s is 3.6 ms).
                      SpoiltReply{"PiecesApart",
                                  [](SimModule& m) {
                                      m.faults().splitPieces = 3;
                                      m.faults().splitGapMs = 20;
                                  },
                                  false}),
    [](const ::testing::TestParamInfo<SpoiltReply>& info) { return std::string(info.param.name); });

TEST(TcpHostModbus, ClosesAConnectionThatSendsNoModbusTcpHeader)
{
    auto host = Start(GatewayMode::ModbusTcp);
    ASSERT_TRUE(host);
    TcpClient client("127.0.0.1", host->port());
    ASSERT_TRUE(client.connected()) << client.error();
    // An RTU frame, as a console set to tcp:// would send: "protocol" 00 28.
    ASSERT_TRUE(client.send(Rtu("00 03 00 28 00 08")));
    // No reply comes; the host closes the stream instead.
    EXPECT_TRUE(client.receive(1, kDeadlineMs).empty());
    EXPECT_TRUE(client.peerClosed());
    // The frame never reached the module.
    EXPECT_EQ(host->requestsAnswered(), 0u);
}

TEST(TcpHost, DroppingItsConnectionsClosesEachAndListensOn)
{
    auto host = Start(GatewayMode::RawTcp);
    ASSERT_TRUE(host);
    TcpClient first("127.0.0.1", host->port());
    TcpClient second("127.0.0.1", host->port());
    ASSERT_TRUE(first.connected() && second.connected()) << first.error() << second.error();
    const auto deadline = Clock::now() + std::chrono::milliseconds(kDeadlineMs);
    // Connections are accepted asynchronously, so the count is polled until both appear or the
    // deadline passes.
    while (host->connectionCount() < 2 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(host->connectionCount(), 2u);

    host->dropConnections();
    // The count is already 0 when dropConnections returns.
    EXPECT_EQ(host->connectionCount(), 0u);
    for (TcpClient* client : {&first, &second}) {
        EXPECT_TRUE(client->receive(1, kDeadlineMs).empty());
        EXPECT_TRUE(client->peerClosed());
    }
    // The listener still accepts and serves a new connection after the drop.
    TcpClient again("127.0.0.1", host->port());
    ASSERT_TRUE(again.send(Rtu("00 03 00 28 00 08")));
    EXPECT_EQ(again.receive(21, kDeadlineMs).size(), 21u);
}

}  // namespace
}  // namespace vx::sim
