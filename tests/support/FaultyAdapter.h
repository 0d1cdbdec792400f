#pragma once
// A serial adapter between the console and a line, adding what real ones do: a copy of every frame
// it sends (an RS-485 adapter that echoes), and noise after every frame it sends. Everything else
// goes straight through to the line.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/TickClock.h"
#include "port/ForwardingPComm.h"

namespace vx::test {

class FaultyAdapter : public ForwardingPComm {
public:
    FaultyAdapter(PComm& line, TickClock& clock);

    // The frame comes back as it leaves: complete when its last byte has gone out.
    bool echo = false;
    // These bytes arrive after every frame sent, `noiseDelayMs` after its last byte went out.
    std::vector<std::uint8_t> noise;
    int noiseDelayMs = 0;

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_write(int port, const std::uint8_t* buf, int len) override;
    // The adapter's own bytes that are due come before what the line hands over in the same read:
    // an echo or noise right after a frame comes before any answer to it.
    int sio_read(int port, std::uint8_t* buf, int len) override;
    // The adapter's own bytes come by time, with nobody to tell of them: its reader polls.
    Subscription whenReadable(int, std::function<void()>) override { return {}; }

private:
    struct Due {
        std::uint64_t atMs;
        std::uint8_t byte;
    };
    std::uint64_t nowMs();

    TickClock& m_clock;
    std::uint32_t m_lastTick;
    std::uint64_t m_nowMs = 0;
    std::map<int, std::deque<Due>> m_pending;
};

}  // namespace vx::test
