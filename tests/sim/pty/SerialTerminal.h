#pragma once
// The console's side of a pseudo-terminal, with plain POSIX calls: opened raw, set to a speed and
// framing, written and read with deadlines (poll with a time-out, never a sleep).

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "codec/FrameCodec.h"

namespace vx::sim::test {

class SerialTerminal {
public:
    explicit SerialTerminal(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0)
            m_error = "open " + path + ": " + std::strerror(errno);
    }
    ~SerialTerminal() { close(); }
    SerialTerminal(const SerialTerminal&) = delete;
    SerialTerminal& operator=(const SerialTerminal&) = delete;

    int fd() const { return m_fd; }
    const std::string& error() const { return m_error; }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // Raw, the given speed, framing bits such as CS8 or CS8 | PARENB.
    bool setLine(speed_t speed, tcflag_t framing = CS8)
    {
        termios t{};
        if (::tcgetattr(m_fd, &t) != 0)
            return fail("tcgetattr");
        ::cfmakeraw(&t);
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        t.c_cflag |= framing | CLOCAL | CREAD;
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        if (::tcsetattr(m_fd, TCSANOW, &t) != 0)
            return fail("tcsetattr");
        return true;
    }

    bool send(const ByteFrame& frame)
    {
        ::tcflush(m_fd, TCIFLUSH);
        return ::write(m_fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size()) || fail("write");
    }

    // Bytes until `expected` have come or `deadlineMs` have passed.
    ByteFrame receive(std::size_t expected, int deadlineMs)
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
        ByteFrame bytes;
        while (bytes.size() < expected) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            std::uint8_t buf[256];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), buf, buf + n);
        }
        return bytes;
    }

private:
    bool fail(const std::string& what)
    {
        m_error = what + ": " + std::strerror(errno);
        return false;
    }

    int m_fd = -1;
    std::string m_error;
};

}  // namespace vx::sim::test
