/*
 * Parses the port map's network addresses. ParseNetAddress splits off the scheme, refuses blanks,
 * control characters, paths, queries and users, then reads a bracketed IPv6 host or an IPv4
 * address or host name, and last the port, which defaults to 502 for modbus-tcp only. Each failure
 * returns no address and an English reason. The checks are strict so that a value has one reading:
 * no leading zeros in IPv4 parts or ports, no zone index, and at most one colon outside brackets.
 */
#include "port/net/NetAddress.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "codec/Text.h"

namespace vx {

namespace {

constexpr const char* kSchemeSeparator = "://";
constexpr std::size_t kMaxNameLength = 253;
constexpr std::size_t kMaxLabelLength = 63;
constexpr std::size_t kMaxPortDigits = 5;
constexpr long kHighestPort = 65535;
constexpr int kIpv6Groups = 8;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsLetterOrDigit(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Empty parts are kept: "a..b" gives "a", "", "b", and "" gives one empty part, so callers see
// empty labels and groups and refuse them.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Four decimal parts of 0 to 255, without leading zeros (010 would be octal to some resolvers).
bool IsIpv4(const std::string& text)
{
    const std::vector<std::string> parts = Split(text, '.');
    if (parts.size() != 4)
        return false;
    for (const std::string& part : parts) {
        // At most three digits, all of them decimal, means stoi cannot throw or overflow here.
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDigit))
            return false;
        // "010" fails here, while "0" alone passes.
        if (part.size() > 1 && part[0] == '0')
            return false;
        if (std::stoi(part) > 255)
            return false;
    }
    return true;
}

// Groups of one to four hex digits, at most one "::" standing for one group or more, and a
// dotted IPv4 address as the last two groups if wanted.
bool IsIpv6(const std::string& text)
{
    // A second "::" is refused because "1::2::3" could be expanded in more than one way.
    const std::size_t gap = text.find("::");
    if (gap != std::string::npos && text.find("::", gap + 1) != std::string::npos)
        return false;
    int groups = 0;
    auto countSide = [&groups](const std::string& side, bool lastSide) {
        if (side.empty())
            return true;
        const std::vector<std::string> parts = Split(side, ':');
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string& part = parts[i];
            if (lastSide && i + 1 == parts.size() && part.find('.') != std::string::npos) {
                if (!IsIpv4(part))
                    return false;
                groups += 2;
                continue;
            }
            // An empty part catches a lone colon at an end: "1:" splits into "1" and "".
            if (part.empty() || part.size() > 4 || !std::all_of(part.begin(), part.end(), IsHexDigit))
                return false;
            ++groups;
        }
        return true;
    };
    // With no gap, exactly eight groups are needed. With a gap, it must stand for at least one
    // group, so "1:2:3:4:5:6:7::8" (eight written) fails and "::" (none written) passes.
    if (gap == std::string::npos)
        return countSide(text, true) && groups == kIpv6Groups;
    return countSide(text.substr(0, gap), false) && countSide(text.substr(gap + 2), true) && groups < kIpv6Groups;
}

std::string CheckName(const std::string& name)
{
    if (name.size() > kMaxNameLength)
        return "the host name is longer than 253 characters";
    const std::vector<std::string> labels = Split(name, '.');
    for (const std::string& label : labels) {
        if (label.empty())
            return "the host name has an empty label (two dots, or a dot at an end)";
        if (label.size() > kMaxLabelLength)
            return "a label of the host name is longer than 63 characters";
        // Each label is checked only for its characters; underscores and non-ASCII letters are
        // refused.
        if (!std::all_of(label.begin(), label.end(), [](char c) { return IsLetterOrDigit(c) || c == '-'; }))
            return "the host name may hold only letters, digits, '-' and '.'";
        if (label.front() == '-' || label.back() == '-')
            return "a label of the host name begins or ends with '-'";
    }
    // 10.0.0 or 10.0.0.256 is a mistyped address, not a name: a name's last label is never a number.
    if (std::all_of(labels.back().begin(), labels.back().end(), IsDigit))
        return "\"" + name + "\" is not a valid IPv4 address (four numbers 0 to 255, no leading zeros)";
    // An empty string means the name passed every check.
    return {};
}

NetAddressParse Fail(std::string error) { return NetAddressParse{std::nullopt, std::move(error)}; }

}  // namespace

