#pragma once
// Network ports as the port map names them:
//
//   tcp://HOST:PORT          a serial device server's raw TCP port (the RTU bytes as they are)
//   modbus-tcp://HOST[:PORT] a Modbus TCP to RTU gateway, port 502 unless given
//
// HOST is a dotted IPv4 address (10.0.0.5), an IPv6 address in brackets ([fe80::1]) or a host
// name (gw-3.plant.example); PORT is 1 to 65535. Nothing else is taken: no user, path, query,
// blanks, leading zeros or IPv6 zone, so that a value means one thing only.

#include <cstdint>
#include <optional>
#include <string>

namespace vx {

enum class NetScheme { RawTcp, ModbusTcp };
enum class NetHostKind { Ipv4, Ipv6, Name };

constexpr std::uint16_t kModbusTcpDefaultPort = 502;

struct NetAddress {
    NetScheme scheme = NetScheme::RawTcp;
    std::string host;  // without brackets
    NetHostKind hostKind = NetHostKind::Name;
    std::uint16_t port = 0;

    // "tcp://10.0.0.5:4001", "modbus-tcp://[::1]:502": the scheme in lower case, the port always given.
    std::string text() const;
    // "10.0.0.5:4001", "[::1]:502".
    std::string hostAndPort() const;
};

struct NetAddressParse {
    std::optional<NetAddress> address;
    std::string error;  // why there is none, in English
};

NetAddressParse ParseNetAddress(const std::string& text);

// A value with a scheme ("name://"): a network address, valid or not, and never a device path.
bool HasScheme(const std::string& text);

}  // namespace vx
