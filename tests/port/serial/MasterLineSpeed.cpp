/*
 * Reads a pseudo-terminal's input and output rates on its master side with TCGETS2, or nullopt
 * when the ioctl fails.
 */
#include "MasterLineSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace vx::test {

std::optional<LineSpeed> MasterLineSpeed(int masterFd)
{
    termios2 settings{};
    if (::ioctl(masterFd, TCGETS2, &settings) != 0)
        return std::nullopt;
    return LineSpeed{settings.c_ispeed, settings.c_ospeed};
}

}  // namespace vx::test
