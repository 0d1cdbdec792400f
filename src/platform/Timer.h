#pragma once
// A window timer as the console's timed parts see it: an interval in milliseconds, an enabled
// state and a tick. Disabling and enabling again restarts the count, and so does a new interval
// while the timer runs. An interval of 0 never ticks. Tick subscribers run in subscription order.

#include "platform/Event.h"

namespace vx {

class Timer {
public:
    virtual ~Timer() = default;

    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;

    // Stop and start again: the whole interval is counted afresh from now.
    void restart()
    {
        setEnabled(false);
        setEnabled(true);
    }

    Event<> Tick;
};

}  // namespace vx

#include <memory>

namespace vx {

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    // A new timer, stopped, interval 0.
    virtual std::unique_ptr<Timer> createTimer() = 0;
};

}  // namespace vx
