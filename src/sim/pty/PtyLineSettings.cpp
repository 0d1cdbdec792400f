#include "sim/pty/PtyLineSettings.h"

// Linux keeps the numeric speeds only in termios2, whose header defines a struct termios of its
// own: this file must not see <termios.h>, so it stays alone.
#if defined(__linux__)
#include <asm/termbits.h>
#include <sys/ioctl.h>
#else
#include <termios.h>
#endif

namespace vx::sim {

std::optional<PtyLineSettings> readPtyLineSettings(int masterFd)
{
    PtyLineSettings settings;
#if defined(__linux__)
    // On the master, TCGETS2 gives the slave's settings: the pair shares one terminal.
    struct termios2 t {};
    if (::ioctl(masterFd, TCGETS2, &t) != 0)
        return std::nullopt;
    settings.baud = static_cast<std::int32_t>(t.c_ospeed);
#else
    struct termios t {};
    if (::tcgetattr(masterFd, &t) != 0)
        return std::nullopt;
    // The BSDs and macOS keep the speed as the number itself.
    settings.baud = static_cast<std::int32_t>(::cfgetospeed(&t));
#endif
    settings.eightBits = (t.c_cflag & CSIZE) == CS8;
    settings.parity = (t.c_cflag & PARENB) != 0;
    settings.twoStopBits = (t.c_cflag & CSTOPB) != 0;
    return settings;
}

}  // namespace vx::sim
