#pragma once
// A serial library that hands every routine to another: a wrapper (the shared line's sides, the
// router between backends, a test's faulty adapter) derives from it and overrides only what it
// changes. A router that hands each port to a library of its own overrides forwardTo().

#include <cstdint>
#include <functional>
#include <utility>

#include "port/PComm.h"

namespace vx {

class ForwardingPComm : public PComm {
public:
    explicit ForwardingPComm(PComm& inner) : m_inner(&inner) {}

    int sio_open(int port) override { return forwardTo(port).sio_open(port); }
    int sio_close(int port) override { return forwardTo(port).sio_close(port); }
    int sio_ioctl(int port, int baud, int mode) override { return forwardTo(port).sio_ioctl(port, baud, mode); }
    int sio_flowctrl(int port, int mode) override { return forwardTo(port).sio_flowctrl(port, mode); }
    int sio_DTR(int port, int mode) override { return forwardTo(port).sio_DTR(port, mode); }
    int sio_RTS(int port, int mode) override { return forwardTo(port).sio_RTS(port, mode); }
    std::int32_t sio_getbaud(int port) override { return forwardTo(port).sio_getbaud(port); }
    int sio_GetWriteTimeouts(int port, std::int32_t& totalTimeoutMs) override
    {
        return forwardTo(port).sio_GetWriteTimeouts(port, totalTimeoutMs);
    }
    int sio_SetWriteTimeouts(int port, std::int32_t totalTimeoutMs) override
    {
        return forwardTo(port).sio_SetWriteTimeouts(port, totalTimeoutMs);
    }
    int sio_write(int port, const std::uint8_t* buf, int len) override
    {
        return forwardTo(port).sio_write(port, buf, len);
    }
    int sio_read(int port, std::uint8_t* buf, int len) override { return forwardTo(port).sio_read(port, buf, len); }
    Subscription whenReadable(int port, std::function<void()> ready) override
    {
        return forwardTo(port).whenReadable(port, std::move(ready));
    }
    PComm* wrapped() const override { return m_inner; }

protected:
    // For a router, which has no one library: it overrides forwardTo().
    ForwardingPComm() = default;

    PComm& inner() const { return *m_inner; }
    // The library that serves `port`.
    virtual PComm& forwardTo(int port) const
    {
        (void)port;
        return *m_inner;
    }

private:
    PComm* m_inner = nullptr;
};

}  // namespace vx
