#pragma once
// The event loop in virtual time: a wait advances the scheduler until what it waits for holds.

#include <stdexcept>
#include <string>

#include "platform/EventLoop.h"
#include "support/VirtualScheduler.h"

namespace vx::test {

class VirtualEventLoop : public EventLoop {
public:
    // A wait that has not ended after `limitMs` of virtual time is a fault of the code under test:
    // it throws rather than let the test hang.
    explicit VirtualEventLoop(VirtualScheduler& scheduler, std::uint32_t limitMs = 3600000)
        : m_scheduler(scheduler), m_limitMs(limitMs)
    {
    }

    void runUntil(const std::function<bool()>& done) override
    {
        if (!m_scheduler.advanceUntil(done, m_limitMs))
            throw std::runtime_error("a wait did not end within " + std::to_string(m_limitMs) + " ms of virtual time");
    }

private:
    VirtualScheduler& m_scheduler;
    std::uint32_t m_limitMs;
};

}  // namespace vx::test
