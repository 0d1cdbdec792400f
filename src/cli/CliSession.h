#pragma once
// One command's conversation with a module: the port chosen (as given, or as the console saved
// it), opened through the one factory of serial libraries, a transaction engine on it and a client
// of the module at the chosen station. Waits run the event loop and end early on Ctrl-C.

#include <memory>
#include <optional>
#include <string>

#include "cli/CliEnvironment.h"
#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/PortLibrary.h"
#include "cli/RepeatLimiter.h"
#include "core/Await.h"
#include "core/ModuleClient.h"
#include "core/TransactionEngine.h"

namespace vx {

// The port and rate a command talks to: --port (through the one factory) and --baud, or what the
// console's window saved for what is not given. Exit::kOk with `library` and `baud` set, or the
// status after saying why not.
int ChoosePortAndRate(CliEnvironment& env, const CliOptions& options, PortLibrary& library, std::int32_t& baud);

class CliSession {
public:
    CliSession(CliEnvironment& env, const CliOptions& options);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Chooses the port and rate and opens the port: Exit::kOk, or the status after saying why.
    int open();

    TransactionEngine& engine() { return *m_engine; }
    ModuleClient& client() { return *m_client; }
    const PortLibrary& library() const { return m_library; }
    CliEnvironment& env() { return m_env; }
    // "COM3 (/dev/ttyUSB0) at 9600 bit/s, station 0"
    std::string where() const;

    // Runs an operation of the client to its end. None when Ctrl-C ended the wait: what was under
    // way is dropped.
    template <typename T, typename Start>
    std::optional<Result<T>> wait(Start start)
    {
        const std::uint32_t started = m_env.clock.GetTickCount();
        std::optional<Result<T>> result = Await<Result<T>>(m_env.loop, start, m_env.interrupted);
        m_lastWaitMs = ElapsedMs(m_env.clock.GetTickCount(), started);
        if (!result)
            m_engine->cancel();
        return result;
    }

    // Lets `ms` pass on the event loop; false when Ctrl-C ended it.
    bool pause(std::uint32_t ms);

    // Says what failed and gives the exit status for it. When the module did not answer, says
    // too where it was asked, how long, and what to check (noReplyAdvice).
    int fail(const Failure& failure);

    // For a failure in which the module gave no usable answer: "no answer from COM1 (/dev/ttyUSB0)
    // at 9600 bit/s, station 0, in 312 ms: check ...; 'vx36 scan' ...". Empty for other failures.
    std::string noReplyAdvice(const Failure& failure) const;

private:
    CliEnvironment& m_env;
    const CliOptions& m_options;
    PortLibrary m_library;
    std::unique_ptr<TransactionEngine> m_engine;
    std::unique_ptr<ModuleClient> m_client;
    std::unique_ptr<Timer> m_pauseTimer;
    std::unique_ptr<RepeatLimiter> m_chatty;
    std::vector<Subscription> m_traffic;
    std::uint32_t m_lastWaitMs = 0;
    // Bursts that came outside any request's wait and were set aside, on this opening.
    int m_setAside = 0;
};

}  // namespace vx
