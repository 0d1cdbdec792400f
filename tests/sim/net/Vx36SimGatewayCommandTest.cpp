// vx36-sim as a network gateway, as a user runs it: the first line is the address that a [Ports]
// entry takes.

#include <gtest/gtest.h>

#include <signal.h>

#include "TcpClient.h"
#include "codec/FrameCodec.h"
#include "sim/pty/SimProcess.h"

namespace vx::sim {
namespace {

using test::SimProcess;
using test::TcpClient;

// Upper bound on each wait for a gateway reply; a reply that comes sooner ends the wait at once.
constexpr int kGatewayDeadlineMs = 5000;

// Hex text to bytes exactly as written, with nothing appended, since a Modbus TCP request carries
// an MBAP header and no CRC.
ByteFrame AduBytes(const std::string& text) { return GetByteArrForHexString(text, " ").bytes; }

// The port of "scheme://host:port" printed for `expectedStart`; 0 when the line is something else.
std::uint16_t PortOf(const std::string& line, const std::string& expectedStart)
{
    // rfind with a start of 0 only tests the prefix, so any line that does not begin with
    // expectedStart gives 0.
    if (line.rfind(expectedStart, 0) != 0)
        return 0;
    const std::string digits = line.substr(expectedStart.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<std::uint16_t>(std::stoi(digits));
}

TEST(Vx36SimGatewayCommand, RawTcpOnLoopbackAtTheGivenRate)
{
    // Port 0 lets the system pick a free port, so the real one is known only from the first line
    // of output.
    SimProcess sim({"--tcp", "0", "--baud", "19200", "--steady", "--temps", "20,21,22,23,24,25,26,-5.5"});
    ASSERT_TRUE(sim.started()) << sim.error();
    const std::string line = sim.firstLine();
    const std::uint16_t port = PortOf(line, "tcp://127.0.0.1:");
    ASSERT_NE(port, 0) << "first line: \"" << line << "\"";
    TcpClient client("127.0.0.1", port);
    ASSERT_TRUE(client.connected()) << client.error();
    ASSERT_TRUE(client.send(BuildFrame("00 03 00 28 00 08").value()));
    // A read of eight registers is 21 bytes: 3 header bytes, 16 data bytes and a 2-byte CRC.
    const ByteFrame reply = client.receive(21, kGatewayDeadlineMs);
    // Drops the CRC; min keeps end() - 2 from passing begin() when fewer than two bytes came.
    // Registers hold tenths in two's complement: 20 is 200, 00 C8, and -5.5 is -55, FF C9.
    EXPECT_EQ(GetHEXString(ByteFrame(reply.begin(), reply.end() - std::min<std::size_t>(2, reply.size()))),
              "00 03 10 00 C8 00 D2 00 DC 00 E6 00 F0 00 FA 01 04 FF C9");
    client.close();
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(Vx36SimGatewayCommand, ModbusTcpOnTheAddressGivenByBind)
{
    SimProcess sim({"--modbus-tcp", "0", "--bind", "::1", "--address", "9"});
    ASSERT_TRUE(sim.started()) << sim.error();
    const std::string line = sim.firstLine();
    // An IPv6 host is printed inside brackets, so the expected prefix includes them.
    const std::uint16_t port = PortOf(line, "modbus-tcp://[::1]:");
    ASSERT_NE(port, 0) << "first line: \"" << line << "\"";
    TcpClient client("::1", port);
    ASSERT_TRUE(client.connected()) << client.error();
    // The station address register, asked of unit 9.
    ASSERT_TRUE(client.send(AduBytes("00 2A 00 00 00 06 09 03 00 01 00 01")));
    // The reply keeps transaction id 00 2A. Its length of 5 counts unit, function, byte count and
    // one register, which holds the 9 given by --address.
    EXPECT_EQ(GetHEXString(client.receive(11, kGatewayDeadlineMs)), "00 2A 00 00 00 05 09 03 02 00 09");
    client.close();
    sim.signal(SIGINT);
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(Vx36SimGatewayCommand, AnAddressThatCannotBeListenedOnExitsWith1)
{
    SimProcess sim({"--tcp", "0", "--bind", "gateway.example"});
    ASSERT_TRUE(sim.started()) << sim.error();
    std::string message;
    // Status 1, not the 2 the bad-option cases give, and the message says why the host name was
    // refused.
    EXPECT_EQ(sim.exitCode(&message), 1);
    EXPECT_NE(message.find("not a numeric IPv4 or IPv6 address"), std::string::npos) << message;
}

class Vx36SimGatewayBadOption : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Vx36SimGatewayBadOption, ExitsWith2AndSaysWhy)
{
    SimProcess sim(GetParam());
    ASSERT_TRUE(sim.started()) << sim.error();
    std::string message;
    EXPECT_EQ(sim.exitCode(&message), 2);
    EXPECT_EQ(message.rfind("vx36-sim: ", 0), 0u) << message;
}

// Each list must exit 2: a port above 65535, not a number, missing or negative; both gateway kinds
// at once; --bind with no gateway; an empty --bind=; and --link beside a gateway.
INSTANTIATE_TEST_SUITE_P(
    Options, Vx36SimGatewayBadOption,
    ::testing::Values(std::vector<std::string>{"--tcp", "65536"}, std::vector<std::string>{"--tcp", "x"},
                      std::vector<std::string>{"--tcp"}, std::vector<std::string>{"--modbus-tcp", "-1"},
                      std::vector<std::string>{"--tcp", "4001", "--modbus-tcp", "502"},
                      std::vector<std::string>{"--bind", "127.0.0.1"}, std::vector<std::string>{"--tcp", "0", "--bind="},
                      std::vector<std::string>{"--tcp", "0", "--link", "/tmp/vx36-gateway-link"}));

}  // namespace
}  // namespace vx::sim
