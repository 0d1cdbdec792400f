/*
 * Opens a nonblocking pseudo-terminal master for a test and records the slave's path, or stores
 * the reason in m_error and leaves the master at -1. write hands bytes to the slave side in one
 * call. read drains the master inside RunEventsUntil, so the event loop runs between tries.
 * closeMaster hangs up, and the destructor calls it.
 */
#include "PseudoTerminal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "support/qt/EventLoopWait.h"

namespace vx::test {

PseudoTerminal::PseudoTerminal()
{
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        m_error = std::string("posix_openpt: ") + std::strerror(errno) + " (no pseudo-terminals on this machine?)";
        return;
    }
    char name[128] = {};
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        m_error = std::string("preparing the pseudo-terminal: ") + std::strerror(errno);
        ::close(fd);
        return;
    }
    m_master = fd;
    m_slavePath = name;
}

PseudoTerminal::~PseudoTerminal() { closeMaster(); }

void PseudoTerminal::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

bool PseudoTerminal::write(const std::vector<std::uint8_t>& bytes)
{
    // A partial write counts as a failure.
    return m_master >= 0 && ::write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::vector<std::uint8_t> PseudoTerminal::read(std::size_t count, int timeoutMs)
{
    std::vector<std::uint8_t> got;
    RunEventsUntil(
        [&] {
            std::uint8_t chunk[256];
            ssize_t n = 0;
            // When nothing waits, a nonblocking read returns -1, which ends the loop and hands
            // control back to the event loop. The min stops the read at exactly count bytes.
            while (got.size() < count && m_master >= 0 &&
                   (n = ::read(m_master, chunk, std::min(sizeof chunk, count - got.size()))) > 0)
                got.insert(got.end(), chunk, chunk + n);
            return got.size() >= count;
        },
        timeoutMs);
    return got;
}

}  // namespace vx::test
