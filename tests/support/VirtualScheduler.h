#pragma once
// Virtual time for tests: a tick clock and timers that fire only when the test advances the clock,
// in the order of their due times (ties in the order the timers were started).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/EventPump.h"
#include "platform/TickClock.h"
#include "platform/Timer.h"

namespace vx::test {

class VirtualTimer;

class VirtualScheduler : public TickClock, public TimerFactory {
public:
    // Starts just below the 32-bit wrap so that every test crosses it.
    explicit VirtualScheduler(std::uint32_t start = 0xFFFFFFFFu - 5000u);
    ~VirtualScheduler() override;

    std::uint32_t GetTickCount() override { return m_now; }
    std::unique_ptr<Timer> createTimer() override;

    // Milliseconds since the scheduler was made (does not wrap).
    std::uint64_t elapsed() const { return m_elapsed; }

    // Moves time forward by `ms`, firing every tick that falls due on the way, in time order.
    void advance(std::uint32_t ms);
    // Advances in 1 ms steps until `done` holds or `limitMs` have passed; true when it held.
    bool advanceUntil(const std::function<bool()>& done, std::uint32_t limitMs);
    // As a loop that takes at most one turn every `ms` (0: as each tick falls due): a tick that
    // falls due sooner after a turn fires at the next, with the others due by then, and the clock
    // reads the turn's time. Ticks due at the turn's own time fire in it.
    void setTurnSpacing(std::uint32_t ms) { m_turnSpacing = ms; }

private:
    friend class VirtualTimer;
    void add(VirtualTimer* timer);
    void remove(VirtualTimer* timer);
    std::uint64_t nextSequence() { return ++m_sequence; }

    std::uint32_t m_now;
    std::uint64_t m_elapsed = 0;
    std::uint64_t m_sequence = 0;
    std::uint32_t m_turnSpacing = 0;
    bool m_turned = false;
    std::uint64_t m_lastTurn = 0;  // in elapsed time
    std::vector<VirtualTimer*> m_timers;
};

class VirtualTimer : public Timer {
public:
    explicit VirtualTimer(VirtualScheduler& scheduler);
    ~VirtualTimer() override;

    void setInterval(int ms) override;
    int interval() const override { return m_interval; }
    void setEnabled(bool enabled) override;
    bool enabled() const override { return m_enabled; }

private:
    friend class VirtualScheduler;
    void arm();

    VirtualScheduler* m_scheduler;
    int m_interval = 0;
    bool m_enabled = false;
    std::uint64_t m_due = 0;       // in the scheduler's elapsed time
    std::uint64_t m_sequence = 0;  // start order, for ties
};

// An event pump that runs what a test asks of it (nothing by default).
class ScriptedPump : public EventPump {
public:
    void DoEvents() override
    {
        ++calls;
        if (onDoEvents)
            onDoEvents();
    }
    int calls = 0;
    std::function<void()> onDoEvents;
};

}  // namespace vx::test
