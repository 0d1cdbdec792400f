#pragma once
// The line settings a program has put on a pseudo-terminal, as seen from its master side.

#include <cstdint>
#include <optional>

namespace vx::sim {

struct PtyLineSettings {
    std::int32_t baud = 0;   // bits per second, any rate the terminal took (7200, 250000 ...)
    bool eightBits = false;  // CS8
    bool parity = false;     // PARENB
    bool twoStopBits = false;
};

// None when the terminal cannot be asked (it is closed, or not a terminal).
std::optional<PtyLineSettings> readPtyLineSettings(int masterFd);

}  // namespace vx::sim
