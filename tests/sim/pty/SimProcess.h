#pragma once
// The vx36-sim command run as a child process (support/ChildProcess.h). The path of the binary comes
// from the build (VX36_SIM_PATH); without it the process does not start and error() says why.

#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace vx::sim::test {

class SimProcess {
public:
    // Every wait on the process gives up after `deadlineMs`.
    explicit SimProcess(const std::vector<std::string>& args, int deadlineMs = 5000)
        : m_deadlineMs(deadlineMs),
#ifdef VX36_SIM_PATH
          m_process(VX36_SIM_PATH, args)
#else
          m_process("VX36_SIM_PATH was not given to this test: tests/CMakeLists.txt passes the built vx36-sim")
#endif
    {
        (void)args;
    }

    bool started() const { return m_process.started(); }
    const std::string& error() const { return m_process.error(); }

    // The first line of standard output, without its line feed; empty if none came in time.
    std::string firstLine() { return m_process.firstLine(m_deadlineMs); }

    void signal(int sig) { m_process.signal(sig); }

    // Waits for the exit and gives the exit status, -1 on time-out; `errText` gets what the
    // command wrote on standard error.
    int exitCode(std::string* errText = nullptr)
    {
        const int status = m_process.finish(m_deadlineMs);
        if (errText)
            *errText = m_process.err();
        return status;
    }

private:
    int m_deadlineMs;
    vx::test::ChildProcess m_process;
};

}  // namespace vx::sim::test
