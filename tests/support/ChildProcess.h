#pragma once
// A program of this build run as a child process: standard input from a text (then closed),
// standard output and error on pipes, every wait a poll() with a deadline. When the program cannot
// be started, started() is false and error() says why; nothing waits on such a process.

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

namespace vx::test {

class ChildProcess {
public:
    ChildProcess(const std::string& path, const std::vector<std::string>& args, const std::string& input = "")
    {
        int in[2];
        int out[2];
        int err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            m_error = std::string("pipe2: ") + std::strerror(errno);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<std::string> all = {path};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
        if (rc != 0) {
            m_pid = -1;
            m_error = "posix_spawn " + path + ": " + std::strerror(rc);
        }
        // Small enough for the pipe's buffer; then the end of input.
        if (rc == 0 && !input.empty() && ::write(in[1], input.data(), input.size()) < 0)
            m_error = std::string("write to standard input: ") + std::strerror(errno);
        ::close(in[1]);
    }

    // For a program whose path the build did not give: it never starts, and says why.
    explicit ChildProcess(std::string whyNot) : m_error(std::move(whyNot)) {}

    ~ChildProcess()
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
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    // The process id while it runs (for a benchmark reading /proc); -1 once finished or never started.
    pid_t pid() const { return m_pid; }
    const std::string& error() const { return m_error; }
    // What the program has written so far (as far as the waits have read it).
    const std::string& out() const { return m_outText; }
    const std::string& err() const { return m_errText; }

    void signal(int sig)
    {
        if (m_pid > 0)
            ::kill(m_pid, sig);
    }

    // Waits until standard output holds `lines` line feeds; false if it did not in time.
    bool waitForLines(std::size_t lines, int deadlineMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
        while (static_cast<std::size_t>(std::count(m_outText.begin(), m_outText.end(), '\n')) < lines) {
            if (MsLeft(deadline) == 0 || !pump(MsLeft(deadline)))
                return false;
        }
        return true;
    }

    // Waits until standard error holds `text` `times` times (a program's log line: its own word
    // that it is ready, or that something happened); false if it did not in time or the program
    // closed it first.
    bool waitForErr(const std::string& text, int deadlineMs, std::size_t times = 1)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
        const auto count = [&] {
            std::size_t n = 0;
            for (auto at = m_errText.find(text); at != std::string::npos; at = m_errText.find(text, at + 1))
                ++n;
            return n;
        };
        while (count() < times) {
            if (m_err < 0 || MsLeft(deadline) == 0 || !pump(MsLeft(deadline)))
                return false;
        }
        return true;
    }

    // The first line of standard output, without its line feed; empty if none came in time.
    std::string firstLine(int deadlineMs)
    {
        if (!waitForLines(1, deadlineMs))
            return {};
        return m_outText.substr(0, m_outText.find('\n'));
    }

    // Waits for the exit (both pipes at their end) and gives the exit status (128 + the signal for
    // a program a signal ended), -1 on time-out.
    int finish(int deadlineMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
        while ((m_out >= 0 || m_err >= 0) && MsLeft(deadline) > 0)
            pump(MsLeft(deadline));
        if (m_out >= 0 || m_err >= 0 || m_pid <= 0)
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

    // Reads what either pipe has, waiting up to `ms`; false when both have ended.
    bool pump(int ms)
    {
        if (m_out < 0 && m_err < 0)
            return false;
        pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        if (::poll(fds, 2, ms) <= 0)
            return true;
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? m_out : m_err;
            if (fd < 0 || fds[i].revents == 0)
                continue;
            char buf[4096];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fd);
                fd = -1;
            } else {
                (i == 0 ? m_outText : m_errText).append(buf, static_cast<std::size_t>(n));
            }
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_outText;
    std::string m_errText;
    std::string m_error;
};

}  // namespace vx::test
