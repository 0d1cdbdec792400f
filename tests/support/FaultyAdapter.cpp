/*
 * Wraps a line and keeps, for each port, a queue of bytes the adapter makes itself (echo and
 * noise), each stamped with the virtual millisecond it becomes readable. sio_write works out when
 * the frame has left at the line's rate and queues echo and noise against that time. sio_read
 * hands out the due bytes before it reads the line. Opening or closing a port drops that port's
 * queue.
 */
#include "support/FaultyAdapter.h"

#include <algorithm>

namespace vx::test {

FaultyAdapter::FaultyAdapter(PComm& line, TickClock& clock)
    : ForwardingPComm(line), m_clock(clock), m_lastTick(clock.GetTickCount())
{
}

// Adds the ticks passed since the last call to a 64-bit millisecond count, so the time used for
// due bytes does not wrap with the 32-bit tick.
std::uint64_t FaultyAdapter::nowMs()
{
    const std::uint32_t tick = m_clock.GetTickCount();
    m_nowMs += ElapsedMs(tick, m_lastTick);
    m_lastTick = tick;
    return m_nowMs;
}

int FaultyAdapter::sio_open(int port)
{
    m_pending[port].clear();
    return inner().sio_open(port);
}

int FaultyAdapter::sio_close(int port)
{
    m_pending[port].clear();
    return inner().sio_close(port);
}

int FaultyAdapter::sio_write(int port, const std::uint8_t* buf, int len)
{
    const int written = inner().sio_write(port, buf, len);
    const std::int32_t rate = inner().sio_getbaud(port);
    // Nothing is queued for a failed or empty write or an unknown rate, which also keeps the
    // division below from dividing by zero.
    if (written <= 0 || rate <= 0)
        return written;
    // 10 bits a byte: 8 bytes at 9600 bit/s are on the line for 8 ms.
    const std::uint64_t sentMs = nowMs() + (static_cast<std::uint64_t>(written) * 10000 + rate - 1) / rate;
    // sentMs rounds up: one byte at 9600 bit/s is (10000 + 9599) / 9600 = 2 ms on, not 1.
    std::deque<Due>& pending = m_pending[port];
    if (echo) {
        for (int i = 0; i < written; ++i)
            pending.push_back({sentMs, buf[i]});
    }
    // Noise is queued on every write, echo or not, behind any echo bytes of the same write.
    for (const std::uint8_t byte : noise)
        pending.push_back({sentMs + static_cast<std::uint64_t>(noiseDelayMs), byte});
    return written;
}

int FaultyAdapter::sio_read(int port, std::uint8_t* buf, int len)
{
    const std::uint64_t now = nowMs();
    std::deque<Due>& pending = m_pending[port];
    int count = 0;
    while (count < len && !pending.empty() && pending.front().atMs <= now) {
        buf[count++] = pending.front().byte;
        pending.pop_front();
    }
    const int fromLine = inner().sio_read(port, buf + count, len - count);
    // A line error is passed on only when no adapter bytes were copied; otherwise those bytes are
    // returned and the error is dropped for this read.
    if (fromLine < 0)
        return count > 0 ? count : fromLine;
    return count + fromLine;
}

}  // namespace vx::test
