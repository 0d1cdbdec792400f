#pragma once
#include "platform/EventLoop.h"

namespace vx {

// Qt's event loop, entered for as long as a wait lasts. It sleeps between events: a wait costs no
// processor time beyond the timers and notifiers that end it.
class QtEventLoop : public EventLoop {
public:
    void runUntil(const std::function<bool()>& done) override;
    void runPaced(const std::function<bool()>& done, int turnEveryMs) override;
};

}  // namespace vx