bool HasScheme(const std::string& text)
{
    const std::size_t at = text.find(kSchemeSeparator);
    return at != std::string::npos && at > 0 &&
           std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at),
                       [](char c) { return IsLetterOrDigit(c) || c == '+' || c == '-' || c == '.'; });
}

std::string NetAddress::hostAndPort() const
{
    // IPv6 hosts are kept without brackets and get them back here, so the colon before the port
    // stays unambiguous.
    const std::string shown = hostKind == NetHostKind::Ipv6 ? "[" + host + "]" : host;
    return shown + ":" + std::to_string(port);
}

std::string NetAddress::text() const
{
    return std::string(scheme == NetScheme::RawTcp ? "tcp" : "modbus-tcp") + kSchemeSeparator + hostAndPort();
}

NetAddressParse ParseNetAddress(const std::string& text)
{
    const std::size_t separator = text.find(kSchemeSeparator);
    if (separator == std::string::npos)
        return Fail("\"" + text + "\" has no scheme: write tcp://HOST:PORT or modbus-tcp://HOST[:PORT]");
    const std::string scheme = Lower(text.substr(0, separator));
    NetAddress address;
    if (scheme == "tcp")
        address.scheme = NetScheme::RawTcp;
    else if (scheme == "modbus-tcp")
        address.scheme = NetScheme::ModbusTcp;
    else
        return Fail("unknown scheme \"" + text.substr(0, separator) + "\": use tcp:// or modbus-tcp://");

    const std::string rest = text.substr(separator + std::char_traits<char>::length(kSchemeSeparator));
    // The whole remainder is scanned first, so these reasons win over any later host or port
    // error.
    for (const char c : rest) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0 || std::iscntrl(static_cast<unsigned char>(c)) != 0)
            return Fail("the address holds a blank or a control character");
        if (c == '/' || c == '?' || c == '#')
            return Fail("the address has a path, query or fragment after the port; nothing may follow the port");
        if (c == '@')
            return Fail("the address names a user ('@'); a gateway's port takes none");
    }

    std::string portText;
    bool portGiven = false;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos)
            return Fail("the IPv6 address has no closing ']'");
        // "[]" gives an empty host, which IsIpv6 refuses because it counts zero groups with no
        // gap.
        address.host = rest.substr(1, close - 1);
        address.hostKind = NetHostKind::Ipv6;
        // The zone is checked before IsIpv6 so that the message names the zone rather than a bad
        // address.
        if (address.host.find('%') != std::string::npos)
            return Fail("an IPv6 zone index ('%') is not supported");
        if (!IsIpv6(address.host))
            return Fail("\"" + address.host + "\" is not a valid IPv6 address");
        const std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return Fail("only ':' and the port may follow the IPv6 address");
            portGiven = true;
            portText = after.substr(1);
        }
    } else {
        const std::size_t colon = rest.find(':');
        // More than one colon without brackets is taken as an unbracketed IPv6 address.
        if (colon != std::string::npos && rest.find(':', colon + 1) != std::string::npos)
            return Fail("an IPv6 address goes in brackets: tcp://[::1]:4001");
        address.host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            portGiven = true;
            portText = rest.substr(colon + 1);
        }
        // An empty host covers both an empty remainder and one such as ":4001".
        if (address.host.empty())
            return Fail("the address names no host");
        // A dotted all-number host that is not valid IPv4 falls through to CheckName, which
        // refuses it as a mistyped address.
        if (IsIpv4(address.host)) {
            address.hostKind = NetHostKind::Ipv4;
        } else {
            const std::string problem = CheckName(address.host);
            if (!problem.empty())
                return Fail(problem);
            address.hostKind = NetHostKind::Name;
        }
    }

    if (!portGiven) {
        if (address.scheme == NetScheme::RawTcp)
            return Fail("tcp:// needs a port: tcp://HOST:PORT");
        address.port = kModbusTcpDefaultPort;
        return NetAddressParse{address, {}};
    }
    // Up to five digits without a leading zero keeps stol in range and excludes 0: "0", "04001"
    // and "65536" fail, while "65535" passes. A trailing ':' with nothing after it gives an empty
    // port text and fails here too.
    if (portText.empty() || portText.size() > kMaxPortDigits ||
        !std::all_of(portText.begin(), portText.end(), IsDigit) || portText[0] == '0' ||
        std::stol(portText) > kHighestPort)
        return Fail("the port \"" + portText + "\" is not a number from 1 to 65535");
    address.port = static_cast<std::uint16_t>(std::stol(portText));
    return NetAddressParse{address, {}};
}

}  // namespace vx
