#pragma once
#include <functional>

namespace vx {

// The program's event loop as code that waits for an asynchronous result sees it: timers tick and
// ports deliver while it runs. The command line waits on it; tests run it in virtual time.
class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Handles events until `done` holds (checked after every event). Returns at once if it holds.
    virtual void runUntil(const std::function<bool()>& done) = 0;
    // As runUntil, but taking at most one turn every `turnEveryMs`: what arrives sooner after a turn
    // waits for the next one and is handled with whatever else has come by then. A long-running
    // service trades that much latency for one wake-up where it would take many. Events further
    // apart than that are handled as they come. A loop that cannot pace runs as runUntil.
    virtual void runPaced(const std::function<bool()>& done, int turnEveryMs)
    {
        (void)turnEveryMs;
        runUntil(done);
    }
};

}  // namespace vx
