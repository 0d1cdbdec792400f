#pragma once
// The speed the slave side of a pseudo-terminal is set to, read on the master side with TCGETS2,
// which sees rates outside the B-constants (7200). Kept apart: <asm/termbits.h> clashes with
// <termios.h>.

#include <cstdint>
#include <optional>

namespace vx::test {

struct LineSpeed {
    std::uint32_t input = 0;
    std::uint32_t output = 0;
};

std::optional<LineSpeed> MasterLineSpeed(int masterFd);

}  // namespace vx::test
