/*
 * Limits unsolicited bursts with a one-second timer. The first admit opens a second and starts the
 * timer, and later bursts in that second are only counted. At each tick, if any were counted, one
 * line reports them and the timer keeps running; if none were, the timer stops and the next burst
 * opens a new second.
 */
#include "console/UnsolicitedSummary.h"

#include "console/LogText.h"
#include "console/Texts.h"

namespace vx {

UnsolicitedSummary::UnsolicitedSummary(TimerFactory& timers, std::function<void(const std::string&)> log)
    : m_log(std::move(log)), m_timer(timers.createTimer())
{
    m_timer->setInterval(kSecondMs);
    m_timer->setEnabled(false);
    m_tickSubscription = m_timer->Tick.subscribe([this] { tick(); });
}

UnsolicitedSummary::~UnsolicitedSummary()
{
    // The subscription goes first, so no tick can reach tick() once destruction has begun.
    m_tickSubscription.reset();
    m_timer->setEnabled(false);
}

bool UnsolicitedSummary::admit()
{
    if (m_inSecond) {
        ++m_counted;
        return false;
    }
    m_inSecond = true;
    m_timer->setEnabled(true);
    return true;
}

void UnsolicitedSummary::tick()
{
    if (m_counted == 0) {
        m_inSecond = false;
        m_timer->setEnabled(false);
        return;
    }
    const std::uint64_t counted = m_counted;
    m_counted = 0;
    // The timer runs on: the next second has begun.
    if (m_log)
        m_log(FormatText(text::kUnsolicitedCount, {std::to_string(counted)}));
}

}  // namespace vx
