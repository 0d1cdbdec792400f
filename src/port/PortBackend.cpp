/*
 * Keeps each open port as a Port owned in a map by number. Closing and the write time-outs work on
 * that map, and reads and wake-ups run through handOver, readableNow, readableFromLoop and wake.
 * wakePending allows at most one posted wake per port. readSinceWake is set by handOver and
 * cleared by wake, and it decides whether wake arms another call after the subscribers have run.
 */
#include "port/PortBackend.h"

#include <algorithm>
#include <cstring>

namespace vx {

PortBackend::Port* PortBackend::find(int port) const
{
    const auto it = m_ports.find(port);
    return it == m_ports.end() ? nullptr : it->second.get();
}

void PortBackend::remove(int port)
{
    const auto it = m_ports.find(port);
    if (it == m_ports.end())
        return;
    // Forgotten first: whatever shutting down raises finds the port closed.
    std::unique_ptr<Port> state = std::move(it->second);
    m_ports.erase(it);
    shutDown(*state);
}

void PortBackend::closeAll()
{
    // remove erases the entry, so the map shrinks on each turn until it is empty.
    while (!m_ports.empty())
        remove(m_ports.begin()->first);
}

int PortBackend::sio_close(int port)
{
    remove(port);
    // kOk even for a port that was not open.
    return Sio::kOk;
}

int PortBackend::sio_GetWriteTimeouts(int port, std::int32_t& totalTimeoutMs)
{
    const Port* state = find(port);
    if (!state)
        return Sio::kNotOpen;
    totalTimeoutMs = state->writeTimeoutMs;
    return Sio::kOk;
}

int PortBackend::sio_SetWriteTimeouts(int port, std::int32_t totalTimeoutMs)
{
    Port* state = find(port);
    if (!state)
        return Sio::kNotOpen;
    if (totalTimeoutMs < 0)
        return Sio::kBadParam;
    state->writeTimeoutMs = totalTimeoutMs;
    return Sio::kOk;
}

bool PortBackend::isLost(int port) const
{
    const Port* state = find(port);
    return state && state->lost;
}

void PortBackend::markLost(int port, Port& state)
{
    state.lost = true;
    readableNow(port);
}

int PortBackend::handOver(Port& state, std::uint8_t* buf, int len)
{
    // Set even when nothing is kept, so that wake knows the reader tried a read.
    state.readSinceWake = true;
    if (state.unread.empty())
        return -1;
    // With 10 bytes kept and len 4, 4 are copied and 6 stay for the next read.
    const int count = std::min(len, static_cast<int>(state.unread.size()));
    std::memcpy(buf, state.unread.data(), static_cast<std::size_t>(count));
    state.unread.erase(state.unread.begin(), state.unread.begin() + count);
    return count;
}

Subscription PortBackend::whenReadable(int port, std::function<void()> ready)
{
    Port* state = find(port);
    if (!state)
        return {};
    Subscription subscription = state->readable.subscribe(std::move(ready));
    // Bytes that came while nobody listened are this subscriber's too.
    if (state->lost || !state->unread.empty() || holdsInput(*state))
        readableNow(port);
    return subscription;
}

void PortBackend::readableNow(int port)
{
    Port* state = find(port);
    // A wake already posted covers this one too, so the posts do not pile up.
    if (!state || state->wakePending)
        return;
    state->wakePending = true;
    post([this, port] { wake(port); });
}

bool PortBackend::readableFromLoop(int port)
{
    const Port* state = find(port);
    // A call posted already comes soon, and reads these bytes too.
    if (!state || state->wakePending)
        return true;
    return wake(port);
}

bool PortBackend::wake(int port)
{
    Port* state = find(port);
    if (!state)
        return true;
    state->wakePending = false;
    state->readSinceWake = false;
    // The token tells afterwards whether a subscriber destroyed this object while it was being
    // raised.
    const LifetimeGuard::Token alive = m_guard.token();
    state->readable.raise();
    // A subscriber may have closed the port, or destroyed this object.
    if (!alive)
        return false;
    // Looked up again because a subscriber may have closed the port, which frees its state.
    state = find(port);
    // Another call is armed only if somebody read and input still remains, so a subscriber that
    // does not read is not called again.
    if (state && state->readSinceWake && (!state->unread.empty() || holdsInput(*state)))
        readableNow(port);
    return true;
}

}  // namespace vx
