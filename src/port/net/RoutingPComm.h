#pragma once
// The serial library of a console whose COM numbers lead to serial devices or network ports:
// each number is served by the backend its port-map entry names. An entry with a scheme
// (tcp://..., modbus-tcp://..., or a mistyped one) goes to the network backend, anything else
// (a device path) to the serial backend, so the window, the search, the command line and the
// monitor work on either without knowing.
//
// A port stays with the backend that opened it until it is closed, even if the map changes
// meanwhile. What the backends say about their ports (PortInfo) is passed on, notes included, and
// so is the call when a port's bytes come (whenReadable), and a connection made ahead
// (PortConnector) goes to the backend the entry names.

#include <map>
#include <memory>
#include <vector>

#include "port/ForwardingPComm.h"
#include "port/PortConnector.h"
#include "port/PortInfo.h"

namespace vx {

class RoutingPComm : public ForwardingPComm, public PortInfo, public PortConnector {
public:
    RoutingPComm(PortLookup lookup, std::unique_ptr<PComm> serial, std::unique_ptr<PComm> network);
    ~RoutingPComm() override;
    RoutingPComm(const RoutingPComm&) = delete;
    RoutingPComm& operator=(const RoutingPComm&) = delete;

    int sio_open(int port) override;
    int sio_close(int port) override;

    PortKind portKind(int port) const override;
    std::string portAddress(int port) const override;
    PortFailure portFault(int port) const override;
    std::string portFaultDetail(int port) const override;

    Subscription connectAhead(int port, std::function<void(const ConnectOutcome&)> done) override;

    PComm& serial() { return *m_serial; }
    PComm& network() { return *m_network; }

protected:
    // The backend that holds the port, or the one its entry names now.
    PComm& forwardTo(int port) const override;

private:
    const PortInfo* infoFor(int port) const;

    PortLookup m_lookup;
    std::unique_ptr<PComm> m_serial;
    std::unique_ptr<PComm> m_network;
    std::map<int, PComm*> m_openOn;
    std::vector<Subscription> m_forwarding;
};

}  // namespace vx
