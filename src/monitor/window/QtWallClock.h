#pragma once
// The system's date and time, with the local offset of the moment.

#include "monitor/WallClock.h"

namespace vx {

class QtWallClock : public WallClock {
public:
    WallTime now() override;
};

}  // namespace vx
