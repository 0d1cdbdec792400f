#pragma once
// A serial adapter between the console and a line, adding what real ones do: a copy of every frame
// it sends (an RS-485 adapter that echoes), and noise after every frame it sends. Everything else
// goes straight through to the line.

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "platform/TickClock.h"
#include "port/PComm.h"

namespace vx::test {

class FaultyAdapter : public PComm {
public:
    FaultyAdapter(PComm& line, TickClock& clock);

    // The frame comes back as it leaves: complete when its last byte has gone out.
    bool echo = false;
    // These bytes arrive after every frame sent, `noiseDelayMs` after its last byte went out.
    std::vector<std::uint8_t> noise;
    int noiseDelayMs = 0;

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baud, int mode) override { return m_line.sio_ioctl(port, baud, mode); }
    int sio_flowctrl(int port, int mode) override { return m_line.sio_flowctrl(port, mode); }
    int sio_DTR(int port, int mode) override { return m_line.sio_DTR(port, mode); }
    int sio_RTS(int port, int mode) override { return m_line.sio_RTS(port, mode); }
    std::int32_t sio_getbaud(int port) override { return m_line.sio_getbaud(port); }
    int sio_GetWriteTimeouts(int port, std::int32_t& ms) override { return m_line.sio_GetWriteTimeouts(port, ms); }
    int sio_SetWriteTimeouts(int port, std::int32_t ms) override { return m_line.sio_SetWriteTimeouts(port, ms); }
    int sio_write(int port, const std::uint8_t* buf, int len) override;
    // The adapter's own bytes that are due come before what the line hands over in the same read:
    // an echo or noise right after a frame comes before any answer to it.
    int sio_read(int port, std::uint8_t* buf, int len) override;

private:
    struct Due {
        std::uint64_t atMs;
        std::uint8_t byte;
    };
    std::uint64_t nowMs();

    PComm& m_line;
    TickClock& m_clock;
    std::uint32_t m_lastTick;
    std::uint64_t m_nowMs = 0;
    std::map<int, std::deque<Due>> m_pending;
};

}  // namespace vx::test
