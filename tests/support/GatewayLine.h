#pragma once
// Numbered ports of which some lead to a network gateway, as the router of the console's serial
// library says (PortInfo). A gateway runs its serial side at its own rate whatever the port is
// opened at; its connection is made (or refused) by the first line routine, as with TcpPComm.
// Every other port is the line's own serial port.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/TickClock.h"
#include "port/ForwardingPComm.h"
#include "port/Global.h"
#include "port/PortInfo.h"

namespace vx::test {

class GatewayLine : public ForwardingPComm, public PortInfo {
public:
    struct Gateway {
        std::int32_t lineRate = 9600;
        int failure = Sio::kOk;  // the result of a connection that cannot be made
        PortFailure fault = PortFailure::None;
        PortKind kind = PortKind::RawTcp;
    };

    GatewayLine(PComm& line, TickClock& clock) : ForwardingPComm(line), m_clock(clock) {}
    std::map<int, Gateway> gateways;
    // "connect 5" / "write 3" with the virtual time, in order.
    std::vector<std::pair<std::uint32_t, std::string>> events;

    int sio_ioctl(int port, int baud, int mode) override
    {
        const auto gateway = gateways.find(port);
        if (gateway == gateways.end())
            return inner().sio_ioctl(port, baud, mode);
        events.emplace_back(m_clock.GetTickCount(), "connect " + std::to_string(port));
        if (gateway->second.failure != Sio::kOk)
            return gateway->second.failure;
        return inner().sio_ioctl(port, Global::BaudToCode(gateway->second.lineRate), mode);
    }
    int sio_write(int port, const std::uint8_t* buf, int len) override
    {
        events.emplace_back(m_clock.GetTickCount(), "write " + std::to_string(port));
        return inner().sio_write(port, buf, len);
    }

    PortKind portKind(int port) const override
    {
        const auto gateway = gateways.find(port);
        return gateway == gateways.end() ? PortKind::Serial : gateway->second.kind;
    }
    std::string portAddress(int port) const override { return "port " + std::to_string(port); }
    PortFailure portFault(int port) const override
    {
        const auto gateway = gateways.find(port);
        return gateway == gateways.end() ? PortFailure::None : gateway->second.fault;
    }
    std::string portFaultDetail(int port) const override
    {
        return portFault(port) == PortFailure::None ? "" : "as the test says";
    }

private:
    TickClock& m_clock;
};

}  // namespace vx::test
