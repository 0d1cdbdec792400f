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
};

}  // namespace vx
