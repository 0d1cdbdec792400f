#pragma once
// A network port's connection made ahead of its opening, without waiting: for a program whose one
// thread must never wait (`vx36 serve`, which polls many ports on one event loop). The name lookup
// and the connection run in the background; `done` is called from the event loop, never from inside
// connectAhead, with how it went. Once it went well, sio_open of that number takes the connection
// (no routine of the opening waits for the network then) and sio_write never waits for the peer.
//
// Without a connection made ahead, a network port connects in the opening's first line routine and
// waits for it (at most the connect wait): the window and the command line's one-shot commands open
// one port and may wait for it.
//
// A library that can do this implements PortConnector beside PComm; PortConnectorOf finds it.

#include <functional>
#include <string>

#include "platform/Event.h"
#include "port/PComm.h"
#include "port/PortInfo.h"

namespace vx {

struct ConnectOutcome {
    // Sio::kOk, or the result a routine would give for the failure (kBadAddress, kHostNotFound,
    // kConnectionRefused, kConnectTimedOut, kNetworkError; kBadPort for a number that names nothing).
    int libraryResult = Sio::kOk;
    PortFailure fault = PortFailure::None;
    std::string detail;  // the system's words, in English
    bool ok() const { return libraryResult == Sio::kOk; }
};

class PortConnector {
public:
    virtual ~PortConnector() = default;

    // Starts connecting `port` (the address its entry names now). `done` is called once, from the
    // event loop, unless the subscription is reset first, which gives the attempt up (a connection
    // made and not yet taken by sio_open is closed). A later call for the same number replaces an
    // earlier one. For a number that is no network port nothing is started and the subscription
    // is empty (`done` is never called): open it as it is.
    virtual Subscription connectAhead(int port, std::function<void(const ConnectOutcome&)> done) = 0;
};

// The PortConnector side of a serial library, or none when it has none.
PortConnector* PortConnectorOf(PComm& library);

}  // namespace vx
