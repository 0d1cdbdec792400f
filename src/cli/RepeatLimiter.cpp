/*
 * A line is passed to the say callback unless the same line was shown less than kPeriodMs ago, or
 * kMostLinesAPeriod lines were already shown in the current fixed window. Held-back repeats are
 * counted per line in m_seen, and lines beyond the window's cap are counted together. The counts
 * are told with the line's next showing, when forgetOld drops stale entries, or by flush, which
 * the destructor calls.
 */
#include "cli/RepeatLimiter.h"

namespace vx {

namespace {
// Lines remembered at most; older ones are told and forgotten, so that a line of ever-different
// frames cannot grow the table.
constexpr std::size_t kMostRemembered = 64;
}  // namespace

RepeatLimiter::RepeatLimiter(TickClock& clock, std::function<void(const std::string& line)> say)
    : m_clock(clock), m_say(std::move(say)), m_periodStart(clock.GetTickCount())
{
}

RepeatLimiter::~RepeatLimiter() { flush(); }

void RepeatLimiter::report(const std::string& line)
{
    const std::uint32_t now = m_clock.GetTickCount();
    if (ElapsedMs(now, m_periodStart) >= kPeriodMs) {
        m_periodStart = now;
        m_shownThisPeriod = 0;
    }
    const auto it = m_seen.find(line);
    // For example, a line shown at 0 ms and reported again at 200 and 400 ms is counted twice; at
    // 1100 ms it is shown with "(and 2 more like it ...)".
    if (it != m_seen.end() && ElapsedMs(now, it->second.shownAt) < kPeriodMs) {
        ++it->second.notShown;
        return;
    }
    if (m_shownThisPeriod >= kMostLinesAPeriod) {
        ++m_othersNotShown;
        return;
    }
    if (m_seen.size() >= kMostRemembered)
        forgetOld(now);
    Seen& seen = m_seen[line];
    std::string shown = line;
    if (seen.notShown > 0)
        shown += " (and " + std::to_string(seen.notShown) + " more like it in the second before, not shown)";
    if (m_othersNotShown > 0) {
        m_say(std::to_string(m_othersNotShown) + " more such lines not shown");
        m_othersNotShown = 0;
    }
    seen.shownAt = now;
    seen.notShown = 0;
    ++m_shownThisPeriod;
    m_say(shown);
}

void RepeatLimiter::forgetOld(std::uint32_t now)
{
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (ElapsedMs(now, it->second.shownAt) < kPeriodMs) {
            ++it;
            continue;
        }
        if (it->second.notShown > 0)
            m_say(std::to_string(it->second.notShown) + " more not shown: " + it->first);
        it = m_seen.erase(it);
    }
}

void RepeatLimiter::flush()
{
    for (auto& [line, seen] : m_seen) {
        if (seen.notShown > 0)
            m_say(std::to_string(seen.notShown) + " more not shown: " + line);
        // Entries stay after their counts are told, so a repeat within the period is still held
        // back.
        seen.notShown = 0;
    }
    if (m_othersNotShown > 0)
        m_say(std::to_string(m_othersNotShown) + " more such lines not shown");
    m_othersNotShown = 0;
}

}  // namespace vx
