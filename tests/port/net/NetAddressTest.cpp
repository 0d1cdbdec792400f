// Network port addresses as the [Ports] section names them: what is taken, and why the rest is not.

#include <gtest/gtest.h>

#include "port/net/NetAddress.h"

namespace vx {
namespace {

struct GoodAddress {
    const char* text;
    NetScheme scheme;
    const char* host;
    NetHostKind kind;
    std::uint16_t port;
    const char* canonical;
};

void PrintTo(const GoodAddress& address, std::ostream* out) { *out << address.text; }

class NetAddressGood : public ::testing::TestWithParam<GoodAddress> {};

// Each row is parsed afresh; the parse error is printed only when a row that should be taken is
// refused, so a failure names both the input and the reason.
TEST_P(NetAddressGood, IsTakenAsWritten)
{
    const GoodAddress& c = GetParam();
    // The whole written form is parsed at once: scheme, host, port and nothing after the port.
    const NetAddressParse parsed = ParseNetAddress(c.text);
    ASSERT_TRUE(parsed.address) << c.text << ": " << parsed.error;
    EXPECT_EQ(parsed.address->scheme, c.scheme);
    EXPECT_EQ(parsed.address->host, c.host);
    EXPECT_EQ(parsed.address->hostKind, c.kind);
    EXPECT_EQ(parsed.address->port, c.port);
    EXPECT_EQ(parsed.address->text(), c.canonical);
    // Every address that parses also passes HasScheme, so a value the router treats as serial can
    // never be a valid network address.
    EXPECT_TRUE(HasScheme(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NetAddressGood,
    ::testing::Values(
        GoodAddress{"tcp://10.0.0.5:4001", NetScheme::RawTcp, "10.0.0.5", NetHostKind::Ipv4, 4001, "tcp://10.0.0.5:4001"},
        GoodAddress{"TCP://127.0.0.1:1", NetScheme::RawTcp, "127.0.0.1", NetHostKind::Ipv4, 1, "tcp://127.0.0.1:1"},
        GoodAddress{"tcp://0.0.0.0:65535", NetScheme::RawTcp, "0.0.0.0", NetHostKind::Ipv4, 65535, "tcp://0.0.0.0:65535"},
        GoodAddress{"modbus-tcp://10.0.0.5", NetScheme::ModbusTcp, "10.0.0.5", NetHostKind::Ipv4, 502,
                    "modbus-tcp://10.0.0.5:502"},
        GoodAddress{"modbus-tcp://gw-3.plant.example:5020", NetScheme::ModbusTcp, "gw-3.plant.example",
                    NetHostKind::Name, 5020, "modbus-tcp://gw-3.plant.example:5020"},
        GoodAddress{"tcp://localhost:4001", NetScheme::RawTcp, "localhost", NetHostKind::Name, 4001,
                    "tcp://localhost:4001"},
        GoodAddress{"tcp://[::1]:4001", NetScheme::RawTcp, "::1", NetHostKind::Ipv6, 4001, "tcp://[::1]:4001"},
        GoodAddress{"modbus-tcp://[fe80::1]", NetScheme::ModbusTcp, "fe80::1", NetHostKind::Ipv6, 502,
                    "modbus-tcp://[fe80::1]:502"},
        GoodAddress{"tcp://[::ffff:192.0.2.1]:4001", NetScheme::RawTcp, "::ffff:192.0.2.1", NetHostKind::Ipv6, 4001,
                    "tcp://[::ffff:192.0.2.1]:4001"},
        GoodAddress{"tcp://[2001:DB8:0:0:0:0:0:1]:7", NetScheme::RawTcp, "2001:DB8:0:0:0:0:0:1", NetHostKind::Ipv6, 7,
                    "tcp://[2001:DB8:0:0:0:0:0:1]:7"}));

// `because` is matched as a substring of the error, so the wording around it may change freely;
// `text` is a std::string so rows can be built by concatenation.
struct BadAddress {
    std::string text;
    const char* because;  // a part of the reason given
};

// Lets gtest name a failing row by its input text instead of dumping the struct's bytes.
void PrintTo(const BadAddress& address, std::ostream* out) { *out << address.text; }

class NetAddressBad : public ::testing::TestWithParam<BadAddress> {};

TEST_P(NetAddressBad, IsRefusedWithItsReason)
{
    const NetAddressParse parsed = ParseNetAddress(GetParam().text);
    // The streamed message is only evaluated when the assertion fails, that is when an address was
    // produced, so the dereference happens only then.
    EXPECT_FALSE(parsed.address) << GetParam().text << " was taken as " << parsed.address->text();
    EXPECT_NE(parsed.error.find(GetParam().because), std::string::npos) << GetParam().text << ": " << parsed.error;
}

// Port rows cover empty, 0, 65536, six digits, a leading zero "04001", a sign "+1" and letters,
// all refused as out of "1 to 65535". The last row's name is 120+1+120+1+20 = 262 characters, past
// 253, and its reason must mention 253.
INSTANTIATE_TEST_SUITE_P(
    Table, NetAddressBad,
    ::testing::Values(BadAddress{"10.0.0.5:4001", "no scheme"}, BadAddress{"udp://10.0.0.5:4001", "unknown scheme"},
                      BadAddress{"rfc2217://10.0.0.5:4001", "unknown scheme"},
                      BadAddress{"tcp://10.0.0.5", "needs a port"}, BadAddress{"tcp://10.0.0.5:", "1 to 65535"},
                      BadAddress{"tcp://10.0.0.5:0", "1 to 65535"}, BadAddress{"tcp://10.0.0.5:65536", "1 to 65535"},
                      BadAddress{"tcp://10.0.0.5:123456", "1 to 65535"}, BadAddress{"tcp://10.0.0.5:04001", "1 to 65535"},
                      BadAddress{"tcp://10.0.0.5:+1", "1 to 65535"}, BadAddress{"modbus-tcp://10.0.0.5:50a", "1 to 65535"},
                      BadAddress{"tcp://::1:4001", "in brackets"}, BadAddress{"tcp://[::1:4001", "closing"},
                      BadAddress{"tcp://[::1]4001", "only ':'"}, BadAddress{"tcp://[fe80::1%eth0]:4001", "zone"},
                      BadAddress{"tcp://[1:2:3:4:5:6:7:8:9]:1", "IPv6"}, BadAddress{"tcp://[1:2:3:4:5:6:7]:1", "IPv6"},
                      BadAddress{"tcp://[1::2::3]:1", "IPv6"}, BadAddress{"tcp://[12345::]:1", "IPv6"},
                      BadAddress{"tcp://[::g]:1", "IPv6"}, BadAddress{"tcp://[]:1", "IPv6"},
                      BadAddress{"tcp://[1.2.3.4::]:1", "IPv6"}, BadAddress{"tcp://10.0.0:4001", "IPv4"},
                      BadAddress{"tcp://10.0.0.256:4001", "IPv4"}, BadAddress{"tcp://010.0.0.5:4001", "IPv4"},
                      BadAddress{"tcp://:4001", "no host"}, BadAddress{"tcp://gw 3:4001", "blank"},
                      BadAddress{"tcp://10.0.0.5:4001 ", "blank"}, BadAddress{"tcp://10.0.0.5:4001/", "path"},
                      BadAddress{"tcp://10.0.0.5:4001?x", "path"}, BadAddress{"tcp://user@10.0.0.5:4001", "user"},
                      BadAddress{"tcp://-gw:4001", "begins or ends"}, BadAddress{"tcp://gw..plant:4001", "empty label"},
                      BadAddress{"tcp://gw_1:4001", "letters, digits"},
                      BadAddress{"tcp://" + std::string(64, 'a') + ":4001", "63"},
                      BadAddress{"tcp://" + std::string(120, 'a') + "." + std::string(120, 'b') + "." +
                                     std::string(20, 'c') + ":1",
                                 "253"}));

TEST(NetAddress, OnlyAValueWithASchemeIsANetworkAddress)
{
    struct Case {
        const char* text;
        bool scheme;
    };
    for (const Case& c : {Case{"tcp://10.0.0.5:4001", true}, Case{"udp://x", true}, Case{"modbus-tcp://gw", true},
                          Case{"/dev/ttyUSB0", false}, Case{"/dev/serial/by-id/usb-FTDI-if00", false},
                          Case{"COM3", false}, Case{"://x", false}, Case{"a b://x", false}})
        EXPECT_EQ(HasScheme(c.text), c.scheme) << c.text;
}

}  // namespace
}  // namespace vx
