#pragma once

namespace vx {

// Lets the window handle the events waiting in its queue once, then returns.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void DoEvents() = 0;
};

}  // namespace vx
