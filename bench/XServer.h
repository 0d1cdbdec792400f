#pragma once
// A virtual X server (Xvfb) of the benchmark's own, on a display number the server picks itself
// (-displayfd), reached only through its local socket (-nolisten tcp). It is stopped with SIGTERM
// when the object goes, so that it removes its socket and lock file.

#include <signal.h>

#include <memory>
#include <string>

#include "support/ChildProcess.h"

namespace vx::bench {

class XServer {
public:
    XServer()
    {
        // -displayfd 1: the display number comes on standard output once the server accepts clients.
        m_process = std::make_unique<test::ChildProcess>(
            "/usr/bin/Xvfb", std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        if (!m_process->started()) {
            m_error = m_process->error() + " (Debian package xvfb; scripts/install-deps installs it)";
            return;
        }
        const std::string number = m_process->firstLine(10000);
        if (number.empty()) {
            m_process->finish(1000);
            m_error = "Xvfb gave no display number within 10 s: " + m_process->err();
            return;
        }
        m_display = ":" + number;
    }
    ~XServer()
    {
        if (m_process && m_process->started()) {
            m_process->signal(SIGTERM);
            m_process->finish(5000);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N" once the server runs; empty if it did not start, and error() says why.
    const std::string& display() const { return m_display; }
    const std::string& error() const { return m_error; }
    // The server's process id while it runs, for its CPU in /proc.
    pid_t pid() const { return m_process ? m_process->pid() : -1; }

private:
    std::unique_ptr<test::ChildProcess> m_process;
    std::string m_display;
    std::string m_error;
};

}  // namespace vx::bench
