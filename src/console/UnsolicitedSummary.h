#pragma once
// Bursts that answer no request of the window (another master on the bus, a module that talks by
// itself, noise) are shown one a second at most: the first of a second in full, the rest counted
// and summed up in one line when the second is over. A flood of them (a master polling its
// slaves day and night) would otherwise fill the log with a line each: 300 000 of them made a
// 33 MB spill file.
//
// A second starts with a burst shown in full. At its end, when more came meanwhile, one line
// says how many, and a further second starts at once (a flood that goes on yields a line a second);
// when none came, the next burst is shown in full again.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Event.h"
#include "platform/Timer.h"

namespace vx {

class UnsolicitedSummary {
public:
    static constexpr int kSecondMs = 1000;

    // `log` receives the summary lines.
    UnsolicitedSummary(TimerFactory& timers, std::function<void(const std::string&)> log);
    ~UnsolicitedSummary();
    UnsolicitedSummary(const UnsolicitedSummary&) = delete;
    UnsolicitedSummary& operator=(const UnsolicitedSummary&) = delete;

    // A burst nobody asked for: true when it is to be shown in full, false when it is counted.
    bool admit();
    // Bursts counted in the second under way.
    std::uint64_t counted() const { return m_counted; }

private:
    void tick();

    std::function<void(const std::string&)> m_log;
    std::unique_ptr<Timer> m_timer;
    Subscription m_tickSubscription;
    bool m_inSecond = false;
    std::uint64_t m_counted = 0;
};

}  // namespace vx
