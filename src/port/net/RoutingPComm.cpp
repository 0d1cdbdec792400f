/*
 * Routes each PComm call to one of two backends: ports whose port-map entry has a scheme go to the
 * network library, and all others go to the serial one. Once a port opens, the backend that opened
 * it is remembered, so later calls and the close reach that same backend even if the map changes.
 * Notes from either backend's PortInfo are raised again on this object's Noted. The PortInfo
 * queries ask the routed backend first and fall back to reading the port map.
 */
#include "port/net/RoutingPComm.h"

#include "port/net/NetAddress.h"

namespace vx {

RoutingPComm::RoutingPComm(PortLookup lookup, std::unique_ptr<PComm> serial, std::unique_ptr<PComm> network)
    : m_lookup(std::move(lookup)), m_serial(std::move(serial)), m_network(std::move(network))
{
    // A backend without a PortInfo side has no notes to forward, so nothing is subscribed for it.
    for (PComm* backend : {m_serial.get(), m_network.get()}) {
        if (PortInfo* info = PortInfoOf(*backend))
            m_forwarding.push_back(info->Noted.subscribe([this](const PortNote& note) { Noted.raise(note); }));
    }
}

RoutingPComm::~RoutingPComm()
{
    // The backends may raise notes while they close their ports; nobody hears them now.
    m_forwarding.clear();
}

PComm& RoutingPComm::forwardTo(int port) const
{
    // An open port stays with the backend that opened it; numbers the map does not name go to the
    // serial library.
    if (const auto held = m_openOn.find(port); held != m_openOn.end())
        return *held->second;
    const std::optional<std::string> entry = m_lookup(port);
    return entry && HasScheme(*entry) ? *m_network : *m_serial;
}

const PortInfo* RoutingPComm::infoFor(int port) const { return PortInfoOf(forwardTo(port)); }

int RoutingPComm::sio_open(int port)
{
    PComm& backend = forwardTo(port);
    const int result = backend.sio_open(port);
    if (result == Sio::kOk)
        m_openOn[port] = &backend;
    return result;
}

int RoutingPComm::sio_close(int port)
{
    const int result = forwardTo(port).sio_close(port);
    // The record is dropped whatever the close returned, so the next open looks the entry up
    // afresh.
    m_openOn.erase(port);
    return result;
}

Subscription RoutingPComm::connectAhead(int port, std::function<void(const ConnectOutcome&)> done)
{
    // The backend the entry names now: the port is not open yet.
    const std::optional<std::string> entry = m_lookup(port);
    PComm& backend = entry && HasScheme(*entry) ? *m_network : *m_serial;
    PortConnector* connector = PortConnectorOf(backend);
    return connector ? connector->connectAhead(port, std::move(done)) : Subscription();
}

PortKind RoutingPComm::portKind(int port) const
{
    if (const PortInfo* info = infoFor(port))
        return info->portKind(port);
    const std::optional<std::string> entry = m_lookup(port);
    if (&forwardTo(port) == m_serial.get())
        return entry || m_openOn.count(port) ? PortKind::Serial : PortKind::Unknown;
    const NetAddressParse parsed = ParseNetAddress(entry.value_or(std::string()));
    if (!parsed.address)
        return PortKind::Unknown;
    return parsed.address->scheme == NetScheme::ModbusTcp ? PortKind::ModbusTcp : PortKind::RawTcp;
}

std::string RoutingPComm::portAddress(int port) const
{
    if (const PortInfo* info = infoFor(port))
        return info->portAddress(port);
    return m_lookup(port).value_or(std::string());
}

PortFailure RoutingPComm::portFault(int port) const
{
    const PortInfo* info = infoFor(port);
    return info ? info->portFault(port) : PortFailure::None;
}

std::string RoutingPComm::portFaultDetail(int port) const
{
    const PortInfo* info = infoFor(port);
    return info ? info->portFaultDetail(port) : std::string();
}

}  // namespace vx
