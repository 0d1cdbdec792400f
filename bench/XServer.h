#pragma once
// A virtual X server (Xvfb) of the benchmark's own, on a display number the server picks itself
// (-displayfd), reached only through its local socket (-nolisten tcp). It is stopped with SIGTERM
// when the object goes, so that it removes its socket and lock file.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "support/ChildProcess.h"

namespace vx::bench {

class XServer {
public:
    XServer()
    {
        if (::access(kProgram, X_OK) != 0) {
            m_error = std::string(kProgram) + " is missing (Debian package xvfb; scripts/install-deps installs it)";
            return;
        }
        // Its complaints go to a file: a pipe nobody reads while it runs would fill up and stop it
        // (it warns at every client's keymap). -displayfd 1: the display number comes on standard
        // output once the server accepts clients.
        char log[] = "/tmp/vx36-bench-xvfb-XXXXXX";
        const int fd = ::mkstemp(log);
        if (fd < 0) {
            m_error = "cannot make a log file for Xvfb";
            return;
        }
        ::close(fd);
        m_log = log;
        m_process = std::make_unique<test::ChildProcess>(
            "/bin/sh", std::vector<std::string>{"-c", std::string("exec ") + kProgram +
                                                          " -displayfd 1 -nolisten tcp -screen 0 1280x1024x24 2>" + m_log});
        if (!m_process->started()) {
            m_error = m_process->error();
            return;
        }
        const std::string number = m_process->firstLine(10000);
        if (number.empty()) {
            m_process->finish(1000);
            std::ifstream text(m_log);
            m_error = "Xvfb gave no display number within 10 s: " +
                      std::string((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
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
        if (!m_log.empty())
            ::unlink(m_log.c_str());
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N" once the server runs; empty if it did not start, and error() says why.
    const std::string& display() const { return m_display; }
    const std::string& error() const { return m_error; }
    // The server's process id while it runs, for its CPU in /proc.
    pid_t pid() const { return m_process ? m_process->pid() : -1; }

private:
    static constexpr const char* kProgram = "/usr/bin/Xvfb";

    std::unique_ptr<test::ChildProcess> m_process;
    std::string m_log;
    std::string m_display;
    std::string m_error;
};

}  // namespace vx::bench
