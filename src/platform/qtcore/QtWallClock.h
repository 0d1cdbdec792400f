#pragma once
#include "platform/WallClock.h"

namespace vx {

// The system's local time (QDateTime::currentDateTime).
class QtWallClock : public WallClock {
public:
    WallTime now() override;
    std::int64_t epochMs() override;
};

}  // namespace vx
