/*
 * Owns one stream socket that tests connect to the host under test over IPv4 or IPv6 loopback. The
 * constructor either connects or records the reason in error() and closes, so connected() tells
 * which happened. send writes a frame in one call, and receive gathers bytes until a count, a
 * deadline or the end of the stream. Copying is deleted and close resets the descriptor to -1, so
 * the descriptor is released once however often close runs.
 */
#pragma once
// A plain TCP client for tests: connects to a loopback port, sends, and receives with a
// deadline. Every wait is a poll().

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "codec/FrameCodec.h"

namespace vx::sim::test {

class TcpClient {
public:
    // `host` is "127.0.0.1" or "::1": tests speak to this machine only.
    TcpClient(const std::string& host, std::uint16_t port)
    {
        // A colon in the host selects IPv6.
        const bool v6 = host.find(':') != std::string::npos;
        m_fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            m_error = std::string("socket: ") + std::strerror(errno);
            return;
        }
        int rc = -1;
        if (v6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(port);
            ::inet_pton(AF_INET6, host.c_str(), &a.sin6_addr);
            rc = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
            rc = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        if (rc != 0) {
            m_error = "connect " + host + " port " + std::to_string(port) + ": " + std::strerror(errno);
            // Closing here makes connected() false, while error() keeps the reason.
            close();
        }
    }
    ~TcpClient() { close(); }
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    bool connected() const { return m_fd >= 0; }
    const std::string& error() const { return m_error; }

    bool send(const ByteFrame& bytes)
    {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE. A partial
        // send counts as failure.
        return m_fd >= 0 && ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // Up to `count` bytes, or fewer if the deadline passes or the peer closes first.
    ByteFrame receive(std::size_t count, int deadlineMs)
    {
        ByteFrame bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (m_fd >= 0 && bytes.size() < count) {
            // The time left is recomputed on each pass, so repeated wakeups never extend the
            // deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{m_fd, POLLIN, 0};
            // A timeout or interrupted poll loops back, and the deadline check then ends the wait.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            std::uint8_t buffer[512];
            // Reads no more than is still wanted, so later bytes stay queued for the next receive.
            const ssize_t n = ::recv(m_fd, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
            // Zero means end of stream; an error is treated the same way.
            if (n <= 0) {
                m_peerClosed = true;
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    // True once a receive saw the end of the stream.
    bool peerClosed() const { return m_peerClosed; }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    bool m_peerClosed = false;
    std::string m_error;
};

}  // namespace vx::sim::test
