#pragma once
// What every backend that holds its ports itself (the serial devices, the network connections)
// keeps for each open port, kept once: the ports by number, the write time-out, whether the port
// was lost, the bytes that came before it was lost, and who waits for its bytes (whenReadable).
//
// A backend derives from it, keeps its own state in a Port of its own (derived from Port), and
// says how to shut a port down, whether its device or socket holds bytes, and how to run a call on
// its event loop later. sio_close, the write time-outs and whenReadable are done here.
//
// whenReadable: the backend calls readableNow() when bytes come or the port fails; the call to
// the subscribers is then posted to the event loop, so it never runs inside a routine of this
// object. A backend whose own notifier says bytes came, on the event loop and outside every
// routine of this object, calls readableFromLoop() instead: the subscribers are called there and
// then, without a turn of the loop (the backend keeps alive whatever of its own a subscriber that
// closes the port would destroy under that notifier). A subscriber that comes while bytes are
// waiting is called all the same, and so it is again after a call in which somebody read while
// bytes were left: a wake-up is never lost, and a subscriber that does not read is not called over
// and over. A call may find nothing to read.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "codec/FrameCodec.h"
#include "platform/Event.h"
#include "platform/LifetimeGuard.h"
#include "port/PComm.h"

namespace vx {

class PortBackend : public PComm {
public:
    PortBackend(const PortBackend&) = delete;
    PortBackend& operator=(const PortBackend&) = delete;

    // Closes the port if it is open here; kOk either way.
    int sio_close(int port) override;
    int sio_GetWriteTimeouts(int port, std::int32_t& totalTimeoutMs) override;
    int sio_SetWriteTimeouts(int port, std::int32_t totalTimeoutMs) override;
    // Lasts until the subscription is reset or the port is closed; empty for a port not open here.
    Subscription whenReadable(int port, std::function<void()> ready) override;

    // Open here, but its device or connection has gone; sio_close it.
    bool isLost(int port) const;

protected:
    struct Port {
        virtual ~Port() = default;
        std::int32_t writeTimeoutMs = 0;
        bool lost = false;
        ByteFrame unread;  // what came before the port was lost (a backend may keep more here)
        Event<> readable;
        bool wakePending = false;
        bool readSinceWake = false;
    };

    explicit PortBackend(std::int32_t defaultWriteTimeoutMs) : m_defaultWriteTimeoutMs(defaultWriteTimeoutMs) {}
    // A backend's destructor calls closeAll(): shutting a port down is the backend's.
    ~PortBackend() override = default;

    // Shuts the port's device or connection down; the port is forgotten right after.
    virtual void shutDown(Port& port) = 0;
    // Whether the device or connection holds bytes not yet read.
    virtual bool holdsInput(const Port& port) const = 0;
    // Runs `call` on the event loop later (dropped if this object is gone by then).
    virtual void post(std::function<void()> call) = 0;

    // Takes `state` as the open port `port`, with the default write time-out.
    template <typename State>
    State& add(int port, std::unique_ptr<State> state)
    {
        State& added = *state;
        state->writeTimeoutMs = m_defaultWriteTimeoutMs;
        m_ports[port] = std::move(state);
        return added;
    }
    Port* find(int port) const;
    template <typename State>
    State* find(int port) const
    {
        return static_cast<State*>(find(port));
    }
    // Shuts the port down and forgets it.
    void remove(int port);
    void closeAll();

    // Marks the port lost (what came before stays readable through handOver) and wakes its reader.
    void markLost(int port, Port& state);
    // The start of every sio_read: hands over bytes kept in `unread`; -1 when there are none.
    int handOver(Port& state, std::uint8_t* buf, int len);
    // Bytes came for the port, or it failed: its subscribers are called from the event loop.
    void readableNow(int port);
    // Bytes came for the port, said on the event loop outside every routine of this object: its
    // subscribers are called now (unless a call is posted already). False when a subscriber
    // destroyed this object.
    bool readableFromLoop(int port);

private:
    // Calls the port's subscribers; false when one destroyed this object.
    bool wake(int port);

    std::int32_t m_defaultWriteTimeoutMs;
    std::map<int, std::unique_ptr<Port>> m_ports;
    LifetimeGuard m_guard;
};

}  // namespace vx
