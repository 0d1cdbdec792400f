#pragma once
// The serial library of a console whose COM numbers lead to serial devices or network ports:
// each number is served by the backend its port-map entry names. An entry with a scheme
// (tcp://..., modbus-tcp://..., or a mistyped one) goes to the network backend, anything else
// (a device path) to the serial backend, so the window, the search, the command line and the
// monitor work on either without knowing.
//
// A port stays with the backend that opened it until it is closed, even if the map changes
// meanwhile. What the backends say about their ports (PortInfo) is passed on, notes included.

#include <map>
#include <memory>

#include "port/PComm.h"
#include "port/PortInfo.h"

namespace vx {

class RoutingPComm : public PComm, public PortInfo {
public:
    RoutingPComm(PortLookup lookup, std::unique_ptr<PComm> serial, std::unique_ptr<PComm> network);
    ~RoutingPComm() override;
    RoutingPComm(const RoutingPComm&) = delete;
    RoutingPComm& operator=(const RoutingPComm&) = delete;

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baud, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int mode) override;
    int sio_RTS(int port, int mode) override;
    std::int32_t sio_getbaud(int port) override;
    int sio_GetWriteTimeouts(int port, std::int32_t& totalTimeoutMs) override;
    int sio_SetWriteTimeouts(int port, std::int32_t totalTimeoutMs) override;
    int sio_write(int port, const std::uint8_t* buf, int len) override;
    int sio_read(int port, std::uint8_t* buf, int len) override;

    PortKind portKind(int port) const override;
    std::string portAddress(int port) const override;
    PortFault portFault(int port) const override;
    std::string portFaultDetail(int port) const override;

    PComm& serial() { return *m_serial; }
    PComm& network() { return *m_network; }

private:
    // The backend that holds the port, or the one its entry names now.
    PComm& backendFor(int port) const;
    const PortInfo* infoFor(int port) const;

    PortLookup m_lookup;
    std::unique_ptr<PComm> m_serial;
    std::unique_ptr<PComm> m_network;
    std::map<int, PComm*> m_openOn;
    std::vector<Subscription> m_forwarding;
};

}  // namespace vx
