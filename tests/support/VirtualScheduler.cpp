/*
 * The scheduler holds raw pointers to live timers. Each timer joins when made and leaves when
 * destroyed; a scheduler destroyed first clears their back pointers, so their later calls do
 * nothing. advance keeps picking the earliest enabled timer due by the target, moves both clocks
 * to its time and raises its Tick, so handlers read their own tick's time. m_now wraps at 32 bits;
 * m_elapsed does not.
 */
#include "support/VirtualScheduler.h"

#include <algorithm>

namespace vx::test {

VirtualScheduler::VirtualScheduler(std::uint32_t start) : m_now(start) {}

VirtualScheduler::~VirtualScheduler()
{
    for (VirtualTimer* timer : m_timers)
        timer->m_scheduler = nullptr;
}

std::unique_ptr<Timer> VirtualScheduler::createTimer() { return std::make_unique<VirtualTimer>(*this); }

void VirtualScheduler::add(VirtualTimer* timer) { m_timers.push_back(timer); }

void VirtualScheduler::remove(VirtualTimer* timer)
{
    m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), timer), m_timers.end());
}

void VirtualScheduler::advance(std::uint32_t ms)
{
    const std::uint64_t target = m_elapsed + ms;
    while (true) {
        VirtualTimer* next = nullptr;
        for (VirtualTimer* timer : m_timers) {
            // Disabled timers and those without a positive interval never fire; on equal due times
            // the lower sequence, armed earlier, wins.
            if (!timer->m_enabled || timer->m_interval <= 0 || timer->m_due > target)
                continue;
            if (!next || timer->m_due < next->m_due ||
                (timer->m_due == next->m_due && timer->m_sequence < next->m_sequence))
                next = timer;
        }
        if (!next)
            break;
        // Due by the turn under way (passed while the loop rested): fired in it, at its time.
        std::uint64_t at = std::max(next->m_due, m_elapsed);
        // With spacing 10 and a turn at 100, a tick due at 103 fires at 110, while one due at 100
        // still fires in that turn.
        if (m_turnSpacing > 0 && m_turned && at > m_lastTurn)
            at = std::max(at, m_lastTurn + m_turnSpacing);
        if (at > target)
            break;
        if (!m_turned || at > m_lastTurn) {
            m_turned = true;
            m_lastTurn = at;
        }
        m_now += static_cast<std::uint32_t>(at - m_elapsed);
        m_elapsed = at;
        // The next tick is counted from this one, as a window timer does.
        next->m_due = m_elapsed + static_cast<std::uint64_t>(next->m_interval);
        next->m_sequence = nextSequence();
        // Tick is raised after the rearm, so a handler that changes the interval or disables the
        // timer has the last word.
        next->Tick.raise();
    }
    m_now += static_cast<std::uint32_t>(target - m_elapsed);
    m_elapsed = target;
}

bool VirtualScheduler::advanceUntil(const std::function<bool()>& done, std::uint32_t limitMs)
{
    // Checks done before every 1 ms step and once more after the last, so a limitMs of 0 only
    // evaluates done.
    for (std::uint32_t i = 0; i < limitMs; ++i) {
        if (done())
            return true;
        advance(1);
    }
    return done();
}

VirtualTimer::VirtualTimer(VirtualScheduler& scheduler) : m_scheduler(&scheduler) { scheduler.add(this); }

VirtualTimer::~VirtualTimer()
{
    if (m_scheduler)
        m_scheduler->remove(this);
}

void VirtualTimer::arm()
{
    if (!m_scheduler)
        return;
    m_due = m_scheduler->elapsed() + static_cast<std::uint64_t>(std::max(m_interval, 0));
    m_sequence = m_scheduler->nextSequence();
}

void VirtualTimer::setInterval(int ms)
{
    m_interval = ms;
    if (m_enabled)
        arm();
}

void VirtualTimer::setEnabled(bool enabled)
{
    if (enabled && !m_enabled)
        arm();
    m_enabled = enabled;
}

}  // namespace vx::test
