#pragma once
// Loopback ports that fail the way a gateway can, for connection tests that never leave this
// machine:
//  - RefusingPort: bound but not listening, so a connection to it is refused at once;
//  - HangingPort: listening with a backlog of 0 that is already full and never accepting, so a
//    connection's first packet is dropped and the connection waits, as with a gateway that is
//    switched off or behind a firewall that drops.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vx::test {

class LoopbackPort {
public:
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    ~LoopbackPort()
    {
        for (int fd : m_fillers)
            ::close(fd);
        if (m_fd >= 0)
            ::close(m_fd);
    }

    std::uint16_t port() const { return m_port; }
    // Empty when the port is ready; else why not.
    const std::string& error() const { return m_error; }

protected:
    LoopbackPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback(0);
        socklen_t length = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
            m_error = std::string("bind 127.0.0.1: ") + std::strerror(errno);
            return;
        }
        m_port = ntohs(a.sin_port);
    }

    static sockaddr_in loopback(std::uint16_t port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::vector<int> m_fillers;
    std::string m_error;
};

class RefusingPort : public LoopbackPort {};

class HangingPort : public LoopbackPort {
public:
    HangingPort()
    {
        if (!m_error.empty())
            return;
        if (::listen(m_fd, 0) != 0) {
            m_error = std::string("listen: ") + std::strerror(errno);
            return;
        }
        // A backlog of 0 still queues one connection; two more make sure the queue is full.
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            const sockaddr_in a = loopback(m_port);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
            m_fillers.push_back(fd);
        }
    }
};

}  // namespace vx::test
