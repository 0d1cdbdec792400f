#pragma once
// The vx36-sim command run as a child process with its standard output and error on pipes.
// Every wait is a poll() with a deadline. The path of the binary comes from the build
// (VX36_SIM_PATH); without it the process does not start and error() says why.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace vx::sim::test {

// A running vx36-sim with its standard output and error on pipes.
class SimProcess {
public:
    // Every wait on the process gives up after `deadlineMs`.
    explicit SimProcess(const std::vector<std::string>& args, int deadlineMs = 5000) : m_deadlineMs(deadlineMs)
    {
#ifdef VX36_SIM_PATH
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            m_error = std::string("pipe2: ") + std::strerror(errno);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<std::string> all = {VX36_SIM_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, VX36_SIM_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
        if (rc != 0) {
            m_pid = -1;
            m_error = std::string("posix_spawn " VX36_SIM_PATH ": ") + std::strerror(rc);
        }
#else
        (void)args;
        m_error = "VX36_SIM_PATH was not given to this test: tests/CMakeLists.txt passes the built vx36-sim";
#endif
    }

    ~SimProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_out, m_err}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    bool started() const { return m_pid > 0; }
    const std::string& error() const { return m_error; }

    // The first line of standard output, without its line feed; empty if none came in time.
    std::string firstLine()
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_deadlineMs);
        std::string line;
        char c = 0;
        while (MsLeft(deadline) > 0) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, MsLeft(deadline)) <= 0)
                continue;
            if (::read(m_out, &c, 1) != 1 || c == '\n')
                return line;
            line.push_back(c);
        }
        return {};
    }

    void signal(int sig) { ::kill(m_pid, sig); }

    // Waits for the exit (both pipes reach their end) and gives the exit status, -1 on time-out.
    int exitCode(std::string* errText = nullptr)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_deadlineMs);
        std::string text;
        for (int* fd : {&m_out, &m_err}) {
            while (*fd >= 0 && MsLeft(deadline) > 0) {
                pollfd p{*fd, POLLIN, 0};
                if (::poll(&p, 1, MsLeft(deadline)) <= 0)
                    continue;
                char buf[512];
                const ssize_t n = ::read(*fd, buf, sizeof buf);
                if (n <= 0) {
                    ::close(*fd);
                    *fd = -1;
                } else if (fd == &m_err) {
                    text.append(buf, static_cast<std::size_t>(n));
                }
            }
        }
        if (errText)
            *errText = text;
        if (m_out >= 0 || m_err >= 0)
            return -1;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    using Clock = std::chrono::steady_clock;

    static int MsLeft(Clock::time_point deadline)
    {
        return static_cast<int>(std::max<std::int64_t>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    }

    int m_deadlineMs;
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_error;
};

}  // namespace vx::sim::test
